// q6aft delivery-dates and q6aft book, run as a user runs them.
#include "cli_fixture.h"

namespace delivery_cli {
namespace {

// Runs q6 against a demo installation in a temporary folder and checks the exit code, the printed
// text and what is left in the folder. Records go in with delivery-dates add and come back through
// show or waiting; book consumes them, and its effect is read with orders. SetUp builds the folder
// anew and TearDown deletes it, so a test that needs records has to add them first.
class DeliveryCli : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = tempDir("q6delivery");
    writeDemo(home_);
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path dat() const { return home_ / "AUF" / "AUFTRLT.DAT"; }

  fs::path home_;
};

TEST_F(DeliveryCli, AddCreatesTheFileWithAHeaderAndShowListsIt) {
  ToolResult r = q6(home_, {"delivery-dates", "show"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("no delivery-date file"), std::string::npos) << r.out;
  ASSERT_EQ(q6(home_, {"delivery-dates", "add", "24000311", "2024", "0612", "24"}).exitCode, 0);
  ASSERT_EQ(q6(home_, {"delivery-dates", "add", "24000312", "2025", "0103", "1", "--flags", "1"}).exitCode, 0);
  // A 4-byte header and 40 bytes for each record, so 84 bytes here.
  EXPECT_EQ(fs::file_size(dat()), 4u + 2 * 40u);
  r = q6(home_, {"delivery-dates", "show"});
  EXPECT_NE(r.out.find("2 records waiting, header 1"), std::string::npos) << r.out;
  // The week column joins year and week, the date column year and month-day. The last column is
  // the flags, 5 when --flags is not given.
  EXPECT_NE(r.out.find("  1  24000311  202424  20240612  5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  2  24000312  202501  20250103  1\n"), std::string::npos) << r.out;
  json j = jsonOf(q6(home_, {"delivery-dates", "show", "--json"}));
  EXPECT_EQ(j["version"], 1);
  ASSERT_EQ(j["records"].size(), 2u);
  // The week was given as a single digit and comes back as 01, which is why the listing shows
  // 202501.
  EXPECT_EQ(j["records"][1], json::parse(R"({"order":"24000312","year":"2025","monthday":"0103","week":"01","flags":1})"));
}

TEST_F(DeliveryCli, AddRefusesWhatIsNoDeliveryDate) {
  // Each row breaks one argument, for example nine characters in the order number, month 13, day
  // 00 or week 54, so a failure points at one check.
  const std::vector<std::vector<std::string>> bad = {
      {"../x", "2024", "0612", "24"},    {"123456789", "2024", "0612", "24"}, {"24000311", "24", "0612", "24"},
      {"24000311", "2024", "1312", "24"}, {"24000311", "2024", "0600", "24"}, {"24000311", "2024", "612", "24"},
      {"24000311", "2024", "0612", "54"}, {"24000311", "2024", "0612", "0"},  {"24000311", "2024", "0612", "x"},
  };
  for (auto args : bad) {
    // The two command words go in front, so args[2] is the order, args[4] the month-day and
    // args[5] the week in the message below.
    args.insert(args.begin(), {"delivery-dates", "add"});
    ToolResult r = q6(home_, args);
    EXPECT_EQ(r.exitCode, 2) << args[2] << " " << args[4] << " " << args[5];
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(q6(home_, {"delivery-dates", "add", "24000311", "2024", "0612", "24", "--flags", "-1"}).exitCode, 2);
  EXPECT_FALSE(fs::exists(dat()));
}

TEST_F(DeliveryCli, BookSaysWhatWasBookedAndWhyTheRestWaits) {
  for (const char* nr : {"24000311", "NOPE", "24000312"})
    ASSERT_EQ(q6(home_, {"delivery-dates", "add", nr, "2024", "0612", "24"}).exitCode, 0);
  auto holder = holdDocument(home_, "24000312");
  // Waiting for this line makes sure the document is held before book starts; otherwise 24000312
  // could be booked as well.
  ASSERT_EQ(holder.readLine(), "held");
  ToolResult r = q6(home_, {"book"});
  holder.release();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("3 records, 1 booked, 0 dropped, 2 kept"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("kept     NOPE      week 202424  Der Beleg NOPE.AUF ist nicht vorhanden (Status 12)."),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("kept     24000312  week 202424  Der Beleg 24000312.AUF wird an einem anderen Arbeitsplatz"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(waiting(home_), (std::vector<std::string>{"NOPE", "24000312"}));
  EXPECT_EQ(orders(home_)["24000311"], (Booked{"202424", "20240612", "202424", "20240612"}));

  // The document is free again, so 24000312 is booked now, while NOPE still has none and stays.
  json j = jsonOf(q6(home_, {"book", "--json"}));
  EXPECT_EQ(j["booked"], 1);
  EXPECT_EQ(j["kept"], 1);
  EXPECT_EQ(waiting(home_), std::vector<std::string>{"NOPE"});
}

TEST_F(DeliveryCli, WithoutABookingModeNothingRuns) {
  ASSERT_EQ(q6(home_, {"delivery-dates", "add", "24000311", "2024", "0612", "24"}).exitCode, 0);
  // Without KAPA.INI the booking mode reads as 0: book still exits with 0, unlike on a locked
  // file, and leaves the record waiting.
  fs::remove(home_ / "KAPA.INI");
  ToolResult r = q6(home_, {"book"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("booking mode 0"), std::string::npos) << r.out;
  EXPECT_EQ(waiting(home_), std::vector<std::string>{"24000311"});
}

// A second run while another holds the file: six immediate attempts, then it
// books nothing and the file stays as it was.
TEST_F(DeliveryCli, ASecondRunGivesUpAfterSixAttempts) {
  ASSERT_EQ(q6(home_, {"delivery-dates", "add", "24000311", "2024", "0612", "24"}).exitCode, 0);
  const std::string before = readBytes(dat());
  capture_test::Holder holder(DELIVERY_HOLDER, "dates", dat().string());
  ASSERT_EQ(holder.readLine(), "held");
  fs::path log = home_ / "fileops.log";
  ToolResult r = q6(home_, {"book"},
                    {"LD_PRELOAD=" FILEOPS_SHIM, "Q6_FILEOPS_MATCH=AUFTRLT.DAT", "Q6_FILEOPS_LOG=" + log.string(),
                     "ASAN_OPTIONS=verify_asan_link_order=0"});
  holder.release();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("nothing booked"), std::string::npos) << r.err;
  std::ifstream in(log);
  int opens = 0;
  // The shim writes lines such as "1 open PATH", so the blanks around the word pick out the
  // operation.
  for (std::string line; std::getline(in, line);)
    if (line.find(" open ") != std::string::npos) ++opens;
  EXPECT_EQ(opens, 1 + 6);  // the summary's own look at the file, then the run's six attempts
  EXPECT_EQ(readBytes(dat()), before);
  EXPECT_EQ(orders(home_)["24000311"].omWeek, "202417");
}

}  // namespace
}  // namespace delivery_cli
