#include <Q6Aft/frame/host.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "q6ini-XXXXXX";
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& bytes) {
    std::ofstream(dir_ / "KAPA.INI", std::ios::binary) << bytes;
  }
  // The file name as the module spells it: Windows separators.
  std::u16string name() const {
    std::u16string s = B_String::fromUtf8((dir_ / "KAPA.INI").string()).str();
    for (auto& c : s)
      if (c == u'/') c = u'\\';
    return s;
  }
  unsigned read(const char16_t* section, const char16_t* key, int def = 77) {
    return GetPrivateProfileIntW(section, key, def, name().c_str());
  }

  std::filesystem::path dir_;
};

TEST_F(Ini, ValuesAsWindowsReadsThem) {
  struct Case {
    const char* line;
    unsigned expected;
  } cases[] = {
      {"k=42", 42},
      {"  k  =  42  ", 42},
      {"k=\"42\"", 42},
      {"k='7'", 7},
      {"k=\"\"", 77},  // quotes around nothing: empty, the default
      {"k=", 77},
      {"k=   ", 77},
      {"k=42A", 42},
      {"k=0x1F", 0},
      {"k=abc", 0},
      {"k=+5", 5},
      {"k=-5", static_cast<unsigned>(-5)},
      {"k= -  5", 0},  // the sign must be followed by digits
      {"k=4294967297", 1},  // wraps modulo 2^32
      {"k=12 34", 12},
      {"k=3;comment", 3},  // no inline comments: digits stop at ';'
  };
  for (const auto& c : cases) {
    write(std::string("[S]\n") + c.line + "\n");
    EXPECT_EQ(read(u"S", u"k"), c.expected) << c.line;
  }
}

TEST_F(Ini, SectionsKeysAndComments) {
  write(
      "; leading comment\r\n"
      "[Other]\r\n"
      "UebergebeLT=9\r\n"
      "[ norvik6liefertermin ]trailing\r\n"
      "   ; UebergebeLT=5\r\n"
      "UEBERGEBELT=2\r\n"
      "uebergebelt=3\r\n"
      "[Norvik6Liefertermin]\r\n"
      "Spaeter=4\r\n");
  EXPECT_EQ(read(u"Norvik6Liefertermin", u"UebergebeLT"), 2u);  // first key, any case
  EXPECT_EQ(read(u"NORVIK6LIEFERTERMIN", u"Spaeter"), 77u);     // only the first section counts
  EXPECT_EQ(read(u"Missing", u"UebergebeLT"), 77u);
  EXPECT_EQ(read(u"Other", u"Missing"), 77u);
}

// Windows' rules: U+0001 to U+0020 are white space around the file's names
// and values, the names asked for lose their spaces only (a tab, vertical
// tab, CR or LF stays part of them), and a line ends at CR, LF or CR LF.
TEST_F(Ini, WhiteSpaceAndLineEndsAsOnWindows) {
  struct Case {
    const char* file;
    const char16_t* section;
    const char16_t* key;
    unsigned expected;
  } cases[] = {
      {"\x01[\x1FS\x0B]\x02\nk\x7F=1\n\x10k\x0C=\x03 5\x1F\n", u"S", u"k", 5},  // DEL is no white space
      {"[S]\nk=\t\v7\n", u" S  ", u"  k ", 7},
      {"[S]\n\tk\v=6\n", u"S", u"k", 6},      // the file's names lose tab and vertical tab
      {"[S]\nKey=1\n", u"S", u"Key\t", 77},   // a tab asked for stays in the name
      {"[S]\nKey=1\n", u"S", u"\vKey", 77},
      {"[S]\nKey=1\n", u"S\r", u"Key", 77},
      {"[S]\nKey=1\n", u"S", u"Key\n", 77},
      {"[S]\nKey=1\n", u"\tS", u"Key", 77},
      {"[S]\rk=8\r", u"S", u"k", 8},             // CR alone ends a line
      {"[S]\r\n\r\nk=9\r\n", u"S", u"k", 9},
      {"[S]\n\rk=10\n\r", u"S", u"k", 10},     // LF CR: two line ends
      {"[S]\rk=11\r[T]\rk=12", u"T", u"k", 12},
      {"[S]k=13\n", u"S", u"k", 77},             // no line end: "k=13" belongs to the section line
      {"[S]\nk\r=14\n", u"S", u"k", 77},        // a line end between key and value
  };
  for (const auto& c : cases) {
    write(c.file);
    EXPECT_EQ(read(c.section, c.key), c.expected) << c.file;
  }
}

TEST_F(Ini, MissingFileGivesTheDefault) {
  EXPECT_EQ(read(u"S", u"k", 5), 5u);
  EXPECT_EQ(read(u"S", u"k", -1), static_cast<unsigned>(-1));
}

TEST_F(Ini, Utf16WithByteOrderMark) {
  std::u16string text = u"[Abschnitt]\r\nSchlüssel=123\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  write(bytes);
  EXPECT_EQ(read(u"abschnitt", u"SCHLÜSSEL"), 123u);
}

}  // namespace
