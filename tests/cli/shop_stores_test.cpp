// What a shop's workstations share beside its record-manager files: the
// users' settings and the capacity-planning queue, on the test run's server,
// with two workstation folders on one database.
#include "run_tool.h"
#include "shop_workstation.h"
#include "test_server.h"
#include "two_planners.h"

#include <Pevra/B_String.h>
#include <Q6Host/capacity_planning.h>
#include <Q6Host/installation.h>
#include <Q6Host/settings_store.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A missing or unreadable file gives an empty string, so a search for expected text in it fails as
// an ordinary check.
std::string slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `tool` must begin with a slash, because it is appended directly to the directory; without the
// environment variable the path is taken from the current directory.
std::string bin(const char* tool) {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + tool;
}

// Each test gets its own temporary folder with the installations ws1 and ws2, both on one fresh
// database. Commands run as separate processes, so what one workstation sees of the other has gone
// through stored data, not through this process's memory.
class ShopStores : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "q6shop-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the text is the real folder name only
    // after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    auto s = q6test::freshServerDatabase();
    // Skipping ends SetUp here and the test body does not run, but TearDown still does and removes
    // the folder made above.
    if (!s) GTEST_SKIP() << "no test server";
    server_ = *s;
    ToolResult init = q6({"init", home("ws1"), "--demo", "--booking-mode", "2", "--server", server_});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    // The first workstation gets its name saved before the second joins from its folder, so the
    // two are told apart by name from the start.
    auto first = q6host::loadInstallation(home("ws1"));
    first.workstation = "ws1";
    q6host::saveInstallation(first, home("ws1"));
    q6test::joinWorkstation(home("ws1"), home("ws2"), "ws2");
  }
  void TearDown() override {
    q6host::deactivate();
    fs::remove_all(dir_);
  }

  ToolResult q6(std::vector<std::string> args) {
    args.insert(args.begin(), bin("/tools/q6aft/q6aft"));
    // Both variables are passed empty, so the installation comes from the command line and not
    // from the environment of whoever runs the tests.
    return runTool(args, dir_.string(), {"Q6AFT_HOME=", "RECMAN_SERVER="});
  }
  ToolResult on(const std::string& ws, std::vector<std::string> args) {
    // Goes in front of the subcommand; q6 then puts the program path before it.
    args.insert(args.begin(), {"--home", home(ws.c_str())});
    return q6(args);
  }
  json onJson(const std::string& ws, std::vector<std::string> args) {
    args.push_back("--json");
    ToolResult r = on(ws, args);
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    // Parsing empty text would throw, so a run that printed nothing becomes JSON null.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out.empty() ? "null" : r.out);
  }
  // `kapa serve` on `ws` for one request (bounded in time should it never
  // come), running `meanwhile` once it serves.
  ToolResult serveOne(const std::string& ws, std::vector<std::string> args, const std::function<void()>& meanwhile) {
    // The fixed options go in before the caller's, so `args` can hold only further options of
    // `kapa serve`, such as --from and --days.
    args.insert(args.begin(), {bin("/tools/q6aft/q6aft"), "--home", home(ws.c_str()), "kapa", "serve", "--requests",
                               "1", "--for", "60", "--interval", "0.1"});
    return runTool(args, dir_.string(), {"Q6AFT_HOME=", "RECMAN_SERVER="}, "", "serving", meanwhile);
  }
  std::string home(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string server_;
};

TEST_F(ShopStores, AUsersSettingsFollowThemToTheOtherWorkstation) {
  ASSERT_EQ(on("ws1", {"settings", "set", "ANNA", "kalk", "J", "N", "J", "1"}).exitCode, 0);
  ASSERT_EQ(on("ws1", {"settings", "set", "ANNA", "uebersicht", "211", "X1", "Y2", "--selector", "3"}).exitCode, 0);
  json kalk = onJson("ws2", {"settings", "show", "ANNA", "kalk"});
  EXPECT_TRUE(kalk["stored"]);
  EXPECT_EQ(kalk["values"], json({"J", "N", "J", "1"}));
  json overview = onJson("ws2", {"settings", "show", "ANNA", "uebersicht", "211", "--selector", "3"});
  EXPECT_EQ(overview["values"], json({"X1", "Y2"}));
  EXPECT_FALSE(onJson("ws2", {"settings", "show", "BERND", "kalk"})["stored"]);
  // The selector is part of a setting's identity: values stored under 3 must not turn up under 4.
  EXPECT_FALSE(onJson("ws2", {"settings", "show", "ANNA", "uebersicht", "211", "--selector", "4"})["stored"]);

  // Changed on the second, the first sees the change; no local store is made.
  ASSERT_EQ(on("ws2", {"settings", "set", "ANNA", "kalk", "N", "N", "N", "2"}).exitCode, 0);
  EXPECT_EQ(onJson("ws1", {"settings", "show", "ANNA", "kalk"})["values"], json({"N", "N", "N", "2"}));
  // A settings.db in either folder would mean a command had used a private store, even if the
  // values happened to agree.
  EXPECT_FALSE(fs::exists(home("ws1") + "/settings.db"));
  EXPECT_FALSE(fs::exists(home("ws2") + "/settings.db"));
}

// The shop's store keeps what the folder's keeps, names that need escaping
// included, and lists it in the same order.
TEST_F(ShopStores, TheShopsSettingsStoreAgreesWithTheFoldersStore) {
  struct Case {
    std::u16string user;
    const char* kind;
    std::u16string key;
    int selector;
    std::vector<uint8_t> image;
  };
  // The images include zero bytes and an empty one, which must come back as empty and not as
  // absent. Joined by a plain slash, A/B with 7 and A with B/7 would both be A/B/7. %41 is the
  // percent code for A, so decoding a name that was never escaped would change it.
  const std::vector<Case> cases = {
      {u"ANNA", "kalkwerte", u"", 0, {1, 2, 3}},
      {u"ANNA", "uebersichtswerte", u"211", -3, {0, 0, 0}},
      {u"ANNA", "uebersichtswerte", u"211", 3, {}},
      {u"A/B", "letztewerte", u"7", 0, {7}},
      {u"A", "letztewerte", u"B/7", 0, {8}},  // must not meet the one above
      {u"MÜLLER %41", "letztewerte", u"x y", 0, {9, 9}},
      {u"tab\tuser", "letztewerte", u"\u00fe1", 32767, {255}},
  };
  auto folder = std::make_unique<q6host::SettingsStore>(dir_ / "folder.db");
  auto shop = q6host::SettingsStore::open(q6host::loadInstallation(home("ws1")));
  for (auto* store : {folder.get(), shop.get()})
    for (const auto& c : cases) store->write(c.user, c.kind, c.key, c.selector, c.image.data(), c.image.size());
  // Written through ws1 but read through ws2, so the values must have come from the shared
  // database.
  auto other = q6host::SettingsStore::open(q6host::loadInstallation(home("ws2")));
  for (const auto& c : cases) {
    SCOPED_TRACE(B_String(c.user).utf8() + " " + c.kind + " " + B_String(c.key).utf8());
    EXPECT_EQ(other->read(c.user, c.kind, c.key + u"  ", c.selector), c.image);  // trailing blanks do not count
    // No case has the next selector of another: 211 is stored under -3 and 3, so -2 and 4 must
    // both find nothing.
    EXPECT_EQ(other->read(c.user, c.kind, c.key, c.selector + 1), std::nullopt);
  }
  auto rows = [](q6host::SettingsStore& s) {
    std::vector<std::tuple<std::u16string, std::string, std::u16string, int, std::vector<uint8_t>>> out;
    for (auto& e : s.list()) out.emplace_back(e.user, e.kind, e.key, e.selector, e.image);
    return out;
  };
  // The rows are compared as sequences, so a different order fails as well as a different value.
  EXPECT_EQ(rows(*other), rows(*folder));
  EXPECT_TRUE(other->remove(u"A/B", "letztewerte", u"7"));
  EXPECT_FALSE(other->remove(u"A/B", "letztewerte", u"7"));
  // Removing A/B with 7 must leave its near twin alone. This store was opened for ws1, so it also
  // has to see the removal made through ws2.
  EXPECT_EQ(shop->read(u"A", "letztewerte", u"B/7"), std::vector<uint8_t>{8});
  EXPECT_EQ(shop->list().size(), cases.size() - 1);
}

TEST_F(ShopStores, ATransferIsAnsweredByThePlannerOfAnotherWorkstation) {
  ASSERT_EQ(on("ws1", {"capture", "--all", "02"}).exitCode, 0);
  ASSERT_EQ(on("ws1", {"kapa", "status", "24000314", "--set", "1"}).exitCode, 0);
  json sent = onJson("ws1", {"transfer", "24000314"});
  EXPECT_TRUE(sent["sent"]);
  EXPECT_NE(sent["planning"].get<std::string>().find("queued in the shop"), std::string::npos) << sent;
  // A queue folder here would mean the request had stayed on ws1, where ws2 could not find it.
  EXPECT_FALSE(fs::exists(home("ws1") + "/kapa/queue"));

  json answered = onJson("ws2", {"kapa", "simulate", "--from", "2026-03-02", "--days", "4"});
  ASSERT_EQ(answered["answered"].size(), 1u) << answered;
  EXPECT_EQ(answered["answered"][0]["auftragsnr"], "24000314");
  EXPECT_EQ(onJson("ws2", {"kapa", "simulate"})["answered"].size(), 0u);  // answered once
  ToolResult book = on("ws1", {"book"});
  ASSERT_EQ(book.exitCode, 0) << book.err;
  EXPECT_NE(book.out.find("booked   24000314"), std::string::npos) << book.out;

  // With a planner serving on the second, the first's transfer waits for the
  // answer and books it at once.
  ToolResult transfer;
  // The transfer runs inside the callback while the planner serves, so its result is filled in by
  // the time serveOne returns.
  ToolResult serve = serveOne("ws2", {"--from", "2026-03-02", "--days", "9"},
                              [&] { transfer = on("ws1", {"transfer", "24000314", "--call", "2", "--json"}); });
  ASSERT_EQ(serve.exitCode, 0) << serve.err;
  EXPECT_NE(serve.out.find("served 1 request"), std::string::npos) << serve.out;
  ASSERT_EQ(transfer.exitCode, 0) << transfer.err;
  json j = json::parse(transfer.out);
  EXPECT_EQ(j["planning"], "the shop's planner answered");
  EXPECT_EQ(j["woche"]["after"], "202611");
  // Nine weekdays on from Monday 2 March 2026 is Friday 13 March, which lies in week 11.
  EXPECT_EQ(j["datum"]["after"], "20260313");
}

// The planning program of the serving workstation answers the shop's
// requests, here through the shop's delivery-date file.
TEST_F(ShopStores, ServeHandsEachRequestToThePlanningProgram) {
  ASSERT_EQ(on("ws1", {"capture", "--all", "02"}).exitCode, 0);
  fs::path script = fs::path(home("ws2")) / "planner.sh";
  // The script takes the order number out of the request file given as $1 and adds a delivery date
  // of 20 March 2026, week 12. It names no --home, so the tool depends on what the serving process
  // passes on. The temporary stream closes at the end of this statement, so the script is complete
  // before it is run.
  std::ofstream(script) << "#!/bin/sh\n"
                           "nr=$(sed 's/.*\"kapaauftragsnr\":\"\\([^\"]*\\)\".*/\\1/' \"$1\")\n"
                           "exec '" << bin("/tools/q6aft/q6aft") << "' delivery-dates add \"$nr\" 2026 0320 12\n";
  // A newly written file has no execute permission, and the script is to be started as a program.
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_EQ(on("ws2", {"kapa", "planner", script.string()}).exitCode, 0);
  ToolResult transfer;
  ToolResult serve =
      serveOne("ws2", {}, [&] { transfer = on("ws1", {"transfer", "24000312", "--call", "2", "--json"}); });
  ASSERT_EQ(serve.exitCode, 0) << serve.err;
  EXPECT_NE(serve.out.find("answered by the planning program"), std::string::npos) << serve.out;
  ASSERT_EQ(transfer.exitCode, 0) << transfer.err;
  json j = json::parse(transfer.out);
  EXPECT_EQ(j["planning"], "the shop's planner answered");
  EXPECT_EQ(j["datum"]["after"], "20260320");
  // The request name reported on ws1 is looked up in ws2's folder: once answered, no working copy
  // may remain there.
  EXPECT_FALSE(fs::exists(home("ws2") + "/kapa/serving/" + fs::path(j["request"].get<std::string>()).string()));
  EXPECT_NE(slurp(home("ws2") + "/kapa/planning.log").find("planning program finished"), std::string::npos);
}

// Requests of both workstations, two planners at once: every request is
// answered by exactly one of them, and the delivery-date file gets one
// record per request.
TEST_F(ShopStores, TwoPlannersAtOnceAnswerEachRequestOnce) {
  constexpr int kRequests = 60;
  {
    // The inner block closes both queues before the planners start. Odd numbers go in through ws1
    // and even ones through ws2, so each planner finds requests from both workstations.
    auto q1 = q6host::PlanningQueue::open(q6host::loadInstallation(home("ws1")));
    auto q2 = q6host::PlanningQueue::open(q6host::loadInstallation(home("ws2")));
    for (int i = 0; i < kRequests; ++i) {
      std::string nr = std::to_string(25000000 + i);
      ASSERT_FALSE((i % 2 ? q1 : q2)->enqueue(json{{"belegdatei", "\\x\\AUF\\" + nr + ".AUF"}}.dump()).empty());
    }
  }
  expectEachOnce(answeredByTwoPlanners([&] { return on("ws1", {"kapa", "simulate", "--json"}); },
                                       [&] { return on("ws2", {"kapa", "simulate", "--json"}); }),
                 kRequests);
  json file = onJson("ws2", {"delivery-dates", "show"});
  // A request answered twice would give more than 60 records, a lost answer fewer.
  EXPECT_EQ(file["records"].size(), size_t(kRequests)) << file;
  auto queue = q6host::PlanningQueue::open(q6host::loadInstallation(home("ws1")));
  EXPECT_TRUE(queue->waiting().empty());
}

}  // namespace
