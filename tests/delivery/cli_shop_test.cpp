// The delivery-date file of a shop through the real q6aft at two
// workstations on one server: added at one, shown and booked at the other;
// two booking runs at once book every record once; adds from many processes
// at once all arrive, in a folder and on the server.
#include "cli_fixture.h"
#include "shop_workstation.h"
#include "test_server.h"

#include <future>

namespace delivery_cli {
namespace {

// Two workstation folders share one fresh server database, and the tests act through one and check
// through the other. SetUp initialises ws1_ with the server and captures there before it joins
// ws2_ from it. Without a test server the fixture skips its tests. manyAddsAtOnce serves both this
// fixture and a plain folder without a server, which is passed as both workstations.
class Shop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = q6test::freshServerDatabase();
    if (!s) GTEST_SKIP() << "no test server";
    base_ = tempDir("q6shop");
    ws1_ = base_ / "ws1";
    fs::create_directories(ws1_);
    ToolResult r = q6(ws1_, {"init", ws1_.string(), "--demo", "--booking-mode", "2", "--server", *s});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = q6(ws1_, {"--no", "capture", "--all", "02"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ws2_ = q6test::joinWorkstation(ws1_, base_ / "ws2", "ws2");
  }
  void TearDown() override {
    // base_ is still empty when SetUp skipped for want of a server, and then there is nothing to
    // delete.
    if (!base_.empty()) fs::remove_all(base_);
  }
  void add(const fs::path& ws, const std::string& order, const std::string& monthday) {
    // The week is fixed at 27, so orders booked from these records read 202427.
    ToolResult r = q6(ws, {"delivery-dates", "add", order, "2024", monthday, "27"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  fs::path base_, ws1_, ws2_;
};

TEST_F(Shop, AddedAtOneWorkstationShownAndBookedAtAnother) {
  add(ws1_, "24000311", "0701");
  add(ws2_, "24000312", "0702");
  // The records live on the server, so neither workstation gets a local file.
  EXPECT_FALSE(fs::exists(ws1_ / "AUF" / "AUFTRLT.DAT"));
  EXPECT_FALSE(fs::exists(ws2_ / "AUF" / "AUFTRLT.DAT"));
  EXPECT_EQ(waiting(ws2_), (std::vector<std::string>{"24000311", "24000312"}));
  EXPECT_EQ(waiting(ws1_), waiting(ws2_));

  json run = jsonOf(q6(ws2_, {"book", "--json"}));
  EXPECT_EQ(run["booked"], 2);
  auto now = orders(ws1_);
  EXPECT_EQ(now["24000311"], (Booked{"202427", "20240701", "202427", "20240701"}));
  EXPECT_EQ(now["24000312"], (Booked{"202427", "20240702", "202427", "20240702"}));
  EXPECT_TRUE(waiting(ws1_).empty());
}

TEST_F(Shop, ARunWhileAnotherWorkstationHoldsTheFileBooksNothing) {
  add(ws1_, "24000311", "0701");
  auto before = orders(ws1_);
  {
    // The last argument makes ws2_ the holder's workstation, so the path stands for the shared
    // file that ws1_ books from.
    capture_test::Holder other(DELIVERY_HOLDER, "dates", (ws2_ / "AUF" / "AUFTRLT.DAT").string(), ws2_.string());
    ASSERT_EQ(other.readLine(), "held");
    ToolResult r = q6(ws1_, {"book"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nothing booked"), std::string::npos) << r.err;
    EXPECT_EQ(orders(ws1_), before);
  }
  EXPECT_EQ(waiting(ws1_), (std::vector<std::string>{"24000311"}));
  EXPECT_EQ(jsonOf(q6(ws1_, {"book", "--json"}))["booked"], 1);
}

TEST_F(Shop, TwoRunsStartedAtOnceBookEveryRecordOnce) {
  const std::vector<std::string> nrs = {"24000311", "24000312", "24000313"};
  for (const auto& nr : nrs) add(ws1_, nr, "0703");
  // launch::async gives each run its own thread; a deferred run would start only at its get(),
  // after the other had ended.
  auto one = std::async(std::launch::async, [&] { return q6(ws1_, {"book", "--json"}); });
  auto two = std::async(std::launch::async, [&] { return q6(ws2_, {"book", "--json"}); });
  size_t booked = 0;
  for (ToolResult r : {one.get(), two.get()}) {
    if (r.exitCode == 0) {
      // Parsing without exceptions turns plain text into a value that is no object and adds 0. The
      // sum may come from one run or from both, and a record booked twice would lift it above 3.
      json j = json::parse(r.out, nullptr, false);
      if (j.is_object()) booked += j.value("booked", size_t{0});  // "nothing to book" when the other was done
    } else {
      EXPECT_NE(r.err.find("nothing booked"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(booked, nrs.size());
  EXPECT_TRUE(waiting(ws2_).empty());
  auto now = orders(ws2_);
  for (const auto& nr : nrs) EXPECT_EQ(now[nr].omDate, "20240703") << nr;
}

TEST_F(Shop, TextFileCreateRefusesAtEveryWorkstation) {
  ToolResult first = q6(ws1_, {"textfile", "create"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ToolResult second = q6(ws2_, {"textfile", "create"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("--force"), std::string::npos) << second.err;
  EXPECT_EQ(q6(ws2_, {"textfile", "create", "--force"}).exitCode, 0);
}

// Many adds at the same moment, each a process of its own: all arrive.
void manyAddsAtOnce(const fs::path& ws, const fs::path& other, int n) {
  // The shell sees ws as $0, other as $1 and the tool as $2. Odd numbers add at ws and even ones
  // at other, so 101 gives 51 and 50. Error output and failures collect in ws/refused, and wait
  // holds the script until the adds are done.
  std::string script =
      "for i in $(seq 1 " + std::to_string(n) + "); do home=\"$0\"; [ $((i % 2)) = 0 ] && home=\"$1\"; "
      "( \"$2\" --home \"$home\" delivery-dates add 24000311 2024 0701 27 >/dev/null 2>>\"$0/refused\" "
      "|| echo failed >>\"$0/refused\" ) & done; wait";
  ToolResult r = runTool({"/bin/sh", "-c", script, ws.string(), other.string(), Q6AFT_BIN}, ws.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readBytes(ws / "refused"), "");
  // The adds all name the same order and date, so this also shows that equal records are kept side
  // by side.
  EXPECT_EQ(waiting(ws).size(), static_cast<size_t>(n));
}

TEST_F(Shop, ManyAddsFromTwoWorkstationsAtOnceAllArrive) { manyAddsAtOnce(ws1_, ws2_, 101); }

TEST(DeliveryFolder, ManyAddsAtOnceAllArrive) {
  fs::path home = tempDir("q6adds");
  ToolResult r = q6(home, {"init", home.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  manyAddsAtOnce(home, home, 101);
  fs::remove_all(home);
}

}  // namespace
}  // namespace delivery_cli
