/*
 * Exercises the BASIC-style file calls of Pevra on real files: opening by number, transfers at
 * positions, renaming, killing, replacing and saving whole files. FileTest gives each of its tests
 * a fresh folder and closes all numbers afterwards, since the table of open numbers is shared by
 * the whole process. Failures arrive as B_RuntimeError, and errorOf turns them into numbers that
 * can be compared. Where a lock must be held by someone else, LockingChild forks a process that
 * opens the file and keeps it until it is released.
 */
#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Pevra/B_FileStore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The LOCK part shuts out other opens of the same file, while kShared lets them in. Both are
// byte-addressed modes and are opened with a record length of -1 here, whereas "R" gets a real
// length.
const B_String kLocked = "BINARY |ACCESS |READ |WRITE |LOCK |READ |WRITE";
const B_String kShared = "BINARY |ACCESS |READ |WRITE";

// Gives 0 when nothing was thrown, so a missing error shows up as a wrong number. Exceptions of
// other types pass through and fail the test by themselves.
int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const B_RuntimeError& e) {
    return e.number();
  }
  return 0;
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "pevra-XXXXXX";
    // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Numbers left open would carry over into the next test, where B_freefile is expected to start
    // at 1 again.
    B_closeall();
    fs::remove_all(dir_);
  }
  // A Windows-style name of a file in the temp folder.
  B_String name(const std::string& file) const { return B_String::fromUtf8(dir_.string() + "\\" + file); }
  // The same file as name() gives, but as a native path, so that results are checked without the
  // name translation under test.
  fs::path host(const std::string& file) const { return dir_ / file; }
  void writeBytes(const std::string& file, const std::string& bytes) const {
    std::ofstream(host(file), std::ios::binary) << bytes;
  }

  fs::path dir_;
};

}  // namespace

TEST(HostPath, Translation) {
  struct Case {
    std::u16string in;
    const char* out;
  } cases[] = {
      {u"AUF\\AUFTRLT.DAT", "AUF/AUFTRLT.DAT"},
      {u"/data\\AUFTVE01.DTA ", "/data/AUFTVE01.DTA"},  // end mark dropped
      {u"X.DTA  ", "X.DTA "},                            // only one blank is the end mark
      {u"", ""},
      {u" ", ""},
      {u"\\\\a\\", "//a/"},
      {u"Gr\u00fc\u00dfe.txt", "Gr\xc3\xbc\xc3\x9f" "e.txt"},
  };
  for (const auto& c : cases) {
    // Both overloads, for a string view and for a B_String, must agree on each case.
    EXPECT_EQ(B_HostPath(std::u16string_view(c.in)), c.out) << c.out;
    EXPECT_EQ(B_HostPath(B_String(c.in)), c.out);
  }
}

TEST_F(FileTest, BinaryTransfersAtPositions) {
  short n = B_freefile();
  B_open(kShared, n, name("sub.dat "), -1);  // created; the end mark is dropped
  ASSERT_TRUE(fs::exists(host("sub.dat")));
  uint32_t head = 0xDEADBEEF;
  char rec[40];
  std::memset(rec, 'r', sizeof rec);
  // Position -1 means the current position: the head fills bytes 1 to 4 and the record bytes 5 to
  // 44.
  B_putk(n, -1, 4, &head);
  B_putk(n, -1, 40, rec);
  EXPECT_EQ(B_lof(n), 44);
  // On a little-endian machine the head is stored as EF BE AD DE; writing at byte 2 makes it EF
  // 'X' 'Y' DE.
  B_putk(n, 2, 2, "XY");  // 1-based byte position, no truncation
  EXPECT_EQ(B_lof(n), 44);
  B_close(n);

  B_open(kShared, n, name("sub.dat"), -1);
  unsigned char got[4];
  B_getk(n, -1, 4, got);
  EXPECT_EQ(got[0], 0xEF);
  EXPECT_EQ(got[1], 'X');
  EXPECT_EQ(got[2], 'Y');
  char back[40];
  // Continues at byte 5, where the read of the head ended, and so reaches exactly the end of the
  // file.
  B_getk(n, -1, 40, back);
  EXPECT_EQ(std::memcmp(back, rec, 40), 0);
  EXPECT_EQ(errorOf([&] { B_getk(n, -1, 1, back); }), 62);
  // Bytes 40 to 49 are asked for and the file ends at 44: a transfer that is only partly covered
  // is an error as well.
  EXPECT_EQ(errorOf([&] { B_getk(n, 40, 10, back); }), 62);
  B_getk(n, 44, 1, back);  // the last byte is still in reach
  EXPECT_EQ(back[0], 'r');
}

TEST_F(FileTest, RandomModeReadsOneCharacterPerByte) {
  // The length keeps the leading zero byte, and the literal is split because the A would otherwise
  // be taken as a further hex digit.
  writeBytes("DEUTSCH.ALT", std::string("\x00" "A\xff\x80", 4));
  short n = B_freefile();
  B_open("R", n, name("DEUTSCH.ALT"), 1);
  ASSERT_EQ(B_lof(n), 4);
  std::u16string text;
  for (long i = 1; i <= B_lof(n); ++i) {
    // Preset to all ones, so that a high byte left unset by the read would show in the comparison.
    char16_t c = u'\xFFFF';
    B_getk(n, i, 2, &c);  // a one-character buffer takes one record
    text += c;
  }
  EXPECT_EQ(text, std::u16string(u"\x0000" u"A\x00FF\x0080", 4));

  B_String one(u'?', 1);
  B_getk(n, 3, one);
  EXPECT_EQ(one.asc(), 0xFF);
  B_getk(n, -1, one);  // the next record
  EXPECT_EQ(one.asc(), 0x80);
  // Binary mode reports error 62 for a read past the end, random mode does not.
  B_getk(n, -1, one);  // past the end: zero bytes, no error
  EXPECT_EQ(one.asc(), 0);
  B_close(n);

  // Records of 3 bytes: a longer buffer still gets one record.
  B_open("R", n, name("DEUTSCH.ALT"), 3);
  B_String four(u'?', 4);
  // With records of 3 bytes the second one starts at byte 4, the last of the file. It yields one
  // character, and zeros replace the other three question marks.
  B_getk(n, 2, four);
  EXPECT_EQ(four.str(), std::u16string(u"\x0080\0\0\0", 4));
}

// The lambdas run only in the loop below, so each open happens in its turn. Error 53 stands for a
// missing file and 76 for a missing folder; 52 covers bad numbers as well as an empty name.
TEST_F(FileTest, Errors) {
  writeBytes("there.dat", "x");
  writeBytes("other.dat", "y");
  fs::create_directory(host("folder"));
  struct Case {
    const char* what;
    std::function<void()> f;
    int error;
  } cases[] = {
      {"random open of a missing file", [&] { B_open("R", 1, name("missing.alt"), 1); }, 53},
      {"read-only open of a missing file", [&] { B_open("BINARY |ACCESS |READ", 1, name("missing"), -1); }, 53},
      {"open without create", [&] { B_open(kShared, 1, name("missing"), -1, false); }, 53},
      {"missing folder", [&] { B_open(kShared, 1, name("nowhere\\x.dat"), -1); }, 76},
      {"a folder", [&] { B_open(kShared, 1, name("folder"), -1); }, 75},
      {"file number 0", [&] { B_open(kShared, 0, name("there.dat"), -1); }, 52},
      {"file number 256", [&] { B_open(kShared, 256, name("there.dat"), -1); }, 52},
      {"unknown mode", [&] { B_open("OUTPUT", 1, name("there.dat"), -1); }, 54},
      {"empty name", [&] { B_open(kShared, 1, "", -1); }, 52},
      {"read from a closed number", [&] { char c; B_getk(9, -1, 1, &c); }, 52},
      {"length of a closed number", [&] { B_lof(9); }, 52},
      {"write to a read-only open", [&] { B_open("BINARY |ACCESS |READ", 2, name("there.dat"), -1); B_putk(2, 1, 1, "z"); }, 54},
      {"record number 0", [&] { char c; B_open("R", 3, name("there.dat"), 1); B_getk(3, 0, 1, &c); }, 63},
      {"kill a missing file", [&] { B_kill(name("missing")); }, 53},
      {"kill a folder", [&] { B_kill(name("folder")); }, 75},
      {"rename onto an existing file", [&] { B_name(name("there.dat"), name("other.dat")); }, 58},
      {"rename a missing file", [&] { B_name(name("missing"), name("new.dat")); }, 53},
      {"rename into a missing folder", [&] { B_name(name("there.dat"), name("nowhere\\new.dat")); }, 76},
  };
  for (auto& c : cases) {
    EXPECT_EQ(errorOf(c.f), c.error) << c.what;
    // Some cases leave a number open, which would turn the later kill and rename cases into error
    // 55.
    B_closeall();
  }
  EXPECT_EQ(fs::file_size(host("there.dat")), 1u);
  EXPECT_EQ(fs::file_size(host("other.dat")), 1u);

  // A number in use cannot be opened again, and a file this process has open can be neither killed
  // nor renamed; all three give 55.
  B_open(kShared, 4, name("there.dat"), -1);
  EXPECT_EQ(errorOf([&] { B_open(kShared, 4, name("other.dat"), -1); }), 55);
  EXPECT_EQ(errorOf([&] { B_kill(name("there.dat")); }), 55);
  EXPECT_EQ(errorOf([&] { B_name(name("there.dat"), name("new.dat")); }), 55);
  B_close(4);
  B_close(4);  // closing twice is no error
}

// A failed open names the file it was about, for the report of the error.
TEST_F(FileTest, ErrorsOfAFileNameIt) {
  for (const char* file : {"missing.alt", "nowhere\\x.dat"}) {
    try {
      B_open("R", 1, name(file), 1);
      ADD_FAILURE() << file << ": no error";
    } catch (const B_RuntimeError& e) {
      // The error carries the translated host path, so the backslash of "nowhere\x.dat" has to
      // become a slash before comparing.
      std::string want = dir_.string() + "/" + std::string(file);
      if (auto bs = want.find('\\'); bs != std::string::npos) want[bs] = '/';
      EXPECT_EQ(e.file(), want);
      EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
    }
  }
}

TEST_F(FileTest, FreeNumbersKillNameAndLookup) {
  EXPECT_EQ(B_freefile(), 1);
  B_open(kShared, 1, name("a.dat"), -1);
  B_open(kShared, 3, name("b.dat"), -1);
  // The lowest free number is given, here the gap between 1 and 3. Asking does not reserve it;
  // only an open does.
  EXPECT_EQ(B_freefile(), 2);
  B_closeall();
  EXPECT_EQ(B_freefile(), 1);

  // Returns the bare file name if the file exists and an empty string if not. The file is there
  // because the shared open above created it.
  EXPECT_EQ(B_dpath(name("a.dat")), B_String("a.dat"));
  EXPECT_EQ(B_dpath(name("a.dat "), true), B_String("a.dat"));
  EXPECT_EQ(B_dpath(name("none.dat")), B_String());
  EXPECT_EQ(B_dpath(B_String::fromUtf8(dir_.string())), B_String());  // folders are not files
  B_name(name("a.dat"), name("c.dat "));
  EXPECT_FALSE(fs::exists(host("a.dat")));
  EXPECT_TRUE(fs::exists(host("c.dat")));
  B_kill(name("c.dat"));
  EXPECT_FALSE(fs::exists(host("c.dat")));
}

TEST_F(FileTest, LockConflictsWithinOneProcess) {
  B_open(kShared, 1, name("f.dat"), -1);
  B_open(kShared, 2, name("f.dat"), -1);  // shared opens live side by side
  // The lock has to be exclusive from the start, so opens that are already there refuse it, even
  // those of the same process.
  EXPECT_EQ(errorOf([&] { B_open(kLocked, 3, name("f.dat"), -1); }), 70);
  B_close(1);
  B_close(2);
  B_open(kLocked, 3, name("f.dat"), -1);
  EXPECT_EQ(errorOf([&] { B_open(kShared, 1, name("f.dat"), -1); }), 70);
  // A mode without a LOCK part is refused as well, since the holder's lock decides.
  EXPECT_EQ(errorOf([&] { B_open("R", 1, name("f.dat"), 1); }), 70);
  EXPECT_EQ(errorOf([&] { B_open(kLocked, 1, name("f.dat"), -1); }), 70);
  EXPECT_EQ(B_freefile(), 1);  // a failed open leaves the number free
  B_close(3);
  B_open(kShared, 1, name("f.dat"), -1);
}

// Another process that holds a file with the lock until told to let go.
class LockingChild {
 public:
  // ready_ carries the child's one-letter report to the parent, release_ is the way back. Both
  // pipes must exist before the fork, so that each side inherits them.
  explicit LockingChild(const B_String& file) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ == 0) {
      close(ready_[0]);
      // If the child kept its own copy of this write end, its read below would never see the end
      // of the pipe and it would wait forever.
      close(release_[1]);
      int status = 0;
      try {
        B_open(kLocked, 1, file, -1);
      } catch (...) {
        status = 1;
      }
      char c = status ? 'f' : 'k';
      if (write(ready_[1], &c, 1) != 1) status = 2;
      if (read(release_[0], &c, 1) < 0) status = 3;  // returns 0 when the parent lets go
      // Leaves without running the exit handlers and destructors copied from the test program.
      _exit(status);
    }
    // With this end closed, state() returns 0 if the child dies before reporting, and does not
    // block.
    close(ready_[1]);
    close(release_[0]);
  }
  // Also ends the child when a failed ASSERT leaves the test early.
  ~LockingChild() { release(); }
  // 'k' once the child holds the file, 'f' if its open failed.
  char state() {
    char c = 0;
    return read(ready_[0], &c, 1) == 1 ? c : 0;
  }
  // Lets go and waits; true if the child ended cleanly.
  bool release() {
    // After the first call child_ is -1, so the destructor neither closes the descriptors twice
    // nor waits again.
    if (child_ <= 0) return false;
    // Nothing is written: closing the last write end is the signal that ends the child's read.
    close(release_[1]);
    close(ready_[0]);
    int status = -1;
    bool ok = waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    child_ = -1;
    return ok;
  }

 private:
  int ready_[2], release_[2];
  pid_t child_ = -1;
};

TEST_F(FileTest, LockConflictBetweenProcesses) {
  writeBytes("AUFTRLT.DAT", std::string(44, 'd'));
  LockingChild other(name("AUFTRLT.DAT"));
  // Waits for the child's report, so the attempts below cannot run before the lock is held.
  ASSERT_EQ(other.state(), 'k');
  EXPECT_EQ(errorOf([&] { B_open(kLocked, 1, name("AUFTRLT.DAT"), -1); }), 70);
  EXPECT_EQ(errorOf([&] { B_open(kShared, 1, name("AUFTRLT.DAT"), -1); }), 70);
  // Error 70 and not 55, as the file is open in another process and not in this one.
  EXPECT_EQ(errorOf([&] { B_kill(name("AUFTRLT.DAT")); }), 70);
  EXPECT_TRUE(other.release());
  // The lock died with the process.
  B_open(kLocked, 1, name("AUFTRLT.DAT"), -1);
  EXPECT_EQ(B_lof(1), 44);
}

namespace {

// A run that holds the delivery-date file locked replaces it or deletes it
// without letting go, so that nobody adds to it in between.
TEST_F(FileTest, ReplaceAndDeleteWhileHoldingTheLock) {
  writeBytes("AUFTRLT.DAT", "old");
  writeBytes("AUFTRLT.ZWI", "new");
  B_open(kLocked, 1, name("AUFTRLT.DAT"), -1);
  // The target is locked by number 1 of this very process, which does not stand in the way.
  B_replace(name("AUFTRLT.ZWI"), name("AUFTRLT.DAT"));
  EXPECT_FALSE(fs::exists(host("AUFTRLT.ZWI")));
  std::ifstream in(host("AUFTRLT.DAT"));
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "new");
  B_close(1);

  B_open(kLocked, 1, name("AUFTRLT.DAT"), -1);
  B_killopen(1);
  EXPECT_FALSE(fs::exists(host("AUFTRLT.DAT")));
  // The length of "new": the open number still reaches the content although the name is gone.
  EXPECT_EQ(B_lof(1), 3);  // still open, and still ours
  EXPECT_EQ(errorOf([&] { B_killopen(1); }), 53);  // only the file it holds
  B_close(1);
}

TEST_F(FileTest, ReplaceRefusesOpenSourcesAndTargetsHeldElsewhere) {
  writeBytes("a", "a");
  writeBytes("b", "b");
  B_open(kShared, 1, name("a"), -1);
  // An open source is refused with 55 even though this process opened it shared.
  EXPECT_EQ(errorOf([&] { B_replace(name("a"), name("b")); }), 55);
  B_close(1);
  EXPECT_EQ(errorOf([&] { B_replace(name("missing"), name("b")); }), 53);
  {
    LockingChild other(name("b"));
    ASSERT_EQ(other.state(), 'k');
    EXPECT_EQ(errorOf([&] { B_replace(name("a"), name("b")); }), 70);
  }
  // The child has ended with its block, so the same call now succeeds; the refusals before it left
  // "a" in place.
  B_replace(name("a"), name("b"));
  EXPECT_FALSE(fs::exists(host("a")));
}

TEST_F(FileTest, FlushNeedsAnOpenNumber) {
  B_open(kShared, 1, name("f"), -1);
  B_putk(1, -1, 3, "abc");
  B_flush(1);
  B_close(1);
  EXPECT_EQ(errorOf([] { B_flush(1); }), 52);
}

}  // namespace

// Whole files: a save leaves the old content or the new one and keeps the
// file's rights; it is refused while another process holds the file.
TEST_F(FileTest, WholeFilesLoadAndSave) {
  std::string bytes;
  // A missing file or folder is reported by false and not by an error, whereas saving into a
  // missing folder fails with 76.
  EXPECT_FALSE(B_loadFile(host("KAPA.INI").string(), bytes));
  EXPECT_FALSE(B_loadFile(host("no/KAPA.INI").string(), bytes));
  B_saveFile(host("KAPA.INI").string(), "[a]\r\n");
  ASSERT_TRUE(B_loadFile(host("KAPA.INI").string(), bytes));
  EXPECT_EQ(bytes, "[a]\r\n");
  // Narrowed to the owner, so that the check after the next save can tell kept rights from default
  // ones.
  fs::permissions(host("KAPA.INI"), fs::perms::owner_read | fs::perms::owner_write);
  // Three zero bytes over five: no tail of the old content may remain, and a zero must not end the
  // data.
  B_saveFile(host("KAPA.INI").string(), std::string(3, '\0'));
  ASSERT_TRUE(B_loadFile(host("KAPA.INI").string(), bytes));
  EXPECT_EQ(bytes, std::string(3, '\0'));
  EXPECT_EQ(fs::status(host("KAPA.INI")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  {
    LockingChild other(name("KAPA.INI"));
    ASSERT_EQ(other.state(), 'k');
    EXPECT_EQ(errorOf([&] { B_saveFile(host("KAPA.INI").string(), "x"); }), 70);
  }
  EXPECT_EQ(errorOf([&] { B_saveFile(host("no/KAPA.INI").string(), "x"); }), 76);
  // Listed after the refused saves too, so a temporary file left behind by a failure would also
  // show.
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"KAPA.INI"});  // no temporary file stays
}
