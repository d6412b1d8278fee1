// q6aft dunning and q6aft textfile as a user runs them: the real binary on
// the demo installation, with its two invoices captured.
#include "aufvwbtr_workstation.h"
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Q6_TEST_BIN_DIR names the folder that contains tools/q6aft; when it is unset, the path starts at
// the current folder.
std::string toolPath() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/tools/q6aft/q6aft";
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Each test gets a fresh demo installation under its own temporary folder. Capturing the invoices
// is left to the tests, since one of them needs an installation that has no invoices file yet.
class DunningCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "q6dun-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    auto init = run({"init", (dir_ / "inst").string(), "--demo"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // home picks the installation below dir_ through Q6AFT_HOME, which lets a test run the same
  // command on copies of "inst".
  ToolResult run(std::vector<std::string> args, const std::string& home = "inst", std::vector<std::string> env = {}) {
    args.insert(args.begin(), toolPath());
    env.push_back("Q6AFT_HOME=" + (dir_ / home).string());
    return runTool(args, dir_.string(), env);
  }
  void captureInvoices() {
    auto r = run({"capture", "--all", "05"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::string file(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends as the test wrote them. The temporary stream is closed at
    // the end of this statement, so the tool finds the whole file.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  // The invoice entries by number, as list shows them.
  std::map<std::string, nlohmann::json> invoices(const std::string& home = "inst") {
    auto r = run({"list", "05", "--json"}, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, nlohmann::json> out;
    // The parsed document needs a name: list["entries"] refers into it, and a temporary would be
    // gone before the loop below reads it.
    const auto list = nlohmann::json::parse(r.out);
    for (const auto& e : list["entries"]) out[e["belegnr"].get<std::string>()] = e;
    return out;
  }
  fs::path invoicesFile() { return dir_ / "inst" / "AUFVW" / "AUFTVE05.DTA"; }

  fs::path dir_;
};

TEST_F(DunningCli, ARunWritesMarksAndTextsAndCountsMissingInvoices) {
  captureInvoices();
  // The heading, the # line and the blank line are not counted, which leaves three invoices. The
  // quotes keep the semicolon inside text15 from starting a sixth field.
  std::string csv = file("m.csv",
                         "invoice;mark1;mark2;text8;text15\r\n"
                         "# first reminders\r\n"
                         "R2400051;M;0;20240601;\"1. Mahnung; Kto\"\r\n"
                         "R2400099;M;0\r\n"
                         "\r\n"
                         "R2400052;X;2;20240615;2. Mahnung\r\n");
  auto r = run({"dunning", csv});
  // One missing invoice is enough for exit code 1, although the other two are written.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("dunned 2 of 3 invoices: 1 missing, 0 locked, 0 failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("missing (no entry in the order management): R2400099"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("1 invoice was not dunned"), std::string::npos) << r.err;

  auto e = invoices();
  ASSERT_EQ(e.size(), 2u);  // no entry made for the missing one
  EXPECT_EQ(e["R2400051"]["mahnzeichen1"], "M");
  EXPECT_EQ(e["R2400051"]["mahnzeichen2"], "0");
  EXPECT_EQ(e["R2400051"]["mahntext8"], "20240601");
  EXPECT_EQ(e["R2400051"]["mahntext15"], "1. Mahnung; Kto");
  EXPECT_EQ(e["R2400052"]["mahnzeichen2"], "2");
  EXPECT_EQ(e["R2400052"]["mahntext8"], "");  // a mark 2 of 2 leaves text8
  EXPECT_EQ(e["R2400052"]["mahntext15"], "2. Mahnung");
  // A field that dunning does not write keeps its captured value.
  EXPECT_EQ(e["R2400052"]["adrzeile3"], "Ohlsen, Björn");

  // Commas separate the fields here and there is no heading; both forms are accepted. With every
  // invoice found, the exit code is 0.
  auto json = run({"dunning", file("ok.csv", "R2400052,Y,1\n"), "--json"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["invoices"], 1);
  EXPECT_EQ(j["dunned"], 1);
  EXPECT_TRUE(j["missing"].empty() && j["locked"].empty() && j["failed"].empty());
  EXPECT_EQ(invoices()["R2400052"]["mahntext15"], "");  // a column left out is blank
}

// A run killed before any write, sync, rename, delete or truncation of any
// file of the installation, then run again: the entries end as after an
// undisturbed run, none left out, none written with anything but its line.
TEST_F(DunningCli, KilledAtEveryWriteThenRunAgain) {
  captureInvoices();
  std::string csv = file("m.csv", "R2400051,M,0,20240601,1. Mahnung\nR2400099,M,0\nR2400052,X,2,20240615,2. Mahnung\n");
  fs::path whole = dir_ / "whole";
  auto fresh = [&](const fs::path& to) {
    // Removed first, so that nothing a killed run left behind reaches the next copy.
    fs::remove_all(to);
    fs::copy(dir_ / "inst", to, fs::copy_options::recursive);
  };
  auto shim = [&](const fs::path& home, long killAt) {
    // The preloaded library counts and logs the listed operations on paths under home, and kills
    // the process at number killAt; 0 only logs. The log lies beside home, as "run.log" next to
    // "run/", so writing it is not counted itself.
    return std::vector<std::string>{"LD_PRELOAD=" FILEOPS_SHIM, "Q6_FILEOPS_MATCH=" + home.string() + "/",
                                    "Q6_FILEOPS_KINDS=write,fsync,rename,unlink,truncate",
                                    "Q6_FILEOPS_LOG=" + (dir_ / (home.filename().string() + ".log")).string(),
                                    "Q6_FILEOPS_KILL_AT=" + std::to_string(killAt),
                                    "ASAN_OPTIONS=verify_asan_link_order=0"};
  };
  fresh(whole);
  // The undisturbed run supplies both the expected entries and, through its log, the number of
  // points at which to kill.
  ASSERT_EQ(run({"dunning", csv}, "whole", shim(whole, 0)).exitCode, 1);  // R2400099 is missing
  const auto expected = invoices("whole");
  // Makes sure that the reference run really wrote its texts; otherwise runs that did nothing
  // would compare as equal.
  ASSERT_EQ(expected.at("R2400051")["mahntext15"], "1. Mahnung");
  long operations = 0;
  std::ifstream log(dir_ / "whole.log");
  for (std::string line; std::getline(log, line);) ++operations;
  // The log has one line per operation. Without this check an empty log would let the loop below
  // pass without a single kill.
  ASSERT_GT(operations, 2);

  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("killed before write " + std::to_string(n) + " of " + std::to_string(operations));
    fs::path home = dir_ / "run";
    fresh(home);
    fs::remove(dir_ / "run.log");
    auto killed = run({"dunning", csv}, "run", shim(home, n));
    // 128 plus the signal number, 137 for SIGKILL. It proves that operation n was reached, so a
    // run with fewer operations than the reference fails here instead of passing as a normal end.
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.out << killed.err;
    // Run again without the library. The code is still 1, because R2400099 has no entry in this
    // copy either.
    EXPECT_EQ(run({"dunning", csv}, "run").exitCode, 1);
    // Compares every field that list shows, not just the dunning fields, so damage elsewhere in an
    // entry shows up too.
    EXPECT_EQ(invoices("run"), expected);
  }
}

// Another workstation holds one invoice: it is counted as locked after the
// question was answered no, and the others are dunned all the same.
TEST_F(DunningCli, AnInvoiceHeldElsewhereIsCountedAsLocked) {
  captureInvoices();
  OtherWorkstation other(invoicesFile().string());
  ASSERT_EQ(other.openStatus(), 0);
  ASSERT_EQ(other.lock(u"R2400052"), 0);

  // The locked invoice comes first, so the text "frei" in the second one shows that the run went
  // on after it.
  std::string csv = file("m.csv", "R2400052,M,1,,gesperrt?\nR2400051,M,1,,frei\n");
  // --no answers the question about the lock, so the run does not wait for a user.
  auto held = run({"--no", "dunning", csv});
  EXPECT_EQ(held.exitCode, 1);
  EXPECT_NE(held.out.find("dunned 1 of 2 invoices: 0 missing, 1 locked, 0 failed"), std::string::npos) << held.out;
  EXPECT_NE(held.out.find("locked (held by another workstation): R2400052"), std::string::npos) << held.out;
  // The message appears once: after the answer no, the invoice is not tried again.
  EXPECT_EQ(count(held.err, "zur Zeit gesperrt"), 1u) << held.err;

  ASSERT_EQ(other.unlock(), 0);
  auto e = invoices();
  EXPECT_EQ(e["R2400051"]["mahntext15"], "frei");
  EXPECT_EQ(e["R2400052"]["mahntext15"], "");

  // Neither --no nor an answer is needed now that the lock is gone. The same file is simply run
  // again, and the invoice dunned before is written once more.
  auto free = run({"dunning", csv});
  EXPECT_EQ(free.exitCode, 0) << free.err;
  EXPECT_EQ(invoices()["R2400052"]["mahntext15"], "gesperrt?");
}

TEST_F(DunningCli, BadLinesAreRefusedBeforeAnyInvoiceIsWritten) {
  captureInvoices();
  auto before = invoices();
  const struct Case {
    std::string text;
    int exitCode;
    std::string says;
  } cases[] = {
      {"R2400051,M,0,x,ok\nR24000511,M,0\n", 2, "m.csv:2: invoice 'R24000511' has 9 characters: at most 8"},
      {"R2400051,M,0,x,ein viel zu langer Text\n", 2, "m.csv:1: text15 'ein viel zu langer Text' has 23 characters"},
      {"R2400051,MM\n", 2, "m.csv:1: mark1 'MM' has 2 characters: at most 1"},
      {"R2400051,M,0,x,y,z\n", 2, "m.csv:1: 6 fields: at most 5"},
      {"R2400051,M,0,\"offen\n", 2, "m.csv:1: a quote is not closed"},
      {"R24/0051,M\n", 2, "not allowed in a file name"},
      {"invoice,mark1\n# nothing\n", 2, "names no invoice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = run({"dunning", file("m.csv", c.text)});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Exactly one line of error output: the tool reports the first bad line and stops.
    EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  auto missing = run({"dunning", (dir_ / "nosuch.csv").string()});
  // A file that cannot be read gives 1, unlike the 2 for bad content.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  // Compared once after all the cases, so a write by any one of them would show.
  EXPECT_EQ(invoices(), before);
}

// The invoices are deliberately not captured here, so the invoices file does not exist yet.
TEST_F(DunningCli, WithoutAUsableInvoicesFileNothingIsWritten) {
  std::string csv = file("m.csv", "R2400051,M,0\nR2400052,M,0\n");
  auto r = run({"dunning", csv});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no invoices in the order management"), std::string::npos) << r.err;
  // The refused run must not leave a new invoices file behind.
  EXPECT_FALSE(fs::exists(invoicesFile()));

  // A file that the first call cannot open: the module's status line, then
  // the run stops instead of trying every invoice.
  std::ofstream(invoicesFile(), std::ios::binary) << std::string(4096, 'x');
  auto broken = run({"dunning", csv});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("Status:"), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("cannot open the invoices file"), std::string::npos) << broken.err;
  // No summary is printed, since the run ended before any invoice was counted.
  EXPECT_TRUE(broken.out.empty()) << broken.out;
  EXPECT_EQ(fs::file_size(invoicesFile()), 4096u);
}

TEST_F(DunningCli, TextFileIsCreatedOnceAndChecked) {
  fs::path text = dir_ / "inst" / "AUFVW" / "AUFVWTXT.DTA";
  auto none = run({"textfile", "check"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no order text file"), std::string::npos) << none.err;
  EXPECT_EQ(count(none.err, "\n"), 1u) << none.err;  // a missing file is not the module's message

  auto made = run({"textfile", "create"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(fs::exists(text));
  auto check = run({"textfile", "check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  // The key starts at character 1 and is 10 long, as is the record, so it covers the whole record.
  EXPECT_NE(check.out.find(": 0 records; record length 10, page size 512, key at 1 of 10 characters (flags 288)"),
            std::string::npos)
      << check.out;
  auto json = run({"textfile", "check", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["recordLength"], 10);
  EXPECT_EQ(j["keyLength"], 10);
  EXPECT_EQ(j["fileFlags"], 1);
  EXPECT_TRUE(j["differences"].empty());

  auto again = run({"textfile", "create"});
  EXPECT_EQ(again.exitCode, 1);
  // Without --force an existing text file is not replaced, and the message names the option that
  // does it.
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
  EXPECT_EQ(run({"textfile", "create", "--force"}).exitCode, 0);

  // Something that is not a record-manager file: the module's status line
  // message, then the tool's line.
  std::ofstream(text, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
  auto broken = run({"textfile", "check"});
  EXPECT_EQ(broken.exitCode, 1);
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // two f of "ffnet" would become part of \x9d.
  EXPECT_NE(broken.err.find(" Auftragstext-Datei konnte nicht ge\xe2\x80\x9d" "ffnet werden"), std::string::npos)
      << broken.err;
  EXPECT_NE(broken.err.find("cannot be opened"), std::string::npos) << broken.err;
}

TEST_F(DunningCli, EveryNewCommandHasHelpWithAnExample) {
  for (std::vector<std::string> cmd : std::vector<std::vector<std::string>>{
           {"dunning"}, {"textfile"}, {"textfile", "create"}, {"textfile", "check"}}) {
    // cmd is a copy of the list's element, so --help can be appended to it.
    cmd.push_back("--help");
    auto r = run(cmd);
    EXPECT_EQ(r.exitCode, 0) << cmd[0];
    EXPECT_NE(r.out.find("Example:"), std::string::npos) << r.out;
  }
  EXPECT_NE(run({"--help"}).out.find("dunning"), std::string::npos);
}

}  // namespace
