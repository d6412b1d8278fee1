// What a clerk or an administrator can trust on a demo installation: input
// that would store nonsense is refused in one line and changes nothing, a
// slip repeated is refused unless --force, stored control characters reach
// no terminal raw, and the delivery-date file stays within what the booking
// run can count.
#include "cli_fixture.h"

#include <Q6Host/document_builder.h>
#include <Q6Host/input_checks.h>

#include <functional>

namespace {

using namespace cli_fixture;

class Demo;

struct Refusal {
  std::vector<std::string> args;
  int exitCode;
  const char* says;
  std::function<void(Demo&)> before = {};  // what the case needs first
};

// A demo installation with its quotations, orders and invoices captured.
class Demo : public Cli {
 public:
  fs::path home() const { return dir_ / "inst"; }

 protected:
  void SetUp() override {
    Cli::SetUp();
    auto r = q6({"init", "inst", "--demo", "--booking-mode", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    home_ = "Q6AFT_HOME=" + (dir_ / "inst").string();
    for (const char* kind : {"01", "02", "05"}) ASSERT_EQ(run({"capture", "--all", kind}).exitCode, 0);
  }
  ToolResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), toolPath());
    return runTool(args, dir_.string(), {"Q6AFT_HOME=", home_}, input);
  }
  nlohmann::json entry(const std::string& kind, const std::string& nr) {
    auto r = run({"list", kind, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json list = nlohmann::json::parse(r.out);
    for (const auto& e : list["entries"])
      if (e["belegnr"] == nr) return e;
    ADD_FAILURE() << "no entry " << nr << " in " << kind << ": " << r.out;
    return nullptr;
  }
  // Writes a text into a stored document as another program could, past
  // the import's checks.
  void storeText(const std::string& file, const char* tag, const char* field, const std::string& text) {
    Q_Global ctx;
    q6host::activate(home(), ctx);
    {
      auto doc = q6host::DocumentFile::open(home() / "AUF" / file);
      auto r = doc.get(tag);
      ASSERT_TRUE(r.has_value());
      r->set(field, text);
      doc.put(*r);
    }
    q6host::deactivate();
  }
  // A delivery-date file of `n` records for `order`, header 1.
  void writeDeliveryFile(size_t n, const std::string& order) {
    std::string record;
    for (char c : order + std::string(8 - order.size(), ' ')) record += std::string{c, '\0'};
    for (char c : std::string("20240612") + "24") record += std::string{c, '\0'};
    record += std::string("\x05\0\0\0", 4);
    std::string bytes("\x01\0\0\0", 4);
    for (size_t i = 0; i < n; ++i) bytes += record;
    std::ofstream(home() / "AUF" / "AUFTRLT.DAT", std::ios::binary) << bytes;
  }
  // Every file but the lock registries, which any open of a file rewrites.
  std::set<std::string> dataFiles() const {
    std::set<std::string> out;
    for (const auto& f : snapshot())
      if (f.find(".lck ") == std::string::npos) out.insert(f);
    return out;
  }
  // The refusal: its exit code, one line saying what was found, nothing on
  // standard output and not one data file changed.
  void expectRefused(const Refusal& c, const char* also = nullptr) {
    if (c.before) c.before(*this);
    std::string shown;
    for (const auto& a : c.args) shown += " " + q6host::printable(a);
    auto before = dataFiles();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << shown << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << ": " << r.err;
    if (also) {
      EXPECT_NE(r.err.find(also), std::string::npos) << shown << ": " << r.err;
    }
    EXPECT_TRUE(r.out.empty()) << shown << ": " << r.out;
    EXPECT_EQ(dataFiles(), before) << shown;
  }
  std::string home_;
};

// Each refusal: its exit code, one line naming what was found, and not one
// file changed.
TEST_F(Demo, WhatWouldStoreNonsenseIsRefusedAndChangesNothing) {
  fs::create_directory(dir_ / "folder");
  write("bad-utf8.csv", "invoice,mark1,mark2,text8,text15\nR2400051,M,0,,1. Mahn\xfcng\n");
  write("esc-name.json", orderJson("30", "Evil\x1b[2J GmbH"));
  write("long-name.json", orderJson("31", std::string(64, 'M')));
  write("nul-name.json", orderJson("32", std::string("A\0B", 3)));
  const Refusal cases[] = {
      {{"settings", "set", "", "kalk", "J", "N", "J", "1"}, 2, "the user name is empty"},
      {{"settings", "set", "ANNA", "uebersicht", "211", "AB", "CD", "--selector", "32768"}, 2,
       "selector '32768' is not a whole number from -32768 to 32767"},
      {{"settings", "set", "ANNA", "uebersicht", "211", "AB", "CD", "--selector", "-32769"}, 2, "selector '-32769'"},
      {{"settings", "set", "ANNA", "kalk", "J", "N", "\x1b", "1"}, 2, "value '\\x1b' contains a control character"},
      {{"settings", "set", "AN\nNA", "kalk", "J", "N", "J", "1"}, 2, "user name 'AN\\nNA' contains a control character"},
      {{"settings", "set", "ANNA", "letzte", "k\t", "5"}, 2, "key 'k\\t' contains a control character"},
      {{"userdata", "write", "24000311", "H", "--user", "A\x1b"}, 2, "user name 'A\\x1b'"},
      {{"adopt", "24000316", "A2400017", "02", "01", "--status", "\x1b"}, 2, "status code '\\x1b'"},
      {{"kapa", "status", "24000311", "--set", "\a"}, 2, "the status '\\x07' contains a control character"},
      {{"format", "1\n2"}, 2, "'1\\n2' is not a number"},
      {{"round", "1", ""}, 2, "decimal places '' are no whole number"},
      {{"delivery-dates", "add", "24000311", "2024", "0231", "27"}, 2, "there is no 31 February 2024"},
      {{"delivery-dates", "add", "24000311", "2024", "0230", "27"}, 2, "there is no 30 February 2024"},
      {{"delivery-dates", "add", "24000311", "2023", "0229", "9"}, 2, "there is no 29 February 2023"},
      {{"delivery-dates", "add", "24000311", "2024", "0431", "18"}, 2, "there is no 31 April 2024"},
      {{"dunning", (dir_ / "folder").string()}, 1, "it is a folder, not a file"},
      {{"dunning", (dir_ / "bad-utf8.csv").string()}, 2, "bad-utf8.csv:2: not UTF-8 at byte offset 54 of the file (offset 21 in the line)"},
      {{"doc", "import", (dir_ / "esc-name.json").string()}, 1,
       "ADRESSE1: zeile(3) 'Evil\\x1b[2J GmbH' contains a control character (\\x1b at character 5)"},
      {{"doc", "import", (dir_ / "nul-name.json").string()}, 1, "'A\\x00B' contains a control character"},
      {{"doc", "import", (dir_ / "long-name.json").string()}, 1,
       "ADRESSE1: zeile(3) has 64 characters, its field holds 50: nothing imported (--truncate"},
      {{"doc", "import", "-"}, 1, "- is not valid JSON"},  // empty standard input
      {{"nosuchcmd"}, 2, "unknown command 'nosuchcmd'"},
      {{"lst", "02"}, 2, "unknown command 'lst': did you mean 'list'?"},
      {{"help", "delivery-dates", "ad"}, 2, "unknown command 'ad' of delivery-dates: did you mean 'add'?"},
      {{"delivery-dates", "drop", "24000311"}, 1, "no delivery date waits for order 24000311"},
      {{"settings", "set", "ANNA", "kalk", "J", "N", "J", "1"}, 1, "is some other SQLite database (tables: kunden)",
       [](Demo& d) {
         fs::remove(d.home() / "settings.db");
         ASSERT_EQ(std::system(("sqlite3 '" + (d.home() / "settings.db").string() + "' 'CREATE TABLE kunden(x)'").c_str()), 0);
       }},
      {{"settings", "show", "ANNA", "kalk"}, 1, "is some other SQLite database"},
      {{"settings", "show", "ANNA", "kalk"}, 1, "settings.db cannot be read: file is not a database",
       [](Demo& d) { std::ofstream(d.home() / "settings.db") << "not a database at all, but long enough to be read"; }},
  };
  for (const auto& c : cases) expectRefused(c);
}

// A slip repeated or aimed at the wrong document: refused with what was
// found, nothing changed; --force does it anyway.
TEST_F(Demo, RepeatedOrMisaimedAdoptionsAndPartialInvoicesAreRefused) {
  ASSERT_EQ(run({"partial-invoice", "add", "24000311", "R2400054"}).exitCode, 0);
  ASSERT_EQ(run({"partial-invoice", "add", "24000312", "R2400055"}).exitCode, 0);
  ASSERT_EQ(run({"adopt", "24000316", "A2400017", "02", "01", "--mark"}).exitCode, 0);
  ASSERT_EQ(run({"adopt", "R2400053", "24000316", "05", "02", "--mark", "--mode", "2"}).exitCode, 0);
  ASSERT_EQ(entry("02", "24000316")["belegstatus"], "61");
  const Refusal cases[] = {
      {{"partial-invoice", "add", "24000311", "R2400054"}, 1,
       "invoice R2400054 is already booked as a partial invoice of order 24000311"},
      {{"partial-invoice", "add", "24000311", "R2400051"}, 1, "invoice R2400051 is for customer K10455, order 24000311 for K10234"},
      {{"partial-invoice", "add", "24000311", "R2400055"}, 1, "R2400055 is booked as a partial invoice of order 24000312"},
      {{"partial-invoice", "remove", "24000311", "R2400051"}, 1, "invoice R2400051 is not a partial invoice"},
      {{"partial-invoice", "remove", "24000311", "R2400055"}, 1,
       "invoice R2400055 is a partial invoice of order 24000312, not of 24000311"},
      {{"partial-invoice", "remove", "24000311", "R2400099"}, 1, "invoice R2400099 has no entry"},
      {{"adopt", "24000316", "A2400017", "02", "01", "--mark"}, 1, "24000316 was already made from A2400017 (status 61)"},
      {{"adopt", "R2400053", "24000316", "05", "02", "--mark", "--mode", "2"}, 1,
       "R2400053 was already made from 24000316"},
      {{"adopt", "24000317", "A2400017", "02", "01"}, 1, "quotation A2400017 was already adopted into order 24000316"},
      {{"adopt", "24000311", "A2400018", "02", "01"}, 1, "24000311 was already made from"},
  };
  // The last case needs an order made from another quotation.
  ASSERT_EQ(run({"adopt", "24000311", "A2400019", "02", "01"}).exitCode, 0);
  for (const auto& c : cases) expectRefused(c, "--force");
  // Taking back what was booked works once; the second time is refused.
  auto back = run({"partial-invoice", "remove", "24000312", "R2400055"});
  EXPECT_EQ(back.exitCode, 0) << back.err;
  EXPECT_NE(back.out.find("took back partial invoice R2400055"), std::string::npos) << back.out;
  auto again = run({"partial-invoice", "remove", "24000312", "R2400055"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.out.find("took back"), std::string::npos) << again.out;
  // --force does what was asked.
  auto forced = run({"partial-invoice", "add", "24000311", "R2400054", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(entry("02", "24000311")["belegstatus"], "61");
}

// Stored control characters are escaped in text output and carried as JSON
// escapes in --json; no ESC reaches standard output or error raw.
TEST_F(Demo, StoredControlCharactersReachNoTerminalRaw) {
  storeText("24000312.AUF", "ADRESSE1", "zeile(3)", "Evil\x1b[2J GmbH\tTab");
  ASSERT_EQ(run({"capture", "24000312", "02"}).exitCode, 0);
  writeDeliveryFile(1, "A\x1b" "B");
  struct {
    std::vector<std::string> args;
    const char* shows;
  } cases[] = {
      {{"list", "02"}, "Evil\\x1b[2J GmbH\\tTab"},
      {{"list", "02", "--json"}, "Evil\\u001b[2J GmbH\\tTab"},
      {{"doc", "show", "24000312"}, "Evil\\x1b[2J GmbH\\tTab"},
      {{"doc", "show", "24000312", "--json"}, "Evil\\u001b[2J GmbH\\tTab"},
      {{"delivery-dates", "show"}, "A\\x1bB"},
      {{"delivery-dates", "show", "--json"}, "A\\u001bB"},
      {{"book"}, "A\\x1bB"},
      {{"capture", "\x1b[2J", "02"}, "'\\x1b[2J'"},
      {{"settings", "set", "Evil\x1b", "kalk", "J"}, "'Evil\\x1b'"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += " " + q6host::printable(a);
    auto r = run(c.args);
    EXPECT_NE((r.out + r.err).find(c.shows), std::string::npos) << shown << ": " << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos) << shown << ": " << q6host::printable(r.out + r.err);
  }
}

// The booking run counts the waiting records in 16 bits: beyond 32767 it
// would book none, so book says so and books nothing, add adds nothing,
// show says what the file holds and the way out.
TEST_F(Demo, TheDeliveryDateFileStaysWithinWhatTheRunCounts) {
  writeDeliveryFile(32767, "24000311");
  auto full = run({"delivery-dates", "add", "24000312", "2024", "0612", "24"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("holds 32767 waiting records: the booking run counts at most 32767"), std::string::npos)
      << full.err;
  EXPECT_EQ(fs::file_size(home() / "AUF" / "AUFTRLT.DAT"), 4u + 32767u * 40u);

  writeDeliveryFile(32768, "24000311");
  auto show = run({"delivery-dates", "show"});
  EXPECT_NE(show.out.find("holds 32768 waiting records, more than the 32767 the booking run can count"),
            std::string::npos);
  auto book = run({"book", "--json"});
  EXPECT_EQ(book.exitCode, 1) << book.err;
  auto j = nlohmann::json::parse(book.out);
  EXPECT_EQ(j["booked"], 0);
  EXPECT_EQ(j["kept"], 32768);
  EXPECT_NE(j["reason"].get<std::string>().find("delivery-dates drop ORDER"), std::string::npos);
  EXPECT_EQ(fs::file_size(home() / "AUF" / "AUFTRLT.DAT"), 4u + 32768u * 40u);

  // The way out: one record dropped, and the run books the rest.
  auto drop = run({"delivery-dates", "drop", "24000311", "--yes"});
  EXPECT_EQ(drop.exitCode, 0) << drop.err;
  EXPECT_NE(drop.out.find("32767 records wait"), std::string::npos) << drop.out;
  EXPECT_EQ(fs::file_size(home() / "AUF" / "AUFTRLT.DAT"), 4u + 32767u * 40u);
}

// A week that does not hold the date is added with a warning on standard error.
TEST_F(Demo, AWeekThatDoesNotHoldTheDateIsAWarning) {
  auto r = run({"delivery-dates", "add", "24000311", "2024", "0612", "27"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: week 202427 does not hold 20240612, which lies in week 202424"), std::string::npos)
      << r.err;
  auto ok = run({"delivery-dates", "add", "24000311", "2024", "1230", "1"});  // 30 December 2024 is in week 2025-01
  EXPECT_NE(ok.err.find("lies in week 202501"), std::string::npos) << ok.err;
  auto fine = run({"delivery-dates", "add", "24000311", "2024", "0229", "9"});
  EXPECT_EQ(fine.exitCode, 0);
  EXPECT_TRUE(fine.err.empty()) << fine.err;
}

// Every command that prints a result takes --json, including those that had none.
TEST_F(Demo, CommandsThatPrintAResultTakeJson) {
  const std::vector<std::vector<std::string>> cases = {
      {"capture", "24000311", "02", "--json"},
      {"delete", "24000311", "02", "--json"},
      {"init", (dir_ / "other").string(), "--json"},
      {"doc", "import", (dir_ / "nr.json").string(), "--json"},
      {"userdata", "write", "24000311", "H", "--json"},
      {"kapa", "planner", "--json"},
      {"kapa", "setting", "--json"},
      {"delivery-dates", "add", "24000311", "2024", "0612", "24", "--json"},
      {"book", "--json"},
      {"book", "--json"},  // no delivery-date file left
  };
  write("nr.json", orderJson("40", "Json GmbH"));
  for (const auto& args : cases) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_TRUE(nlohmann::json::accept(r.out)) << args[0] << ": " << r.out;
  }
  // - is standard input for the files a command reads.
  auto doc = run({"doc", "import", "-"}, orderJson("41", "Stdin GmbH"));
  EXPECT_EQ(doc.exitCode, 0) << doc.err;
  std::ifstream outline(fs::path(Q6AFT_DEMO_DIR) / "rundbogen.json");
  std::stringstream text;
  text << outline.rdbuf();
  auto area = run({"area", "-", "--json"}, text.str());
  EXPECT_EQ(area.exitCode, 0) << area.err;
  auto dun = run({"dunning", "-", "--json"}, "R2400051,M,0,20240601,1. Mahnung\n");
  EXPECT_EQ(dun.exitCode, 0) << dun.err;
  EXPECT_EQ(nlohmann::json::parse(dun.out)["dunned"], 1) << dun.out;
}

// help CMD is CMD --help; both tools say the same version; rmutil's parser
// errors are one line.
TEST_F(Cli, HelpVersionAndParserErrors) {
  auto help = q6({"help", "delivery-dates", "add"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, q6({"delivery-dates", "add", "--help"}).out);
  const std::string rmutil = std::string(std::getenv("Q6_TEST_BIN_DIR") ? std::getenv("Q6_TEST_BIN_DIR") : ".") +
                             "/tools/rmutil/rmutil";
  auto rv = runTool({rmutil, "--version"}, dir_.string());
  EXPECT_EQ(rv.exitCode, 0);
  auto qv = q6({"--version"});
  EXPECT_EQ(rv.out.substr(rv.out.find(' ')), qv.out.substr(qv.out.find(' ')));
  for (std::vector<std::string> args : {std::vector<std::string>{rmutil, "nosuch"}, {rmutil, "stat"}, {rmutil, "dump", "f", "--key", "x"}}) {
    auto r = runTool(args, dir_.string());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("rmutil: ", 0), 0u) << r.err;
  }
}

// A document import onto a disk that fills up names the full disk and
// leaves no part of the document behind.
TEST_F(Cli, AnImportOntoAFullDiskSaysSoAndLeavesNothing) {
  fs::create_directory(dir_ / "small");
  write("big.json", orderJson("50", "Voll GmbH"));
  auto r = inOwnMounts(dir_ / "small", "mount -t tmpfs -o size=2m tmpfs \"$0\"",
                       "\"$Q\" init \"$0/inst\" >/dev/null || exit 98; cat /dev/zero > \"$0/fill\" 2>/dev/null; "
                       "\"$Q\" --home \"$0/inst\" doc import \"$0/../big.json\"; rc=$?; "
                       "ls -A \"$0/inst/AUF\" >&2; exit $rc");
  if (r.exitCode == 99) GTEST_SKIP() << "no mount namespace for a small disk here";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(count(r.err, "is full"), 1u) << r.err;
  EXPECT_EQ(lines(r.err), 1u) << r.err;  // the message, and AUF/ holds nothing
}

}  // namespace

namespace {

using namespace cli_fixture;

// --yes on a lock held elsewhere retries 25 times: the question shows once,
// not once a retry (no terminal here, so no counting line either).
TEST_F(Installed, ALongLockWaitUnderYesIsOneLine) {
  captureOrder("7", "Becker");
  HeldOrder held(dir_ / "inst", "7");
  ASSERT_EQ(held.status(), 0);
  auto r = run({"--yes", "capture", "7", "02"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(count(r.err, "gesperrt"), 1u) << r.err;
  EXPECT_EQ(count(r.err, "still asked after 25 retries: answering no"), 1u) << r.err;
  EXPECT_LE(lines(r.err), 5u) << r.err;  // question, its holder, yes, giving up, the failure
}

}  // namespace
