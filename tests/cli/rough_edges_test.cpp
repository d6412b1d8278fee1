// What a new user runs into: refused input says why in one line, the
// installation's state (read-only, disk full, files missing) is named, and
// the help and the counts tell the truth.
#include "cli_fixture.h"

#include <Pevra/Pevra.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>

#include <unistd.h>

#include <array>

namespace {

using namespace cli_fixture;

TEST_F(Cli, RoundRefusesWhatItCannotShow) {
  struct {
    const char* value;
    const char* places;
    const char* says;
  } cases[] = {
      {"7", "-1", "between 0 and 15"},
      {"1.5", "30", "between 0 and 15"},
      {"1e15", "2", "more than 15 digits"},
      {"123456789", "8", "more than 15 digits"},
      {"1e308", "20", "beyond single precision"},
      {"-1e39", "0", "beyond single precision"},
      {"1e-50", "2", "below single precision"},
  };
  for (const auto& c : cases) {
    auto r = q6({"round", c.value, c.places});
    EXPECT_EQ(r.exitCode, 2) << c.value << " " << c.places << ": " << r.out;
    EXPECT_TRUE(r.out.empty()) << c.value << " " << c.places << ": " << r.out;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.value << " " << c.places << ": " << r.err;
  }
  // The edges of what works still work.
  EXPECT_EQ(q6({"round", "0.000001234", "15"}).out, "1.234E-06\n");
  EXPECT_EQ(q6({"round", "99999.5", "9"}).out, "99999.5\n");
}

TEST_F(Cli, VersionIsShown) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--version"}, {"list", "--version"}}) {
    auto r = q6(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("q6aft ", 0), 0u) << r.out;
    EXPECT_EQ(lines(r.out), 1u) << r.out;
  }
}

// The examples in the help of capture and delete name documents the demo
// installation has.
TEST_F(Cli, CaptureAndDeleteExamplesNameDemoDocuments) {
  for (std::string cmd : {"capture", "delete"}) {
    auto r = q6({cmd, "--help"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string example = "q6aft " + cmd + " ";
    size_t at = r.out.find(example, r.out.find("Example:"));
    ASSERT_NE(at, std::string::npos) << r.out;
    std::istringstream words(r.out.substr(at + example.size()));
    std::string nr, kind;
    words >> nr >> kind;
    EXPECT_EQ(kind, "02") << cmd;
    EXPECT_TRUE(fs::exists(fs::path(Q6AFT_DEMO_DIR) / "documents" / (nr + ".json"))) << cmd << " names " << nr;
  }
}

// An answers file that cannot be read is a failed command (exit 1), as the
// exit codes in docs/cli.md say for an unreadable file.
TEST_F(Installed, UnreadableAnswersFileIsExitOne) {
  auto r = run({"capture", "1", "02", "--answers", (dir_ / "no-such-answers").string()});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(lines(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find("cannot read the answers file"), std::string::npos) << r.err;
}

// Another workstation holds entry 7 when the capture comes to it and removes
// it while the capture asks whether to try again: the capture then writes a
// new entry, and that is what the summary counts, not what a look before the
// capture saw.
TEST_F(Installed, CaptureAllCountsWhatTheCaptureWrote) {
  captureOrder("7", "Becker");
  HeldOrder held(dir_ / "inst", "7");
  ASSERT_EQ(held.status(), 0);
  short deleted = -1;
  auto r = runTool({toolPath(), "--yes", "capture", "--all", "02"}, dir_.string(), {"Q6AFT_HOME=", home_}, "",
                   "gesperrt", [&] {
                     deleted = held.remove();
                     held.release();
                   });
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("1 new, 0 updated, 0 failed"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(listJson("02").size(), 1u);

  auto again = run({"capture", "--all", "02", "--json"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  auto j = nlohmann::json::parse(again.out);
  EXPECT_EQ(j["new"], 0);
  EXPECT_EQ(j["updated"], 1);
}

// q6aft on `folder` mounted read-only.
ToolResult readOnlyRun(const fs::path& folder, const std::vector<std::string>& args) {
  std::string script = "exec \"$Q\" --home \"$0\"";
  for (const auto& a : args) script += " '" + a + "'";
  return inOwnMounts(folder, "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\"", script);
}

// A read-only installation (a medium or a mount) can be read; what would
// write says that the installation is read-only, and so does a read that
// cannot work there.
TEST_F(Installed, ReadOnlyInstallationIsReadAndSaysSoWhereItCannotBe) {
  captureOrder("1", "Becker");
  auto probe = readOnlyRun(dir_ / "inst", {"--version"});
  if (probe.exitCode != 0) GTEST_SKIP() << "no read-only mount possible here: " << probe.err;

  auto list = readOnlyRun(dir_ / "inst", {"list", "02", "--json"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(nlohmann::json::parse(list.out)["entries"].size(), 1u);
  auto show = readOnlyRun(dir_ / "inst", {"doc", "show", "1"});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find("Becker"), std::string::npos) << show.out;
  EXPECT_EQ(readOnlyRun(dir_ / "inst", {"format", "12.5"}).out, "12.50\n");
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"capture", "1", "02"}, {"capture", "--all", "02"}, {"delete", "1", "02"}}) {
    auto r = readOnlyRun(dir_ / "inst", args);
    EXPECT_EQ(r.exitCode, 1) << args[1];
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("the installation is read-only"), std::string::npos) << args[1] << ": " << r.err;
  }

  // Copied as plain files (a closed record-manager file keeps nothing beside
  // it), the order management reads on a read-only medium as well.
  fs::copy(dir_ / "inst", dir_ / "bare", fs::copy_options::recursive);
  auto bare = readOnlyRun(dir_ / "bare", {"list", "02", "--json"});
  ASSERT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_EQ(nlohmann::json::parse(bare.out)["entries"].size(), 1u);
}

// A full disk is said once, in plain words, wherever it stops a command.
TEST_F(Cli, FullDiskIsSaidOnce) {
  fs::create_directory(dir_ / "small");
  // Too small for host.json; room for the installation but not for all the
  // demo documents.
  for (const char* size : {"8k", "200k"}) {
    auto r = inOwnMounts(dir_ / "small", std::string("mount -t tmpfs -o size=") + size + " tmpfs \"$0\"",
                         "exec \"$Q\" init \"$0/inst\" --demo");
    if (r.exitCode == 99) GTEST_SKIP() << "no mount namespace for a small disk here";
    EXPECT_EQ(r.exitCode, 1) << size << ": " << r.out << r.err;
    EXPECT_EQ(lines(r.err), 1u) << size << ": " << r.err;
    EXPECT_EQ(count(r.err, "the disk is full"), 1u) << size << ": " << r.err;
    EXPECT_EQ(count(r.err, "cannot write"), 1u) << size << ": " << r.err;
  }
  // An installation whose disk fills up before the capture.
  auto r = inOwnMounts(dir_ / "small", "mount -t tmpfs -o size=2m tmpfs \"$0\"",
                       "\"$Q\" init \"$0/inst\" --demo >/dev/null || exit 98; "
                       "cat /dev/zero > \"$0/fill\" 2>/dev/null; exec \"$Q\" --home \"$0/inst\" capture --all 02");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(count(r.err, "disk holding"), 1u) << r.err;
}

// The collating sequence order-management files are made with is missing:
// the report names the file, and no empty source and line.
TEST_F(Installed, MissingCollatingSequenceIsNamed) {
  write("o.json", orderJson("5", "Becker"));
  ASSERT_EQ(run({"doc", "import", (dir_ / "o.json").string()}).exitCode, 0);
  fs::path alt = dir_ / "inst" / "SYSTEM" / "DEUTSCH.ALT";
  ASSERT_TRUE(fs::remove(alt));
  auto r = run({"capture", "5", "02"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(lines(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find("runtime error 53 (File not found: " + alt.string() + ")"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(" line 0"), std::string::npos) << r.err;
}

// The area is the module's figure in every case; what it takes otherwise than
// a user means is said plainly: no edge codes (the sides merge away), the
// wrong way round, crossing itself, not closed.
TEST_F(Cli, AreaSaysWhenTheOutlineIsNotWhatItLooksLike) {
  auto rect = [](const std::vector<std::array<double, 4>>& edges, bool codes) {
    nlohmann::json el = nlohmann::json::array();
    int k = 1;
    for (const auto& e : edges) {
      nlohmann::json j = {{"art", "l"}, {"x1", e[0]}, {"y1", e[1]}, {"x2", e[2]}, {"y2", e[3]}};
      if (codes) j["kantencode"] = std::to_string(k++);
      el.push_back(j);
    }
    return nlohmann::json{{"elements", el}}.dump();
  };
  std::vector<std::array<double, 4>> clockwise = {{0, 500, 1000, 500}, {1000, 500, 1000, 0}, {1000, 0, 0, 0}, {0, 0, 0, 500}};
  std::vector<std::array<double, 4>> anti = {{0, 0, 1000, 0}, {1000, 0, 1000, 500}, {1000, 500, 0, 500}, {0, 500, 0, 0}};
  std::vector<std::array<double, 4>> bow = {{0, 500, 1000, 0}, {1000, 0, 1000, 500}, {1000, 500, 0, 0}, {0, 0, 0, 500}};
  struct {
    const char* name;
    std::string outline;
    double area;
    const char* says;  // "" for no warning
  } cases[] = {
      {"coded", rect(clockwise, true), 500000, ""},
      {"uncoded", rect(clockwise, false), 0, "no \"kantencode\""},
      {"anticlockwise", rect(anti, true), 0, "runs counter-clockwise"},
      {"bow tie", rect(bow, true), 250000, "may cross itself"},
      {"open", rect({clockwise.begin(), clockwise.end() - 1}, true), 250000, "not closed"},
  };
  for (const auto& c : cases) {
    write("o.json", c.outline);
    auto r = q6({"area", "o.json"});
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find(std::to_string(static_cast<long>(c.area)) + ".00"), std::string::npos) << c.name << ": " << r.out;
    if (*c.says) {
      EXPECT_EQ(lines(r.err), 1u) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(std::string("warning: ")), std::string::npos) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    } else {
      EXPECT_TRUE(r.err.empty()) << c.name << ": " << r.err;
    }
    auto j = nlohmann::json::parse(q6({"area", "o.json", "--json"}).out);
    EXPECT_EQ(j["warnings"].size(), *c.says ? 1u : 0u) << c.name;
  }
  // The demo outlines are as meant.
  for (const char* demo : {"rundbogen.json", "korbbogen.json"}) {
    auto r = q6({"area", (fs::path(Q6AFT_DEMO_DIR) / demo).string()});
    EXPECT_EQ(r.exitCode, 0) << demo;
    EXPECT_TRUE(r.err.empty()) << demo << ": " << r.err;
  }
}

}  // namespace
