// rmutil driven as a user drives it: the real binary on a real file.
#include "recman_fixture.h"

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
    if (!std::getenv("Q6_TEST_BIN_DIR")) GTEST_SKIP() << "Q6_TEST_BIN_DIR is not set (run through ctest)";
  }
};

TEST_F(Rmutil, SaveLoadRoundTripAndInspection) {
  std::string dir = tempDir(), a = dir + "/a.dta";
  {
    Engine e{Options{}};
    ASSERT_EQ(e.create(a, fixtureSpec(), true), 0);
    Block b(e);
    ASSERT_EQ(b.open(a), 0);
    ASSERT_EQ(b.put(op::insert, rec(u"B000", u"DUP", u"C1", u"Gr\u00FC\u00DFe")), 0);
    ASSERT_EQ(b.put(op::insert, rec(u"A000", u"DUP", u"C2") + u"\u0001\u4E2D variable tail"), 0);
    ASSERT_EQ(b.put(op::insert, rec(u"C000", u"DUP", u"C3")), 0);
  }
  ASSERT_EQ(rmutil("save " + a + " " + dir + "/a.jsonl").code, 0);
  ASSERT_EQ(rmutil("load " + dir + "/b.dta " + dir + "/a.jsonl").code, 0);
  ASSERT_EQ(rmutil("save " + dir + "/b.dta " + dir + "/b.jsonl").code, 0);
  EXPECT_EQ(slurp(dir + "/a.jsonl"), slurp(dir + "/b.jsonl"));
  EXPECT_NE(rmutil("load " + dir + "/b.dta " + dir + "/a.jsonl").code, 0);  // exists

  Result dump = rmutil("dump " + dir + "/b.dta --key 1");
  ASSERT_EQ(dump.code, 0);
  EXPECT_EQ(dump.out.find("DUP  | B000"), 0u) << dump.out;  // duplicates in insertion order
  EXPECT_NE(dump.out.find("Gr\u00FC\u00DFe"), std::string::npos);
  EXPECT_NE(dump.out.find("\\u0001\u4E2D"), std::string::npos);

  Result stat = rmutil("stat " + a);
  ASSERT_EQ(stat.code, 0);
  EXPECT_NE(stat.out.find("records         3"), std::string::npos) << stat.out;
  EXPECT_NE(stat.out.find("\"UPPER   \""), std::string::npos);

  // stat --json is the form create reads.
  Result spec = rmutil("stat --json " + a);
  ASSERT_EQ(spec.code, 0);
  std::ofstream(dir + "/spec.json") << spec.out;
  ASSERT_EQ(rmutil("create " + dir + "/c.dta --spec " + dir + "/spec.json").code, 0);
  EXPECT_EQ(rmutil("check " + dir + "/c.dta").code, 0);
  EXPECT_EQ(rmutil("check " + a).code, 0);
}

TEST_F(Rmutil, ErrorsAreOneLineAndNonZero) {
  std::string dir = tempDir();
  std::ofstream(dir + "/junk") << "not a database at all, just text";
  for (const std::string& args : {"stat " + dir + "/missing.dta", "dump " + dir + "/junk", "check " + dir + "/junk",
                                  "create " + dir + "/x.dta --spec " + dir + "/junk", "load " + dir + "/y " + dir + "/junk"}) {
    SCOPED_TRACE(args);
    Result r = rmutil(args);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out.rfind("rmutil: ", 0) == 0 || r.out.find(": cannot open") != std::string::npos, true) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
  EXPECT_EQ(rmutil("dump --help").code, 0);
  EXPECT_NE(rmutil("frobnicate").code, 0);
}

}  // namespace
