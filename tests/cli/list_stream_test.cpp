// `q6aft list` of 100,000 entries in an address space of 48 MiB, libraries
// included (some 28 MiB of it): the entries go out as they are read, in the
// table and in JSON.
#include "cli_fixture.h"
#include "om_save_file.h"

#include <cstdio>
#include <fstream>

using namespace cli_fixture;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif
#else
constexpr bool kAsan = false;
#endif

std::string rmutilPath() {
  const char* bin = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(bin ? bin : ".") + "/tools/rmutil/rmutil";
}

// Counts of a text in a file, read in pieces.
size_t countInFile(const fs::path& file, const std::string& what) {
  std::ifstream in(file, std::ios::binary);
  std::string carry, piece(1 << 20, '\0');
  size_t n = 0;
  while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0) {
    std::string s = carry + piece.substr(0, size_t(in.gcount()));
    n += count(s, what);  // a match reaching into the carry was not whole before
    carry = s.substr(s.size() - std::min(s.size(), what.size() - 1));
  }
  return n;
}

std::string tail(const fs::path& file, size_t bytes) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  auto size = size_t(in.tellg());
  in.seekg(std::streamoff(size - std::min(size, bytes)));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using ListStream = Installed;

TEST_F(ListStream, AHundredThousandEntriesInAFewMebibytes) {
  // Under AddressSanitizer the address space holds its shadow, so a limit
  // says nothing there: the list runs without one, over fewer entries.
  const int n = kAsan ? 20000 : 100000;  // divisible by 4: the last one's name is the first of the names
  auto six = [](int i) {
    std::string s = std::to_string(i);
    return std::string(6 - s.size(), '0') + s;
  };
  captureOrder("00000001", "Becker");
  fs::path file = dir_ / "inst" / "AUFVW" / "AUFTVE02.DTA";
  fs::path save = dir_ / "one.save", many = dir_ / "many.save";
  ASSERT_EQ(runTool({rmutilPath(), "save", file.string(), save.string()}, dir_.string()).exitCode, 0);
  ASSERT_TRUE(om_save::writeEntries(save.string(), many.string(), n));
  auto load = runTool({rmutilPath(), "load", file.string(), many.string(), "--replace"}, dir_.string(),
                      {"RECMAN_SYNCHRONOUS=OFF"});
  ASSERT_EQ(load.exitCode, 0) << load.err;
  fs::remove(many);

  const std::string limit = kAsan ? "" : "ulimit -v 49152 && ";
  struct Case {
    std::vector<std::string> args;
    std::string each;  // once per entry
    std::string end;   // how the output ends
  };
  const std::vector<Case> cases = {
      {{"list", "02"}, "  79098 Freiburg", "Müller Holzbau GmbH " + six(n)},
      {{"list", "02", "--json"}, "\"adrzeile5\": \"79098 Freiburg\"", "\"belegnr\": \"00" + six(n) + "\""},
      {{"list", "02", "--by", "name", "--json"}, "\"belegnr\": ", "\"adrzeile3\": \"Zander & Söhne " + six(n - 1) + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    fs::path out = dir_ / "out.txt";
    std::vector<std::string> argv = {"/bin/sh", "-c", limit + "exec \"$0\" \"$@\" > '" + out.string() + "'",
                                     toolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = runTool(argv, dir_.string(), {home_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(countInFile(out, c.each), size_t(n));
    std::string end = tail(out, 2000);
    EXPECT_NE(end.find(c.end), std::string::npos) << end;
    if (c.args.back() == "--json") {
      EXPECT_EQ(end.substr(end.size() - 7), "\n  ]\n}\n");
    }
  }
}

}  // namespace
