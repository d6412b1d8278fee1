// Hostile and careless imports: what `q6aft doc import` refuses, says, and
// leaves behind.
#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace cli_fixture;

std::string description(const std::string& nr, const std::string& records) {
  return R"J({"belegnr": ")J" + nr + R"J(", "kind": "02", "records": )J" + records + "}";
}

TEST_F(Installed, HostileImportsAreRefusedInOneLineAndWriteNothing) {
  write("deep.json", description("1", std::string(100000, '[') + std::string(100000, ']')));
  write("offset1.json", description("1", R"J([{"tag": "PD0001", "length": 40, "fields": {"@1073741824:1": "x"}}])J"));
  write("offset2.json", description("1", R"J([{"type": "adresse1", "fields": {"@2147483647:1": "x"}}])J"));
  write("short.json", description("1", R"J([{"type": "adresse1", "fields": {"@985:2": "x"}}])J"));
  write("int16.json", description("1", R"J([{"type": "abschlagbildschirm", "fields": {"endzahl": 70000}}])J"));
  write("fraction.json", description("1", R"J([{"type": "bearbeiter", "fields": {"zahl1": 1.5}}])J"));
  write("length.json", description("1", R"J([{"tag": "PD0001", "length": 1e300}])J"));
  write("tag.json", description("1", R"J([{"tag": "PD00010000000X", "length": 40}])J"));
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {
      {"deep.json", "nested deeper than 16 levels"},
      {"offset1.json", "@1073741824:1 does not fit"},
      {"offset2.json", "@2147483647:1 does not fit"},
      {"short.json", "@985:2 does not fit"},
      {"int16.json", "endzahl takes a whole number from -32768 to 32767, not 70000"},
      {"fraction.json", "zahl1 takes a whole number from -32768 to 32767, not 1.5"},
      {"length.json", "\"length\" must be an even number of bytes"},
      {"tag.json", "longer than 12 characters"},
  };
  for (const auto& c : cases) {
    auto before = snapshot();
    auto r = run({"doc", "import", (dir_ / c.file).string()});
    EXPECT_EQ(r.exitCode, 1) << c.file << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1u) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.file << ": " << r.err;
    EXPECT_EQ(snapshot(), before) << c.file;
  }
}

TEST_F(Installed, DocumentNumbersWithBlanksOrControlCharactersAreRefusedAndEchoedOnOneLine) {
  struct Case {
    std::string nr;
    const char* says;
  } cases[] = {
      {"24 00311", "'24 00311' contains a blank"},
      {" 2400031", "' 2400031' contains a blank"},
      {"2400031 ", "'2400031 ' contains a blank"},
      {"24\x7f" "0031", "'24\\x7f0031' contains a control character"},
      {"24\n0031", "'24\\n0031' contains a control character"},
      {"24\xc2\x85" "0031", "'24\\u00850031' contains a control character"},
  };
  for (const auto& c : cases) {
    write("nr.json", orderJson(c.nr, "Name"));
    auto before = snapshot();
    auto r = run({"doc", "import", (dir_ / "nr.json").string()});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(), before) << r.err;
  }
  auto kind = run({"capture", "1", "0\x1b[2J"});
  EXPECT_EQ(kind.exitCode, 2);
  EXPECT_NE(kind.err.find("'0\\x1b[2J'"), std::string::npos) << kind.err;
}

// A text longer than its field is refused, naming the field and both
// lengths; --truncate cuts it with a warning.
TEST_F(Installed, ATextLongerThanItsFieldIsRefusedOrCutWithAWarning) {
  write("long.json", description("7", R"J([{"type": "adresse1", "fields": {"zeile(3)": ")J" + std::string(5000000, 'M') +
                                           R"J("}}])J"));
  auto before = snapshot();
  auto refused = run({"doc", "import", (dir_ / "long.json").string()});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_EQ(lines(refused.err), 1u) << refused.err;
  EXPECT_NE(refused.err.find("ADRESSE1: zeile(3) has 5000000 characters, its field holds 50"), std::string::npos)
      << refused.err;
  EXPECT_EQ(snapshot(), before);
  auto r = run({"doc", "import", "--truncate", (dir_ / "long.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + (dir_ / "long.json").string() + ": ADRESSE1: zeile(3) cut to 50 of 5000000 characters"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(lines(r.err), 1u) << r.err;
  auto show = run({"doc", "show", "7", "--json"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(nlohmann::json::parse(show.out)["records"][0]["fields"]["zeile(3)"], std::string(50, 'M'));
}

// What imports killed before they finished left: a scratch folder and a
// half-built document of a process that is gone. The next import removes
// them and leaves those of a running process alone.
TEST_F(Installed, LeftoversOfKilledImportsAreRemovedOnTheNextImport) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  const fs::path tmp = dir_ / "tmp", auf = dir_ / "inst" / "AUF";
  fs::create_directories(tmp / ("q6aft-doc-" + dead + "-AbCdEf"));
  write("tmp/q6aft-doc-" + dead + "-AbCdEf/check.doc", "half");
  fs::create_directories(tmp / ("q6aft-doc-" + alive + "-GhIjKl"));
  write("inst/AUF/.5.AUF.building-" + dead + "-0", "");
  write("inst/AUF/.5.AUF.building-" + dead + "-0-wal", "log");
  write("inst/AUF/.6.AUF.building-" + alive + "-0", "");

  write("5.json", orderJson("5", "Fünf"));
  auto r = q6({"doc", "import", (dir_ / "5.json").string()}, {home_, "TMPDIR=" + tmp.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"q6aft-doc-" + alive + "-GhIjKl"});
  left.clear();
  for (const auto& e : fs::directory_iterator(auf)) left.insert(e.path().filename().string());
  EXPECT_EQ(left.count(".5.AUF.building-" + dead + "-0"), 0u);
  EXPECT_EQ(left.count(".5.AUF.building-" + dead + "-0-wal"), 0u);
  EXPECT_EQ(left.count(".6.AUF.building-" + alive + "-0"), 1u);
  EXPECT_EQ(left.count("5.AUF"), 1u);
}

}  // namespace
