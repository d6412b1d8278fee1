// A shop on one server: workstations join it without touching it, are set
// up at the same moment without losing anything, and are administered,
// watched and backed up through the real q6aft, rmutil and PostgreSQL tools.
#include "lock_holder.h"
#include "server_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads the whole file in binary mode, so carriage returns and line feeds arrive exactly as stored
// and two files can be compared byte for byte. A file that cannot be opened gives an empty string,
// not a failure.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a command printed below its first line, which names the file's place.
std::string belowFirstLine(const std::string& out) { return out.substr(std::min(out.size(), out.find('\n'))); }

// Adds the two steps these tests share to the server fixture. createShop() has to run before a
// test relies on the demo orders being on the server; listed() then shows the order entries as one
// given workstation sees them.
class Shop : public ServerCli {
 protected:
  // The first workstation: creates the shop with the demo documents and
  // captures the orders.
  void createShop() {
    // The database must still be empty here: on one that already holds a shop, init refuses
    // --demo, and the check for "created shop" would fail. No --user is given, so ws1 keeps the
    // user BENUTZER that later tests look for.
    ToolResult made = q6({"init", home("ws1"), "--demo", "--server", server_, "--workstation", "ws1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_NE(made.out.find("created shop"), std::string::npos) << made.out;
    ASSERT_EQ(q6({"--home", home("ws1"), "capture", "--all", "02"}).exitCode, 0);
  }
  // Checks with EXPECT because a function that returns a value cannot use ASSERT. After a failed
  // command it returns a null json, whose size() is 0, so the caller's comparison fails too
  // instead of the parser throwing on output that is not JSON.
  json listed(const std::string& ws) {
    ToolResult r = q6({"--home", home(ws), "list", "02", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? json::parse(r.out)["entries"] : json();
  }
};

// Runs init against an existing shop four times, twice to join it and twice with options that only
// suit a new shop. The digests of serverContent() before and after show that neither a join nor a
// refusal writes to the tables.
TEST_F(Shop, AddingAWorkstationChangesNoByteOnTheServer) {
  createShop();
  // Taken once, after the shop is filled, and used in the expected messages of all cases. It stays
  // right through the loop because no case may change the server.
  const std::string files = sql("SELECT count(*) FROM recman_files")[0];
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  } cases[] = {
      {"plain", {}, 0, "joined shop"},
      {"named", {"--workstation", "ws9", "--user", "MEIER"}, 0, "joined shop"},
      {"demo", {"--demo"}, 1, "already holds a shop with " + files + " files: demo documents go into a new shop only"},
      {"booking", {"--booking-mode", "2"}, 1, "its booking mode is the shop's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew in each round, so a difference is blamed on the case that caused it.
    const auto before = serverContent();
    std::vector<std::string> args{"init", home(c.name), "--server", server_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult r = q6(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // Both outputs are searched as one text, so the table need not say which stream carries the
    // message.
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    EXPECT_EQ(serverContent(), before);
    if (c.exitCode == 0) {
      EXPECT_NE(r.out.find("with " + files + " files"), std::string::npos) << r.out;
      EXPECT_EQ(listed(c.name).size(), 5u);  // it sees the shop's orders
    } else {
      EXPECT_FALSE(fs::exists(home(c.name)));  // nothing written locally either
    }
  }
}

// Thirty-two workstations set up at one moment: one creates the shop, the
// others join it; then each captures a document of its own at once, and
// every capture that was acknowledged is there. Each step is bounded.
TEST_F(Shop, ThirtyTwoWorkstationsSetUpAtOnceThenCaptureAtOnce) {
  // The test has two rounds of threads with a join after each: all inits first, then all imports
  // and captures. The documents are written between the rounds, when no tool is running.
  constexpr int kStations = 32;
  const json demo = json::parse(readBytes(fs::path(Q6AFT_DEMO_DIR) / "documents" / "24000311.json"));
  // Puts timeout in front of the tool, so a station stuck waiting for another is ended after 120
  // seconds and reports a non-zero exit code instead of blocking join() for good. It calls runTool
  // itself because q6() would place the tool's path before timeout; the environment is the same as
  // in q6().
  auto bounded = [this](std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/timeout", "120", toolPath("/tools/q6aft/q6aft")});
    return runTool(args, dir_.string(), {"Q6AFT_HOME=", "RECMAN_SERVER="});
  };
  auto name = [](int i) { return "ws" + std::to_string(i); };
  // Starting at 10 keeps the middle part at two digits, so all numbers have eight characters and
  // differ: station 0 gets W1000001 and station 31 gets W4100001.
  auto number = [](int i) { return "W" + std::to_string(10 + i) + "00001"; };
  // Sized before the threads start and never resized while they run. Each thread writes only the
  // element of its own index, so no mutex is needed, and the results are read only after join().
  std::vector<ToolResult> setup(kStations), capture(kStations);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kStations; ++i)
      threads.emplace_back([&, i] {
        setup[i] = bounded({"init", home(name(i)), "--server", server_, "--workstation", name(i)});
      });
    for (auto& t : threads) t.join();
  }
  // Adds 1 for each station that reports having created the shop. Exactly one may do so: 0 would
  // mean nobody did, 2 that two stations each believed they were first.
  int created = 0;
  for (int i = 0; i < kStations; ++i) {
    ASSERT_EQ(setup[i].exitCode, 0) << name(i) << ": " << setup[i].err;
    created += setup[i].out.find("created shop") != std::string::npos;
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(sql("SELECT count(*) FROM recman_files")[0], "1");  // the one surcharge file
  for (int i = 0; i < kStations; ++i) {
    json doc = demo;
    doc["belegnr"] = number(i);
    // The file lies beside the installation folder, not in it: station 0 has the folder ws0 and
    // the document ws0.json.
    std::ofstream(home(name(i)) + ".json") << doc.dump();
  }
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kStations; ++i)
      threads.emplace_back([&, i] {
        ToolResult imported = bounded({"--home", home(name(i)), "doc", "import", home(name(i)) + ".json"});
        // A failed import takes the place of the capture result and the capture is not tried, so
        // the check below prints the error that came first.
        capture[i] = imported.exitCode ? imported : bounded({"--home", home(name(i)), "--yes", "capture", number(i), "02"});
      });
    for (auto& t : threads) t.join();
  }
  for (int i = 0; i < kStations; ++i) {
    EXPECT_EQ(capture[i].exitCode, 0) << name(i) << ": " << capture[i].out << capture[i].err;
    // Exit code 0 is not enough: a capture that succeeded must not have printed a status message
    // on standard error either.
    EXPECT_EQ(capture[i].err.find("status"), std::string::npos) << name(i) << ": " << capture[i].err;
  }
  // Read through station 0 alone, which must see what all the others captured. An acknowledged
  // capture whose entry was overwritten by another station would be missing from this set.
  std::set<std::string> entries;
  for (const auto& e : listed(name(0))) entries.insert(e["belegnr"].get<std::string>());
  for (int i = 0; i < kStations; ++i) EXPECT_TRUE(entries.count(number(i))) << number(i);
}

// Covers both kinds of installation, one on a server and one in folders. Naming the same server
// again is refused just like a plain init, and host.json must stay the same byte for byte.
TEST_F(Shop, InitOnAnExistingInstallationRefusesWithoutForce) {
  ASSERT_EQ(q6({"init", home("ws1"), "--server", server_, "--workstation", "ws1", "--user", "MEIER"}).exitCode, 0);
  ASSERT_EQ(q6({"init", home("alone")}).exitCode, 0);
  struct Case {
    const char* folder;
    std::vector<std::string> more;
    std::string said;
  } cases[] = {
      {"ws1", {}, "holds workstation ws1 (user MEIER) of the shop on "},
      {"ws1", {"--server", server_}, "holds workstation ws1 (user MEIER) of the shop on "},
      {"alone", {}, "holds an installation with its files in its folders"},
  };
  for (const Case& c : cases) {
    // The number of extra arguments tells the two ws1 cases apart: their traces read ws10 and
    // ws12.
    SCOPED_TRACE(c.folder + std::to_string(c.more.size()));
    const std::string hostJson = readBytes(home(c.folder) + "/host.json");
    std::vector<std::string> args{"init", home(c.folder)};
    args.insert(args.end(), c.more.begin(), c.more.end());
    ToolResult r = q6(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(home(c.folder) + "/host.json"), hostJson);
  }
  // With --force the same call goes through and the new user name reaches host.json.
  ASSERT_EQ(q6({"init", home("alone"), "--force", "--user", "KRUEGER"}).exitCode, 0);
  EXPECT_NE(readBytes(home("alone") + "/host.json").find("KRUEGER"), std::string::npos);
}

// Settings belong either to the shop or to one workstation. The test sets one of each from ws2,
// then reads them back on ws2 and on ws1 to see which one travels.
TEST_F(Shop, ConfigShowsWhoseEachSettingIsAndSetsThem) {
  createShop();
  ASSERT_EQ(q6({"init", home("ws2"), "--server", server_, "--workstation", "ws2"}).exitCode, 0);
  ToolResult set = q6({"--home", home("ws2"), "config", "set", "booking-mode", "2"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("for the whole shop"), std::string::npos) << set.out;
  ASSERT_EQ(q6({"--home", home("ws2"), "config", "set", "user", "MEIER"}).exitCode, 0);
  ToolResult shown = q6({"--home", home("ws2"), "config", "show", "--json"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // Maps each setting's key to its value and its owner, so the checks do not depend on the order
  // in which the tool lists them.
  std::map<std::string, std::pair<std::string, std::string>> keys;
  const json config = json::parse(shown.out);
  for (const auto& k : config["keys"])
    keys[k["key"].get<std::string>()] = {k["value"].get<std::string>(), k["of"].get<std::string>()};
  EXPECT_EQ(keys["user"], std::make_pair(std::string("MEIER"), std::string("workstation")));
  EXPECT_EQ(keys["workstation"], std::make_pair(std::string("ws2"), std::string("workstation")));
  EXPECT_EQ(keys["booking-mode"], std::make_pair(std::string("2"), std::string("shop")));
  EXPECT_EQ(keys["server"].second, "workstation");
  // The shop's setting is the first workstation's too; the user is ws2's own.
  const json first = json::parse(q6({"--home", home("ws1"), "config", "show", "--json"}).out);
  for (const auto& k : first["keys"]) {
    if (k["key"] == "booking-mode") {
      EXPECT_EQ(k["value"], "2");
    } else if (k["key"] == "user") {
      EXPECT_EQ(k["value"], "BENUTZER");
    }
  }
  // The booking mode went to the server; a KAPA.INI in the workstation's folder would be a second
  // copy of it.
  EXPECT_FALSE(fs::exists(home("ws2") + "/KAPA.INI"));

  // Values the checks refuse change nothing.
  const std::string hostJson = readBytes(home("ws2") + "/host.json");
  // The number cases cover both ways to fail: 2x starts with a digit but does not end there, and
  // 40000 is a number but above 32767.
  struct Bad {
    const char* key;
    const char* value;
    const char* said;
  } bad[] = {
      {"workstation", "ws 2", "may hold only letters"},
      {"user", " ", "user name is empty"},
      {"user", "A\tB", "control character"},
      {"booking-mode", "2x", "not a number from 0 to 32767"},
      {"booking-mode", "40000", "not a number from 0 to 32767"},
      {"server", "dbname=x password=secret", "must not hold a password"},
      {"planning-program", "/bin/true", "q6aft kapa planner"},
      {"colour", "red", "no setting 'colour'"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.key);
    ToolResult r = q6({"--home", home("ws2"), "config", "set", b.key, b.value});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(b.said), std::string::npos) << r.err;
    // The refused connection string holds a password, and the message must not repeat it.
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
  }
  EXPECT_EQ(readBytes(home("ws2") + "/host.json"), hostJson);

  // A workstation whose server has gone is pointed at the one that serves.
  json j = json::parse(hostJson);
  // libpq takes a host that begins with a slash as the folder of a Unix socket. No server listens
  // in the test's folder, so connecting fails. Setting the server has to work all the same,
  // without first reaching the old one.
  j["server"] = "host=" + dir_.string() + " port=1";
  std::ofstream(home("ws2") + "/host.json") << j.dump(2);
  ToolResult moved = q6({"--home", home("ws2"), "config", "set", "server", server_});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_NE(moved.out.find("a shop with"), std::string::npos) << moved.out;
  EXPECT_EQ(listed("ws2").size(), 5u);
}

// The booking mode is changed in place: the file's other sections, comments
// and keys stay, whichever section it sits in.
TEST_F(Shop, SettingTheBookingModeKeepsTheRestOfKapaIni) {
  ASSERT_EQ(q6({"init", home("inst")}).exitCode, 0);
  // An empty file gets section and key. A key of the same name under [Andere] keeps its 7, and the
  // right section is appended. Section and key are found whatever their case, so "uebergebelt = 3"
  // becomes "UebergebeLT=1" in its place, and line feeds become CR LF. A section without the key
  // gets it after its last filled line, before the blank one.
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", "[Norvik6Liefertermin]\r\nUebergebeLT=1\r\n"},
      {"; Kapazität\r\n[Andere]\r\nUebergebeLT=7\r\n", "; Kapazität\r\n[Andere]\r\nUebergebeLT=7\r\n[Norvik6Liefertermin]\r\nUebergebeLT=1\r\n"},
      {"[norvik6liefertermin]\nX=1\nuebergebelt = 3\n[B]\nY=2\n", "[norvik6liefertermin]\r\nX=1\r\nUebergebeLT=1\r\n[B]\r\nY=2\r\n"},
      {"[Norvik6Liefertermin]\r\nX=1\r\n\r\n[B]\r\n", "[Norvik6Liefertermin]\r\nX=1\r\nUebergebeLT=1\r\n\r\n[B]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // Replaces what the round before left, so each case starts from its own text; binary mode
    // keeps the line ends as given.
    std::ofstream(home("inst") + "/KAPA.INI", std::ios::binary) << c.before;
    ToolResult r = q6({"--home", home("inst"), "config", "set", "booking-mode", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readBytes(home("inst") + "/KAPA.INI"), c.after);
    ToolResult shown = q6({"--home", home("inst"), "config", "show"});
    EXPECT_NE(shown.out.find("booking-mode     installation 1"), std::string::npos) << shown.out;
  }
}

// Compares the status report with what the tables say and with a lock that really exists, then
// asks again after the release to show that locks are reported as they stand at that moment.
TEST_F(Shop, StatusShowsWorkstationsFilesAndTheLocksHeldNow) {
  createShop();
  ASSERT_EQ(q6({"init", home("ws2"), "--server", server_, "--workstation", "ws2", "--user", "MEIER"}).exitCode, 0);
  // The holder works through ws2's folder, so the lock must be reported under ws2/MEIER although
  // ws1 asks.
  capture_test::Holder holder(CLI_LOCK_HOLDER, "AUFVW/AUFTVE02.DTA", "24000311", home("ws2"));
  // Wait for this line before asking for the status; until it arrives the record may not be locked
  // yet.
  ASSERT_EQ(holder.readLine(), "locked 0");
  ToolResult st = q6({"--home", home("ws1"), "shop", "status", "--json"});
  ASSERT_EQ(st.exitCode, 0) << st.err;
  json j = json::parse(st.out);
  EXPECT_EQ(std::to_string(j["schemaVersion"].get<int>()), sql("SELECT version FROM recman_format")[0]);
  EXPECT_EQ(std::to_string(j["files"].get<int>()), sql("SELECT count(*) FROM recman_files")[0]);
  EXPECT_EQ(j["server"].get<std::string>().find("password"), std::string::npos);
  std::map<std::string, std::string> seen;
  for (const auto& w : j["workstations"]) seen[w["name"]] = w["user"];
  EXPECT_EQ(seen["ws1"], "BENUTZER");
  EXPECT_EQ(seen["ws2"], "MEIER");
  ASSERT_EQ(j["locks"].size(), 1u) << st.out;
  EXPECT_EQ(j["locks"][0]["file"], "AUFVW/AUFTVE02.DTA");
  EXPECT_GT(j["locks"][0]["record"].get<int64_t>(), 0);
  EXPECT_GT(j["locks"][0]["pid"].get<int>(), 0);
  EXPECT_NE(j["locks"][0]["holder"].get<std::string>().find("ws2/MEIER"), std::string::npos) << st.out;
  holder.release();
  j = json::parse(q6({"--home", home("ws1"), "shop", "status", "--json"}).out);
  EXPECT_EQ(j["locks"].size(), 0u);
  ToolResult folder = q6({"init", home("alone")});
  // An installation with its files in its own folders has no shop to report on, so the command
  // fails.
  EXPECT_NE(q6({"--home", home("alone"), "shop", "status"}).exitCode, 0);
}

// A folder installation copied while a host holds a record locked and the
// files open: the copy is itself an installation with the same contents.
TEST_F(Shop, BackupOfAFolderInstallationWhileAHostHoldsItsFiles) {
  ASSERT_EQ(q6({"init", home("inst"), "--demo", "--booking-mode", "2"}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("inst"), "capture", "--all", "02"}).exitCode, 0);
  const std::string om = home("inst") + "/AUFVW/AUFTVE02.DTA";
  capture_test::Holder holder(CLI_LOCK_HOLDER, om, "24000311");
  ASSERT_EQ(holder.readLine(), "locked 0");
  // Runs while the holder still has the record locked; releasing it earlier would leave only the
  // backup of an idle installation tested.
  ToolResult b = q6({"--home", home("inst"), "backup", home("copy")});
  ASSERT_EQ(b.exitCode, 0) << b.err;
  holder.release();
  EXPECT_EQ(rm({"dump", home("copy") + "/AUFVW/AUFTVE02.DTA"}).out, rm({"dump", om}).out);
  EXPECT_EQ(rm({"check", home("copy") + "/AUFVW/AUFTVE02.DTA"}).exitCode, 0);
  EXPECT_EQ(readBytes(home("copy") + "/KAPA.INI"), readBytes(home("inst") + "/KAPA.INI"));
  EXPECT_EQ(readBytes(home("copy") + "/SYSTEM/DEUTSCH.ALT"), readBytes(home("inst") + "/SYSTEM/DEUTSCH.ALT"));
  EXPECT_EQ(q6({"--home", home("copy"), "list", "02"}).out, q6({"--home", home("inst"), "list", "02"}).out);
  auto records = [&](const char* inst) { return belowFirstLine(q6({"--home", home(inst), "doc", "show", "24000312"}).out); };
  EXPECT_EQ(records("copy"), records("inst"));

  EXPECT_EQ(q6({"--home", home("inst"), "backup", home("copy")}).exitCode, 2);  // never over an earlier one
  // The part above needs no server. Now a shop is made on the test's database, and backing up one
  // of its workstations must fail and point to pg_dump, since the data is not in the folder.
  createShop();
  ToolResult shop = q6({"--home", home("ws1"), "backup", home("shopcopy")});
  EXPECT_NE(shop.exitCode, 0);
  EXPECT_NE(shop.err.find("pg_dump"), std::string::npos) << shop.err;
}

// A shop dumped with pg_dump and restored into a new database serves a
// workstation that joins it with the same documents, entries, waiting
// delivery dates and users' settings.
TEST_F(Shop, RestoredDumpServesAWorkstationWithTheSameShop) {
  // The steps that follow move the shop away from its freshly made state: one of the five entries
  // is deleted, a delivery date waits, and a user has settings. A restore that merely looked like
  // a new demo shop would therefore be noticed.
  createShop();
  ASSERT_EQ(q6({"--home", home("ws1"), "delete", "24000313", "02"}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("ws1"), "delivery-dates", "add", "24000312", "2024", "0701", "27"}).exitCode, 0);
  ASSERT_EQ(q6({"--home", home("ws1"), "settings", "set", "ANNA", "kalk", "J", "N", "J", "1"}).exitCode, 0);
  const fs::path dump = dir_ / "shop.dump";
  ToolResult d = runTool({"/usr/bin/pg_dump", "--format=custom", "--file", dump.string(), "--dbname", server_}, dir_.string());
  ASSERT_EQ(d.exitCode, 0) << d.err;
  // A second, empty database; server_ still names the first, so both shops can be questioned side
  // by side.
  auto restoredDb = q6test::freshServerDatabase();
  ASSERT_TRUE(restoredDb);
  // --exit-on-error stops at the first failing statement, and --no-owner leaves the restored
  // objects with the role that connects.
  ToolResult r = runTool({"/usr/bin/pg_restore", "--no-owner", "--exit-on-error", "--dbname", *restoredDb, dump.string()},
                         dir_.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;

  ToolResult joined = q6({"init", home("ws2"), "--server", *restoredDb});
  ASSERT_EQ(joined.exitCode, 0) << joined.err;
  // sql() asks the original database, so the joining workstation must report as many files as the
  // source holds.
  EXPECT_NE(joined.out.find("with " + sql("SELECT count(*) FROM recman_files")[0] + " files"), std::string::npos)
      << joined.out;
  EXPECT_EQ(listed("ws2"), listed("ws1"));
  for (const char* file : {"AUFVW/AUFTVE02.DTA", "AUF/24000311.AUF", "SYSTEM/ZufKKalk.Dat"}) {
    SCOPED_TRACE(file);
    ToolResult a = rm({"--server", server_, "--root", home("ws1"), "dump", file});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(rm({"--server", *restoredDb, "--root", home("ws2"), "dump", file}).out, a.out);
  }
  ToolResult waiting = q6({"--home", home("ws1"), "delivery-dates", "show"});
  // Makes sure there is something to compare; two outputs without any waiting date would also be
  // equal.
  ASSERT_NE(waiting.out.find("24000312"), std::string::npos) << waiting.out;
  EXPECT_EQ(belowFirstLine(q6({"--home", home("ws2"), "delivery-dates", "show"}).out), belowFirstLine(waiting.out));
  ToolResult settings = q6({"--home", home("ws1"), "settings", "show", "ANNA", "kalk", "--json"});
  ASSERT_EQ(settings.exitCode, 0) << settings.err;
  EXPECT_EQ(q6({"--home", home("ws2"), "settings", "show", "ANNA", "kalk", "--json"}).out, settings.out);
}

}  // namespace
