// q6aft adopt --from as a user runs it: the real binary on a demo
// installation, a file of adoptions, then the same file again.
#include "run_tool.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

class AdoptFrom : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "q6adoptfrom-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    auto r = run({"init", (dir_ / "inst").string(), "--demo"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A run of `lines` killed before each of its file operations, then run
  // again: `documents` and every entry end as after an undisturbed run.
  void killedAtEveryWriteThenRunAgain(const std::string& lines, const std::vector<std::string>& options,
                                      const std::set<std::string>& documents);

  ToolResult run(std::vector<std::string> args, const std::string& home = "inst", std::vector<std::string> env = {},
                 const std::string& input = "") {
    const char* bin = std::getenv("Q6_TEST_BIN_DIR");
    args.insert(args.begin(), std::string(bin ? bin : ".") + "/tools/q6aft/q6aft");
    env.push_back("Q6AFT_HOME=" + (dir_ / home).string());
    return runTool(args, dir_.string(), env, input);
  }
  std::string file(const std::string& text) {
    std::ofstream(dir_ / "a.txt", std::ios::binary) << text;
    return (dir_ / "a.txt").string();
  }
  // Every record of the order management and of the documents, byte for
  // byte as rmutil saves them, and what document builds left behind: what
  // two runs must agree on.
  // `only`: the documents to look at (all when empty).
  std::map<std::string, std::string> state(const std::string& home = "inst", const std::set<std::string>& only = {}) {
    std::map<std::string, std::string> out;
    const char* bin = std::getenv("Q6_TEST_BIN_DIR");
    const std::string rmutil = std::string(bin ? bin : ".") + "/tools/rmutil/rmutil";
    for (const char* folder : {"AUFVW", "AUF"})
      for (const auto& f : fs::directory_iterator(dir_ / home / folder)) {
        std::string name = f.path().filename().string(), ext = f.path().extension().string();
        if (name[0] == '.' && std::string(folder) == "AUF") out["leftover " + name] = "";
        if (name[0] == '.' || !(ext == ".DTA" || ext == ".ANG" || ext == ".AUF" || ext == ".REC")) continue;
        if (ext != ".DTA" && !only.empty() && !only.count(f.path().stem().string())) continue;
        fs::path saved = dir_ / "saved.jsonl";
        auto r = runTool({rmutil, "save", f.path().string(), saved.string()}, dir_.string());
        EXPECT_EQ(r.exitCode, 0) << f.path() << r.err;
        std::ifstream in(saved, std::ios::binary);
        out[std::string(folder) + "/" + name] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    return out;
  }
  // The names whose records differ: a failure stays readable.
  static std::vector<std::string> differences(const std::map<std::string, std::string>& a,
                                              const std::map<std::string, std::string>& b) {
    std::vector<std::string> out;
    for (const auto& [k, v] : a)
      if (!b.count(k) || b.at(k) != v) out.push_back(k);
    for (const auto& [k, v] : b)
      if (!a.count(k)) out.push_back(k);
    return out;
  }
  // An entry as list shows it; null when there is none.
  nlohmann::json entry(const std::string& kind, const std::string& nr, const std::string& home = "inst") {
    auto r = run({"list", kind, "--json"}, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto list = nlohmann::json::parse(r.out);
    for (const auto& e : list["entries"])
      if (e["belegnr"] == nr) return e;
    return nullptr;
  }

  fs::path dir_;
};

// One file with each outcome: adopted (also a line that needs the one
// before it), skipped as done, refused by the guards, failed at run time.
TEST_F(AdoptFrom, EachLineIsAdoptedSkippedRefusedOrFailedAndTheRunGoesOn) {
  std::string f = file(
      "# quotation to order to invoice\n"
      "24000316 A2400017 02 01\n"
      "\n"
      "R2400059,24000316,05,02\n"
      "24000316 A2400017 02 01\n"
      "24000318\tA2400017 02 01\n"
      "24000319 A2400099 02 01\n");
  auto r = run({"adopt", "--from", f, "--mark", "--status", "2"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("line 5: 24000316 was already made from A2400017: skipped"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("adopted 2 of 5 lines: 1 skipped (already adopted), 1 refused, 1 failed"), std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("a.txt:6: quotation A2400017 was already adopted into order 24000316"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("a.txt:7: no quotation A2400099: neither an entry in 01 nor a document"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 lines were not adopted"), std::string::npos) << r.err;

  EXPECT_EQ(entry("01", "A2400017")["belegstatus"], "41");
  EXPECT_EQ(entry("02", "24000316")["belegstatus"], "71");  // marked by the invoice of line 4
  EXPECT_EQ(entry("05", "R2400059")["belegstatus"], "2");
  EXPECT_TRUE(entry("02", "24000318").is_null());
  EXPECT_FALSE(fs::exists(dir_ / "inst" / "AUF" / "24000318.AUF"));
  auto after = state();

  // Again, as after an interruption: nothing done twice, the refusals stay.
  // --force lets the refused line through but never repeats a done one.
  auto again = run({"adopt", "--from", f, "--mark", "--json"});
  EXPECT_EQ(again.exitCode, 1) << again.err;
  auto j = nlohmann::json::parse(again.out);
  EXPECT_EQ(j["adopted"], 0);
  EXPECT_EQ(j["skipped"], 3);
  std::vector<std::string> results;
  for (const auto& l : j["results"]) results.push_back(l["result"]);
  EXPECT_EQ(results, (std::vector<std::string>{"skipped", "skipped", "skipped", "refused", "failed"}));
  EXPECT_EQ(j["results"][4]["line"], 7);
  EXPECT_EQ(differences(state(), after), std::vector<std::string>{});

  auto forced = run({"adopt", "--from", f, "--mark", "--force", "--json"});
  auto k = nlohmann::json::parse(forced.out);
  EXPECT_EQ(k["adopted"], 1);
  EXPECT_EQ(k["skipped"], 3);
  EXPECT_EQ(entry("02", "24000318")["belegstatus"], "1");
  EXPECT_EQ(entry("05", "R2400059")["belegstatus"], "2");  // not reset by a repeat
}

TEST_F(AdoptFrom, ABadLineIsRefusedBeforeAnythingIsAdopted) {
  const struct Case {
    std::string text, says;
  } cases[] = {
      {"24000316 A2400017 02 01\n24000317 A2400018 02\n", "a.txt:2: 3 fields: give TARGET SOURCE TARGETKIND SOURCEKIND"},
      {"24000316 A2400017 02 01 x\n", "a.txt:1: 5 fields"},
      {"24000316 A2400017 07 01\n", "a.txt:1: unknown document kind '07'"},
      {"# first\n24000316 ../x 02 01\n", "a.txt:2: "},
      {"240003160 A2400017 02 01\n", "a.txt:1: "},
      {"# nothing\n\n", "names no adoption"},
      {"\"24000316 A2400017 02 01\n", "a.txt:1: a quote is not closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = run({"adopt", "--from", file(c.text), "--mark"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  auto options = run({"adopt", "--from", file("24000316 A2400017 02 01\n"), "--mode", "4"});
  EXPECT_EQ(options.exitCode, 2);
  EXPECT_NE(options.err.find("unknown mode '4'"), std::string::npos) << options.err;
  auto both = run({"adopt", "24000316", "--from", "-"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("not both"), std::string::npos) << both.err;
  auto missing = run({"adopt", "--from", (dir_ / "nosuch").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir_ / "inst" / "AUFVW" / "AUFTVE02.DTA"));
  EXPECT_FALSE(fs::exists(dir_ / "inst" / "AUF" / "24000316.AUF"));

  auto stdinRun = run({"adopt", "--from", "-"}, "inst", {}, "24000316 A2400017 02 01\n");
  EXPECT_EQ(stdinRun.exitCode, 0) << stdinRun.err;
  EXPECT_NE(stdinRun.out.find("adopted 1 of 1 line: 0 skipped"), std::string::npos) << stdinRun.out;
}

// A run killed before any write, sync, rename, delete or truncation of any
// file of the installation, then run again: entries and documents end as
// after an undisturbed run, no line adopted twice, no half document left.
void AdoptFrom::killedAtEveryWriteThenRunAgain(const std::string& lines, const std::vector<std::string>& options,
                                              const std::set<std::string>& documents) {
  // The sources are entered beforehand: a capture killed halfway is the
  // capture's own case, not the adoption's.
  for (const char* kind : {"01", "02"}) ASSERT_EQ(run({"capture", "--all", kind}).exitCode, 0);
  std::string f = file(lines);
  std::vector<std::string> args{"adopt", "--from", f};
  args.insert(args.end(), options.begin(), options.end());
  auto fresh = [&](const fs::path& to) {
    fs::remove_all(to);
    fs::copy(dir_ / "inst", to, fs::copy_options::recursive);
  };
  // Every operation is still seen and counted, syncs among them; past the
  // shim they cost nothing: a killed process loses nothing to a missing sync.
  const std::string eatmydata = "/usr/lib/x86_64-linux-gnu/libeatmydata.so";
  const std::string withoutSyncs = fs::exists(eatmydata) ? " " + eatmydata : "";
  auto shim = [&](const fs::path& home, long killAt) {
    return std::vector<std::string>{"LD_PRELOAD=" FILEOPS_SHIM + withoutSyncs, "Q6_FILEOPS_MATCH=" + home.string() + "/",
                                    "Q6_FILEOPS_KINDS=write,fsync,rename,unlink,truncate",
                                    "Q6_FILEOPS_LOG=" + (dir_ / (home.filename().string() + ".log")).string(),
                                    "Q6_FILEOPS_KILL_AT=" + std::to_string(killAt),
                                    "ASAN_OPTIONS=verify_asan_link_order=0"};
  };
  fs::path whole = dir_ / "whole";
  fresh(whole);
  auto undisturbed = run(args, "whole", shim(whole, 0));
  ASSERT_EQ(undisturbed.exitCode, 0) << undisturbed.err;
  const auto expected = state("whole", documents);
  if (std::find(options.begin(), options.end(), "--status") != options.end()) {
    ASSERT_EQ(entry("05", "R2400051", "whole")["belegstatus"], "2");
  }
  long operations = 0;
  std::ifstream log(dir_ / "whole.log");
  for (std::string line; std::getline(log, line);) ++operations;
  ASSERT_GT(operations, 6);

  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("killed before write " + std::to_string(n) + " of " + std::to_string(operations));
    fs::path home = dir_ / "run";
    fresh(home);
    fs::remove(dir_ / "run.log");
    // Durable points come by the clock: a run may take fewer operations
    // than the undisturbed one and end before the point.
    auto killed = run(args, "run", shim(home, n));
    ASSERT_TRUE(killed.exitCode == 128 + SIGKILL || killed.exitCode == 0) << killed.out << killed.err;
    auto rerun = run(args, "run", {"LD_PRELOAD=" + withoutSyncs, "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    // a killed build's leftover is cleared by the rerun
    EXPECT_EQ(differences(state("run", documents), expected), std::vector<std::string>{});
  }
}

TEST_F(AdoptFrom, KilledAtEveryWriteThenRunAgain) {
  // One target document is made from its source, one is there already; the
  // targets are the only documents an adoption writes.
  killedAtEveryWriteThenRunAgain("24000316 A2400017 02 01\nR2400051 24000311 05 02\n", {"--mark", "--status", "2"},
                                 {"24000316", "R2400051"});
}

// In mode 2 an order counts its invoices: a line killed between the order's
// write and the invoice's is put back before it is adopted again.
TEST_F(AdoptFrom, KilledAtEveryWriteInModeTwoCountsEachInvoiceOnce) {
  killedAtEveryWriteThenRunAgain("R2400051 24000311 05 02\n", {"--mark", "--mode", "2"}, {"R2400051"});
}

}  // namespace
