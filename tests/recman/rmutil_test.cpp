// rmutil driven as a user drives it: the real binary on a real file.
#include "recman_fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace recman;
using namespace recman_test;

namespace {

struct Result {
  int code;
  std::string out;
};

// The arguments reach the shell unquoted, so a path with a blank in it would be split in two.
// Stderr is merged into out, which lets the tests match error messages as well as normal output.
// The code stays -1 when the pipe cannot be opened or the process ends other than by exiting, so
// neither case can pass for exit code 0.
Result rmutil(const std::string& args) {
  const char* bin = std::getenv("Q6_TEST_BIN_DIR");
  std::string cmd = std::string(bin) + "/tools/rmutil/rmutil " + args + " 2>&1";
  Result r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Rmutil : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, and with it rmutil(), which would
    // otherwise build a std::string from a null pointer.
    if (!std::getenv("Q6_TEST_BIN_DIR")) GTEST_SKIP() << "Q6_TEST_BIN_DIR is not set (run through ctest)";
  }
};

TEST_F(Rmutil, SaveLoadRoundTripAndInspection) {
  std::string dir = tempDir(), a = dir + "/a.dta";
  {
    // The inner scope destroys the block and the engine before another process is started on the
    // same file.
    Engine e{Options{}};
    ASSERT_EQ(e.create(a, fixtureSpec(), true), 0);
    Block b(e);
    ASSERT_EQ(b.open(a), 0);
    ASSERT_EQ(b.put(op::insert, rec(u"B000", u"DUP", u"C1", u"Gr\u00FC\u00DFe")), 0);
    // U+0001 and a CJK character sit in the tail behind the fixed fields, to take both a control
    // character and a wide one through save, load and dump.
    ASSERT_EQ(b.put(op::insert, rec(u"A000", u"DUP", u"C2") + u"\u0001\u4E2D variable tail"), 0);
    ASSERT_EQ(b.put(op::insert, rec(u"C000", u"DUP", u"C3")), 0);
  }
  ASSERT_EQ(rmutil("save " + a + " " + dir + "/a.jsonl").code, 0);
  ASSERT_EQ(rmutil("load " + dir + "/b.dta " + dir + "/a.jsonl").code, 0);
  ASSERT_EQ(rmutil("save " + dir + "/b.dta " + dir + "/b.jsonl").code, 0);
  // The second file was built from the first file's text, so equal texts mean that load kept
  // whatever save writes out, record order included.
  EXPECT_EQ(slurp(dir + "/a.jsonl"), slurp(dir + "/b.jsonl"));
  EXPECT_NE(rmutil("load " + dir + "/b.dta " + dir + "/a.jsonl").code, 0);  // exists

  Result dump = rmutil("dump " + dir + "/b.dta --key 1");
  ASSERT_EQ(dump.code, 0);
  // B000 was inserted before A000 under the same key DUP. Position 0 demands that the dump starts
  // with B000; ordering the duplicates by their first field would put A000 there.
  EXPECT_EQ(dump.out.find("DUP  | B000"), 0u) << dump.out;  // duplicates in insertion order
  EXPECT_NE(dump.out.find("Gr\u00FC\u00DFe"), std::string::npos);
  // The control character is expected as a six-character escape, the CJK character after it as
  // itself.
  EXPECT_NE(dump.out.find("\\u0001\u4E2D"), std::string::npos);

  Result stat = rmutil("stat " + a);
  ASSERT_EQ(stat.code, 0);
  EXPECT_NE(stat.out.find("records         3"), std::string::npos) << stat.out;
  EXPECT_NE(stat.out.find("\"UPPER   \""), std::string::npos);

  // stat --json is the form create reads.
  Result spec = rmutil("stat --json " + a);
  ASSERT_EQ(spec.code, 0);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before create reads it.
  std::ofstream(dir + "/spec.json") << spec.out;
  ASSERT_EQ(rmutil("create " + dir + "/c.dta --spec " + dir + "/spec.json").code, 0);
  EXPECT_EQ(rmutil("check " + dir + "/c.dta").code, 0);
  EXPECT_EQ(rmutil("check " + a).code, 0);
}

// check tells by its exit code what it found, as its help says: 0 clean,
// 1 problems (each on a line), 2 a file it cannot open, whatever the status.
TEST_F(Rmutil, CheckExitCodesAreTheOnesItsHelpNames) {
  std::string dir = tempDir(), clean = dir + "/clean.dta", broken = dir + "/broken.dta", later = dir + "/later.dta";
  for (const auto& f : {clean, broken, later}) {
    Engine e{Options{}};
    ASSERT_EQ(e.create(f, fixtureSpec(), true), 0);
    Block b(e);
    ASSERT_EQ(b.open(f), 0);
    ASSERT_EQ(b.put(op::insert, rec(u"A000", u"DUP", u"C1")), 0);
  }
  // Changes the file through SQLite directly, behind the engine's back. A failed ASSERT leaves
  // just this lambda, not the test that called it.
  auto sql = [](const std::string& f, const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  sql(broken, "DROP INDEX recman_k1");
  sql(later, "UPDATE recman_file SET version = 99");  // a format this build does not know: status 2

  Result help = rmutil("check --help");
  EXPECT_NE(help.out.find("0 clean, 1 problems found"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("2 the file cannot be opened"), std::string::npos) << help.out;
  EXPECT_EQ(rmutil("check " + clean).code, 0);
  Result r = rmutil("check " + broken);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("index of key 1 is missing"), std::string::npos) << r.out;
  // One file exists with an unknown version, the other does not exist; both must end in code 2 and
  // not in the 1 that stands for problems found.
  for (const auto& f : {later, dir + "/missing.dta"}) {
    r = rmutil("check " + f);
    EXPECT_EQ(r.code, 2) << f << ": " << r.out;
    EXPECT_NE(r.out.find("cannot open"), std::string::npos) << r.out;
  }
}

TEST_F(Rmutil, ErrorsAreOneLineAndNonZero) {
  std::string dir = tempDir();
  std::ofstream(dir + "/junk") << "not a database at all, just text";
  for (const std::string& args : {"stat " + dir + "/missing.dta", "dump " + dir + "/junk", "check " + dir + "/junk",
                                  "create " + dir + "/x.dta --spec " + dir + "/junk", "load " + dir + "/y " + dir + "/junk"}) {
    SCOPED_TRACE(args);
    Result r = rmutil(args);
    EXPECT_NE(r.code, 0);
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test. The second form admits messages that begin with something other than the program's
    // name.
    EXPECT_EQ(r.out.rfind("rmutil: ", 0) == 0 || r.out.find(": cannot open") != std::string::npos, true) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
  EXPECT_EQ(rmutil("dump --help").code, 0);
  EXPECT_NE(rmutil("frobnicate").code, 0);
}

}  // namespace
