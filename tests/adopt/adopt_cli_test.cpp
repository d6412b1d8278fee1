// q6aft adopt and q6aft partial-invoice driven as a user drives them: the
// real binary on a demo installation in a fresh folder.
#include "lock_holder.h"
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string binDir() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return dir ? dir : ".";
}

// Gives each test its own temporary folder with a fresh demo installation, so entries and document
// numbers made by one test cannot reach another.
class AdoptCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs this writable string; dir_
    // must be set from it before q6 runs, which builds its paths from dir_.
    std::string tmpl = (fs::temp_directory_path() / "q6adopt-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    auto r = q6({"init", "inst", "--demo"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  ToolResult q6(std::vector<std::string> args) {
    args.insert(args.begin(), binDir() + "/tools/q6aft/q6aft");
    return runTool(args, dir_.string(), {"Q6AFT_HOME=" + (dir_ / "inst").string()});
  }
  // Empty output becomes a null value, so later field checks fail as ordinary expectations instead
  // of stopping on a parse error.
  nlohmann::json json(std::vector<std::string> args, int exitCode = 0) {
    args.push_back("--json");
    auto r = q6(args);
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    return r.out.empty() ? nlohmann::json() : nlohmann::json::parse(r.out);
  }
  std::string omFile(const char* kind) { return (dir_ / "inst" / "AUFVW" / ("AUFTVE" + std::string(kind) + ".DTA")).string(); }

  fs::path dir_;
};

TEST_F(AdoptCli, QuotationBecomesOrderBecomesInvoice) {
  // The target comes before the source, in the numbers and in the kinds: order 24000316 of kind 02
  // is made from quotation A2400017 of kind 01.
  auto r = q6({"adopt", "24000316", "A2400017", "02", "01", "--mark"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("captured A2400017 into 01 first"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("made order 24000316 from quotation A2400017"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "inst" / "AUF" / "24000316.AUF"));

  // The order made above is now the source, so this call depends on the first. Its link back to
  // the quotation must survive while the invoice links to the order.
  auto order = json({"adopt", "R2400053", "24000316", "05", "02", "--mark", "--mode", "2", "--status", "2"});
  EXPECT_EQ(order["source"]["belegstatus"], "61");
  EXPECT_EQ(order["source"]["rechnungzaehler"], "1");
  EXPECT_EQ(order["source"]["vorgaengerbelegnr"], "A2400017");
  EXPECT_EQ(order["target"]["belegstatus"], "2");
  EXPECT_EQ(order["target"]["vorgaengerbelegnr"], "24000316");
  EXPECT_EQ(order["target"]["adrzeile3"], order["source"]["adrzeile3"]);

  // The quotation is marked as adopted into an order.
  auto list = json({"list", "01"});
  for (const auto& e : list["entries"])
    if (e["belegnr"] == "A2400017") {
      // A marked quotation gets 41, whereas the order marked as the source of an invoice got 61
      // above.
      EXPECT_EQ(e["belegstatus"], "41");
    }
}

TEST_F(AdoptCli, PartialInvoicesAddedAndRemoved) {
  auto first = json({"partial-invoice", "add", "24000311", "R2400054"});
  EXPECT_EQ(first["order"]["teilrechnungzaehler"], "1");
  EXPECT_EQ(first["order"]["belegstatus"], "61");
  EXPECT_EQ(first["invoice"]["teilrechnung"], "J");
  EXPECT_EQ(first["invoice"]["vorgaengerbelegnr"], "24000311");
  EXPECT_EQ(first["order_document_mark"], "6");

  auto second = json({"partial-invoice", "add", "24000311", "R2400055"});
  EXPECT_EQ(second["order"]["teilrechnungzaehler"], "2");

  // The first invoice goes while the second stays, so the counter drops from 2 to 1 and not to 0.
  auto r = q6({"partial-invoice", "remove", "24000311", "R2400054"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("partial invoices 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("R2400054  05  no entry"), std::string::npos) << r.out;
  auto last = json({"partial-invoice", "remove", "24000311", "R2400055"});
  EXPECT_EQ(last["order"]["teilrechnungzaehler"], "0");
  // Once the counter is back at 0 the order leaves 61, the status it got with its first partial
  // invoice.
  EXPECT_EQ(last["order"]["belegstatus"], "3");
  EXPECT_TRUE(last["invoice"].is_null());
}

TEST_F(AdoptCli, ALockedSourceAnsweredNoFailsAndSaysWhy) {
  // Captured beforehand so that the entry exists and the holder has something to lock.
  ASSERT_EQ(q6({"capture", "24000312", "02"}).exitCode, 0);
  capture_test::Holder holder(CAPTURE_LOCK_HOLDER, omFile("02"), "24000312");
  // Waiting for this line ensures the lock is held before the tool starts; otherwise adopt could
  // mark the source first.
  ASSERT_EQ(holder.readLine(), "locked 0");
  auto r = q6({"--no", "adopt", "R2400057", "24000312", "05", "02", "--mark"});
  holder.release();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Die Belegnummer : 24000312ist in der Auftragsverwaltung"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("entry 24000312 was left as it was"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("source  24000312  02  status 1 "), std::string::npos) << r.out;
  // The target is reported with its link to the order although the exit code is 1: only the
  // marking of the source was refused.
  EXPECT_NE(r.out.find("target  R2400057  05  status 1     from 24000312"), std::string::npos) << r.out;
}

TEST_F(AdoptCli, WrongInputIsRefusedBeforeAnythingIsWritten) {
  struct Bad {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  // Exit code 2 stands for arguments refused by their form, such as the nine characters of
  // 240003110 against a limit of 8; 1 is for well-formed numbers that name no document.
  const Bad cases[] = {
      {{"adopt", "24000316", "A2400017", "07", "01"}, 2, "unknown document kind '07'"},
      {{"adopt", "24000316", "A2400017", "02", "01", "--status", "1234"}, 2, "at most 3 characters"},
      {{"adopt", "24000316", "A2400017", "02", "01", "--mode", "4"}, 2, "unknown mode"},
      {{"adopt", "../x", "A2400017", "02", "01"}, 2, "not allowed in a file name"},
      {{"adopt", "24000316", "A9999999", "02", "01"}, 1, "no quotation A9999999"},
      {{"partial-invoice", "add", "A9999999", "R2400058"}, 1, "no order A9999999"},
      {{"partial-invoice", "add", "240003110", "R2400058"}, 2, "at most 8"},
      {{"partial-invoice", "undo", "24000311", "R2400058"}, 2, "ACTION"},
  };
  for (const Bad& b : cases) {
    auto r = q6(b.args);
    EXPECT_EQ(r.exitCode, b.exitCode) << b.says << "\n" << r.err;
    EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
  }
  // The cases share one installation, so checking once after the loop shows that none of them
  // created the order entry file or the order document.
  EXPECT_FALSE(fs::exists(dir_ / "inst" / "AUFVW" / "AUFTVE02.DTA"));
  EXPECT_FALSE(fs::exists(dir_ / "inst" / "AUF" / "24000316.AUF"));
}

}  // namespace
