// Workstations on one database server, driven through the real q6aft and
// rmutil: each with an installation folder of its own.
#include "lock_holder.h"
#include "server_fixture.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

TEST_F(ServerCli, TwoWorkstationsShareOneOrderManagement) {
  ASSERT_EQ(q6({"init", home("ws1"), "--demo", "--server", server_}).exitCode, 0);
  // Only the first installation is made with --demo, so whatever this one shows of the demo orders
  // has come through the server.
  ASSERT_EQ(q6({"init", home("ws2"), "--server", server_}).exitCode, 0);
  EXPECT_FALSE(fs::exists(home("ws1") + "/AUF/24000311.AUF"));  // the documents are on the server
  ToolResult cap = q6({"--home", home("ws1"), "capture", "--all", "02"});
  ASSERT_EQ(cap.exitCode, 0) << cap.err;
  EXPECT_NE(cap.out.find("5 new"), std::string::npos) << cap.out;

  // The second workstation sees the entries, and its delete is the first's.
  ToolResult list = q6({"--home", home("ws2"), "list", "02", "--json"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(nlohmann::json::parse(list.out)["entries"].size(), 5u);
  ASSERT_EQ(q6({"--home", home("ws2"), "delete", "24000311", "02"}).exitCode, 0);
  // The second workstation deleted one of 5 entries, and the first must now count 4. Asking the
  // other side each time is what proves that nothing is kept locally.
  EXPECT_EQ(nlohmann::json::parse(q6({"--home", home("ws1"), "list", "02", "--json"}).out)["entries"].size(), 4u);
  ASSERT_EQ(q6({"--home", home("ws2"), "capture", "24000311", "02"}).exitCode, 0);  // its document too
  EXPECT_EQ(nlohmann::json::parse(q6({"--home", home("ws1"), "list", "02", "--json"}).out)["entries"].size(), 5u);
}

// An import of several documents onto the server with a bad one among them
// changes nothing there; without it every document is there.
TEST_F(ServerCli, AnImportOfSeveralDocumentsWithABadOneChangesNothingOnTheServer) {
  ASSERT_EQ(q6({"init", home("ws1"), "--server", server_}).exitCode, 0);
  auto doc = [&](const std::string& nr, const std::string& records) {
    std::string file = home(nr + ".json");
    std::ofstream(file) << R"J({"belegnr": ")J" + nr + R"J(", "kind": "02", "records": )J" + records + "}";
    return file;
  };
  const std::string one = doc("1", R"J([{"type": "adresse1", "fields": {"zeile(3)": "Eins"}}])J");
  const std::string two = doc("2", R"J([{"tag": "PD0001", "length": 400}, {"tag": "PD0002", "length": 400}])J");
  const std::string bad = doc("3", R"J([{"type": "bearbeiter", "fields": {"zahl1": 1.5}}])J");
  ASSERT_EQ(q6({"--home", home("ws1"), "doc", "import", one}).exitCode, 0);
  const auto before = serverContent();
  for (const auto& files : {std::vector<std::string>{two, one, bad}, {bad, two}}) {
    std::vector<std::string> args = {"--home", home("ws1"), "doc", "import"};
    args.insert(args.end(), files.begin(), files.end());
    ToolResult r = q6(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(bad + ": "), std::string::npos) << r.err;
    EXPECT_EQ(serverContent(), before);
  }
  ToolResult r = q6({"--home", home("ws1"), "doc", "import", two, one});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ToolResult shown = q6({"--home", home("ws1"), "doc", "show", "2", "--json"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(nlohmann::json::parse(shown.out)["records"].size(), 2u);
  EXPECT_FALSE(fs::exists(home("ws1") + "/AUF/2.AUF"));  // on the server
}

// One truth after a migration either way: the source's copies are set
// aside, the installation names where its files are now, and whatever would
// still open them where they were is refused with a message.
TEST_F(ServerCli, MigrateToTheServerAndBackByteForByte) {
  ASSERT_EQ(q6({"init", home("inst"), "--demo", "--booking-mode", "2"}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("inst"), "capture", "--all", "02"}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("inst"), "delivery-dates", "add", "24000311", "2024", "0520", "21"}).exitCode, 0);
  const ToolResult waiting = q6({"--home", home("inst"), "delivery-dates", "show"});
  const std::string kapa = home("inst") + "/KAPA.INI";
  std::ifstream kapaIn(kapa, std::ios::binary);
  const std::string kapaBytes((std::istreambuf_iterator<char>(kapaIn)), std::istreambuf_iterator<char>());
  std::string om = home("inst") + "/AUFVW/AUFTVE02.DTA";
  ToolResult local = rm({"dump", om, "--key", "1", "--json"});
  ASSERT_EQ(local.exitCode, 0) << local.err;
  ToolResult before = q6({"--home", home("inst"), "list", "02"});

  ToolResult up = rm({"--server", server_, "migrate", home("inst"), "--to-server"});
  ASSERT_EQ(up.exitCode, 0) << up.err;
  EXPECT_NE(up.out.find("AUFVW/AUFTVE02.DTA\n"), std::string::npos) << up.out;
  EXPECT_NE(up.out.find("AUF/24000311.AUF\n"), std::string::npos) << up.out;
  EXPECT_NE(up.out.find("migrated "), std::string::npos) << up.out;
  EXPECT_FALSE(fs::exists(om));
  std::vector<fs::path> backups;
  for (const auto& e : fs::directory_iterator(home("inst")))
    if (e.path().filename().string().rfind("recman-backup-", 0) == 0) backups.push_back(e.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(fs::exists(backups[0] / "AUFVW/AUFTVE02.DTA"));
  EXPECT_EQ(rm({"--server", server_, "migrate", home("inst"), "--to-server"}).exitCode, 2);  // moved already
  ToolResult remote = rm({"--server", server_, "--root", home("inst"), "dump", "AUFVW/AUFTVE02.DTA", "--key", "1", "--json"});
  ASSERT_EQ(remote.exitCode, 0) << remote.err;
  EXPECT_EQ(remote.out, local.out);
  ToolResult check = rm({"--server", server_, "--root", home("inst"), "check", "AUFVW/AUFTVE02.DTA"});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("clean"), std::string::npos);
  // The installation runs on the server now, with the same list, the
  // waiting delivery dates and the booking mode, which are the shop's now.
  EXPECT_EQ(q6({"--home", home("inst"), "list", "02"}).out, before.out);
  EXPECT_NE(up.out.find("KAPA.INI\n"), std::string::npos) << up.out;
  EXPECT_FALSE(fs::exists(kapa));
  EXPECT_EQ(q6({"--home", home("inst"), "delivery-dates", "show"}).out, waiting.out);
  EXPECT_NE(q6({"--home", home("inst"), "config", "show"}).out.find("booking-mode     shop         2"), std::string::npos);

  // Without the server nothing opens what was set aside or starts afresh.
  ToolResult stale = rm({"dump", om});
  EXPECT_EQ(stale.exitCode, 2);
  EXPECT_NE(stale.err.find("moved to a server"), std::string::npos) << stale.err;
  nlohmann::json j;
  std::ifstream(home("inst") + "/host.json") >> j;
  EXPECT_EQ(j["server"], server_);
  nlohmann::json without = j;
  without.erase("server");
  std::ofstream(home("inst") + "/host.json") << without.dump(2);
  ToolResult gone = q6({"--home", home("inst"), "list", "02"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("moved to the server"), std::string::npos) << gone.err;
  std::ofstream(home("inst") + "/host.json") << j.dump(2);
  ASSERT_EQ(q6({"init", home("ws2"), "--server", server_}).exitCode, 0);

  // Back, with nothing in the folders to replace.
  ToolResult down = rm({"--server", server_, "migrate", home("inst"), "--to-folders"});
  ASSERT_EQ(down.exitCode, 0) << down.err;
  EXPECT_EQ(rm({"dump", om, "--key", "1", "--json"}).out, local.out);
  EXPECT_EQ(rm({"check", om}).exitCode, 0);
  EXPECT_EQ(q6({"--home", home("inst"), "list", "02"}).out, before.out);
  EXPECT_EQ(q6({"--home", home("inst"), "delivery-dates", "show"}).out, waiting.out);
  std::ifstream kapaBack(kapa, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kapaBack)), std::istreambuf_iterator<char>()), kapaBytes);
  // A workstation that still names the server is told where the files went.
  ToolResult left = q6({"--home", home("ws2"), "list", "02"});
  EXPECT_NE(left.exitCode, 0);
  EXPECT_NE(left.err.find("moved into the folders of " + home("inst")), std::string::npos) << left.err;
}

// The operations that look for a document with the runtime's file lookup
// (opening it with a lock in the booking run, the capacity transfer) find it
// on the server.
TEST_F(ServerCli, DeliveryDatesAndTheCapacityRoundTripOnAServer) {
  ASSERT_EQ(q6({"init", home("ws"), "--demo", "--booking-mode", "2", "--server", server_}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("ws"), "capture", "--all", "02"}).exitCode, 0);
  // The arguments are order, year, month with day, and week. The list further down shows them
  // joined: 2024 and 0520 as 20240520, 2024 and 21 as 202421.
  ASSERT_EQ(q6({"--home", home("ws"), "delivery-dates", "add", "24000311", "2024", "0520", "21"}).exitCode, 0);
  ToolResult book = q6({"--home", home("ws"), "book"});
  ASSERT_EQ(book.exitCode, 0) << book.err;
  EXPECT_NE(book.out.find("1 booked"), std::string::npos) << book.out;
  ToolResult list = q6({"--home", home("ws"), "list", "02"});
  EXPECT_NE(list.out.find("20240520      202421"), std::string::npos) << list.out;

  // The status is set first so that the transfer has something to change, and its output shows "1"
  // becoming a blank.
  ASSERT_EQ(q6({"--home", home("ws"), "kapa", "status", "24000314", "--set", "1"}).exitCode, 0);
  ToolResult transfer = q6({"--home", home("ws"), "transfer", "24000314"});
  ASSERT_EQ(transfer.exitCode, 0) << transfer.err;
  EXPECT_NE(transfer.out.find("status    \"1\" -> \" \""), std::string::npos) << transfer.out;
  ASSERT_EQ(q6({"--home", home("ws"), "kapa", "simulate"}).exitCode, 0);
  // No delivery date is entered by hand for 24000314, so this second run can book it only from
  // what the transfer and the simulation left behind.
  book = q6({"--home", home("ws"), "book"});
  ASSERT_EQ(book.exitCode, 0) << book.err;
  EXPECT_NE(book.out.find("booked   24000314"), std::string::npos) << book.out;
}

TEST_F(ServerCli, APasswordInTheInstallationIsRefusedAndAnAbsentServerNamed) {
  // The message has to name the password as the reason but must not repeat its value, as error
  // output often ends up in logs.
  ToolResult pw = q6({"init", home("p"), "--server", server_ + " password=secret"});
  EXPECT_NE(pw.exitCode, 0);
  EXPECT_NE(pw.err.find("password"), std::string::npos) << pw.err;
  EXPECT_EQ(pw.err.find("secret"), std::string::npos) << pw.err;

  // The host is the test's own temporary folder, where no server listens, so the attempt fails
  // without depending on another machine.
  ToolResult away = q6({"init", home("a"), "--server", "host=" + dir_.string() + " port=1"});
  EXPECT_NE(away.exitCode, 0);
  EXPECT_NE(away.err.find("cannot reach the record-manager server"), std::string::npos) << away.err;

  // An installation whose server has gone: said in one line, not as an empty list.
  ASSERT_EQ(q6({"init", home("g")}).exitCode, 0);
  nlohmann::json j;
  std::ifstream(home("g") + "/host.json") >> j;
  j["server"] = "host=" + dir_.string() + " port=1";
  std::ofstream(home("g") + "/host.json") << j.dump(2);
  ToolResult gone = q6({"--home", home("g"), "list", "02"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("cannot reach the record-manager server"), std::string::npos) << gone.err;
  // Counting line breaks holds the message to a single line, so no second error may follow the
  // first.
  EXPECT_EQ(std::count(gone.err.begin(), gone.err.end(), '\n'), 1) << gone.err;
}

// A role with part of the documented grants: told which one it lacks, and
// never shown an empty list or a missing order instead.
TEST_F(ServerCli, ARoleWithoutAGrantIsToldWhichAndNothingRunsOnIt) {
  ASSERT_EQ(q6({"init", home("ws1"), "--demo", "--server", server_}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("ws1"), "capture", "--all", "02"}).exitCode, 0);
  std::string partial = "q6t_part_" + std::to_string(getpid()), readOnly = "q6t_read_" + std::to_string(getpid());
  sql("CREATE ROLE " + partial + " LOGIN; CREATE ROLE " + readOnly + " LOGIN;"
      "GRANT SELECT ON recman_format TO " + partial + ";"
      "GRANT SELECT, INSERT, UPDATE, DELETE ON recman_files, recman_records TO " + partial + ";"
      "GRANT USAGE ON SEQUENCE recman_ids, recman_files_id_seq TO " + partial + ";"
      "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + readOnly);
  struct Case {
    std::string role, said;
  } cases[] = {{partial, "lacks SELECT, INSERT, UPDATE, DELETE on table recman_keys"},
               {readOnly, "lacks INSERT, UPDATE, DELETE on table recman_files"}};
  for (const Case& c : cases) {
    ToolResult init = q6({"init", home(c.role.c_str()), "--server", server_ + " user=" + c.role});
    EXPECT_NE(init.exitCode, 0);
    EXPECT_NE(init.err.find(c.said), std::string::npos) << init.err;
    fs::copy(home("ws1"), home(c.role.c_str()), fs::copy_options::recursive);
    edit(home(c.role.c_str()), [&](nlohmann::json& j) { j["server"] = server_ + " user=" + c.role; });
    for (std::vector<std::string> cmd : {std::vector<std::string>{"list", "02"}, {"capture", "24000312", "02"}}) {
      cmd.insert(cmd.begin(), {"--home", home(c.role.c_str())});
      ToolResult r = q6(cmd);
      EXPECT_EQ(r.exitCode, 1) << cmd[2];
      EXPECT_NE(r.err.find("refuses this workstation: permission denied: role " + c.role + " " + c.said),
                std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("no entries"), std::string::npos);
      EXPECT_EQ(r.out.find("no entries"), std::string::npos);
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

// Another workstation holds an entry: capture and delete say who, on a
// server (its workstation and user) and on a folder (its process and user).
TEST_F(ServerCli, ALockedEntryNamesItsHolderOnAServerAndOnAFolder) {
  ASSERT_EQ(q6({"init", home("ws1"), "--demo", "--server", server_}).exitCode, 0);
  ASSERT_EQ(q6({"init", home("ws2"), "--server", server_}).exitCode, 0);
  ASSERT_EQ(q6({"init", home("folder"), "--demo"}).exitCode, 0);
  for (const char* ws : {"ws1", "folder"}) ASSERT_EQ(q6({"--home", home(ws), "capture", "--all", "02"}).exitCode, 0);
  edit(home("ws2"), [](nlohmann::json& j) {
    j["workstation"] = "ws2";
    j["user"] = "MEIER";
  });
  for (const char* ws : {"ws1", "folder"}) {
    bool server = std::string(ws) == "ws1";
    capture_test::Holder holder =
        server ? capture_test::Holder(CLI_LOCK_HOLDER, "AUFVW/AUFTVE02.DTA", "24000311", home("ws2"))
               : capture_test::Holder(CLI_LOCK_HOLDER, home("folder") + "/AUFVW/AUFTVE02.DTA", "24000311");
    ASSERT_EQ(holder.readLine(), "locked 0");
    std::string who = server ? "order 24000311 is locked by workstation ws2 (user MEIER) since "
                             : "order 24000311 is locked by process " + std::to_string(holder.pid()) + " (user ";
    ToolResult del = q6({"--home", home(ws), "--no", "delete", "24000311", "02"});
    EXPECT_EQ(del.exitCode, 1);
    EXPECT_NE(del.err.find(who), std::string::npos) << del.err;
    EXPECT_NE(del.err.find("entry not deleted"), std::string::npos) << del.err;
    EXPECT_EQ(del.err.find("status 0"), std::string::npos) << del.err;
    ToolResult cap = q6({"--home", home(ws), "--no", "capture", "24000311", "02"});
    EXPECT_EQ(cap.exitCode, 1);
    EXPECT_NE(cap.err.find(who), std::string::npos) << cap.err;
    EXPECT_NE(cap.err.find("not captured"), std::string::npos) << cap.err;
    holder.release();
    EXPECT_EQ(q6({"--home", home(ws), "delete", "24000311", "02"}).exitCode, 0);
  }
}

// check reads the server's file: no local copy is needed or looked at.
TEST_F(ServerCli, CheckWorksOnTheServersFileAlone) {
  ASSERT_EQ(q6({"init", home("ws"), "--demo", "--server", server_}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("ws"), "capture", "--all", "02"}).exitCode, 0);
  ASSERT_FALSE(fs::exists(home("ws") + "/AUFVW/AUFTVE02.DTA"));
  ToolResult check = rm({"--server", server_, "--root", home("ws"), "check", "AUFVW/AUFTVE02.DTA"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("clean"), std::string::npos) << check.out;
  ToolResult missing = rm({"--server", server_, "--root", home("ws"), "check", "AUFVW/AUFTVE09.DTA"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("status 12"), std::string::npos) << missing.err;
}

}  // namespace
