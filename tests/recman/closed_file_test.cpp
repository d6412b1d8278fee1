// A file every block of this process has closed is whole: its records are
// in the file at its path alone, so copying, renaming, deleting or restoring
// it (here or in another process) behaves as for a file nobody has open,
// while the engine keeps it cached.
#include "recman_child.h"
#include "recman_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

using namespace recman;
using namespace recman_test;

namespace {

namespace fs = std::filesystem;

class ClosedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine e{Options{}};
    ASSERT_EQ(e.create(path, fixtureSpec(), true), 0);
  }

  // Inserts records with these first keys and closes the file again.
  static void write(Engine& e, const std::string& file, std::initializer_list<const char16_t*> keys) {
    Block b(e);
    ASSERT_EQ(b.open(file), 0);
    for (const char16_t* k : keys) ASSERT_EQ(b.put(op::insert, rec(k, u"DUP", k)), 0);
    ASSERT_EQ(b.close(), 0);
  }
  // Key 0 of every record, in key order, as a fresh open of the file reads them.
  static std::u16string keys(Engine& e, const std::string& file, Status& st) {
    Block b(e);
    std::u16string out;
    if ((st = b.open(file)) != 0) return out;
    for (st = b.get(op::getFirst, 0); st == 0; st = b.get(op::getNext, 0, b.key)) out += b.record.substr(0, 4);
    if (st == status::endOfFile) st = 0;
    b.close();
    return out;
  }
  static std::u16string keys(const std::string& file) {
    Engine fresh{Options{}};
    Status st = 0;
    std::u16string k = keys(fresh, file, st);
    EXPECT_EQ(st, 0) << file;
    return k;
  }
  static void clean(const std::string& file) {
    Status st = 0;
    EXPECT_EQ(checkFile(file, st), std::vector<std::string>{}) << file;
    EXPECT_EQ(st, 0);
  }
  // Another workstation that keeps its engine, and so the file cached, and
  // reads the file when told, reporting how many records it saw.
  Child reader() {
    return Child([p = path](int in, int out) {
      Engine e{Options{}};
      while (wait(in)) {
        Status st = 0;
        std::u16string k = keys(e, p, st);
        tell(out, st ? char('a' + st % 26) : char('0' + k.size() / 4));
      }
    });
  }

  std::string dir = tempDir();
  std::string path = dir + "/closed.dta";
};

TEST_F(ClosedFile, APlainCopyHoldsEveryRecord) {
  Engine e{Options{}};
  write(e, path, {u"A000", u"B000", u"C000"});
  fs::copy_file(path, dir + "/backup.dta");
  EXPECT_EQ(keys(dir + "/backup.dta"), u"A000B000C000");
  clean(dir + "/backup.dta");
  EXPECT_EQ(e.cachedFiles(), 1u);  // still kept open for the next use
}

TEST_F(ClosedFile, RenamedAwayThenLeftByItsWriterKeepsItsRecords) {
  {
    Engine e{Options{}};
    write(e, path, {u"A000", u"B000"});
    ASSERT_EQ(std::rename(path.c_str(), (dir + "/moved.dta").c_str()), 0);
  }
  EXPECT_EQ(keys(dir + "/moved.dta"), u"A000B000");
  clean(dir + "/moved.dta");
}

TEST_F(ClosedFile, AFileRenamedInOverAUsedNameOpensWithItsOwnRecords) {
  // The file moved in was written by another engine, or by this one.
  for (bool byThisEngine : {false, true}) {
    SCOPED_TRACE(byThisEngine);
    SetUp();
    Engine e{Options{}};
    write(e, path, {u"A000"});
    {
      Engine other{Options{}};
      Engine& writer = byThisEngine ? e : other;
      ASSERT_EQ(writer.create(dir + "/other.dta", fixtureSpec(), true), 0);
      write(writer, dir + "/other.dta", {u"N000", u"M000"});
    }
    ASSERT_EQ(std::rename((dir + "/other.dta").c_str(), path.c_str()), 0);
    Status st = 0;
    EXPECT_EQ(keys(e, path, st), u"M000N000");
    EXPECT_EQ(st, 0);
    write(e, path, {u"Z000"});
    EXPECT_EQ(keys(path), u"M000N000Z000");
    clean(path);
  }
}

TEST_F(ClosedFile, AnotherProcessDeletesAndCreatesItAgain) {
  Child child([p = path](int in, int out) {
    if (!wait(in)) return;
    ::unlink(p.c_str());
    Engine e{Options{}};
    Status st = e.create(p, fixtureSpec(), false);
    Block b(e);
    if (st == 0) st = b.open(p);
    if (st == 0) st = b.put(op::insert, rec(u"N000", u"NEW", u"N1"));
    if (st == 0) st = b.close();
    tell(out, code(st));
  });
  Engine e{Options{}};
  write(e, path, {u"A000", u"B000"});
  child.send('g');
  ASSERT_EQ(child.receive(), code(0));
  Status st = 0;
  EXPECT_EQ(keys(e, path, st), u"N000");
  EXPECT_EQ(st, 0);
  EXPECT_EQ(keys(path), u"N000");
  clean(path);
}

TEST_F(ClosedFile, DeletedUnderAWriterThenCreatedAgainIsReadThroughNoLogButItsOwn) {
  // The writer's log and index stay at the file's name while it has the
  // deleted file open; the new file must neither be read through them nor
  // lose its own log when the writer closes the old file at last.
  Child writer([p = path](int in, int out) {
    Engine e{Options{}};
    Block b(e);
    Status st = b.open(p);
    for (const char16_t* k : {u"A000", u"B000"})
      if (st == 0) st = b.put(op::insert, rec(k, u"DUP", k));
    tell(out, code(st));
    if (wait(in)) tell(out, code(b.close()));
  });
  Child other = reader();
  ASSERT_EQ(writer.receive(), code(0));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  Engine e{Options{}};
  ASSERT_EQ(e.create(path, fixtureSpec(), false), 0);
  EXPECT_EQ(keys(path), u"");
  Block b(e);
  ASSERT_EQ(b.open(path), 0);
  ASSERT_EQ(b.put(op::insert, rec(u"N000", u"NEW", u"N1")), 0);
  writer.send('c');
  ASSERT_EQ(writer.receive(), code(0));
  other.send('r');
  EXPECT_EQ(other.receive(), '1');
  ASSERT_EQ(b.close(), 0);
  EXPECT_EQ(keys(path), u"N000");
  clean(path);
}

TEST_F(ClosedFile, ARenamedFileTakesTheLogOfItsKilledWriterAlongAndNoneOfTheName) {
  // Two writers killed with their files open leave their logs beside them.
  auto killedWriter = [](const std::string& file, const char16_t* key) {
    Child writer([file, key](int in, int out) {
      Engine e{Options{}};
      Block b(e);
      Status st = b.open(file);
      if (st == 0) st = b.put(op::insert, rec(key, u"DUP", key));
      tell(out, code(st));
      wait(in);
    });
    ASSERT_EQ(writer.receive(), code(0));
    writer.killNow();
  };
  const std::string other = dir + "/other.dta";
  {
    Engine e{Options{}};
    ASSERT_EQ(e.create(other, fixtureSpec(), true), 0);
    write(e, other, {u"X000"});
  }
  killedWriter(path, u"A000");
  killedWriter(other, u"Y000");
  Engine e{Options{}};
  ASSERT_EQ(e.rename(path, other), 0);
  EXPECT_FALSE(fs::exists(path + "-wal"));
  EXPECT_EQ(keys(other), u"A000");
  clean(other);
}

TEST_F(ClosedFile, ABackupCopiedBackIsWhatEveryoneReads) {
  Child other = reader();
  {
    Engine first{Options{}};
    write(first, path, {u"A000", u"B000"});
  }
  fs::copy_file(path, dir + "/backup.dta");
  Engine e{Options{}};
  write(e, path, {u"C000", u"D000", u"E000"});
  other.send('r');
  ASSERT_EQ(other.receive(), '5');
  // Copied back in place over the closed file, as a restore does.
  fs::copy_file(dir + "/backup.dta", path, fs::copy_options::overwrite_existing);
  Status st = 0;
  EXPECT_EQ(keys(e, path, st), u"A000B000");
  EXPECT_EQ(st, 0);
  other.send('r');
  EXPECT_EQ(other.receive(), '2');
  EXPECT_EQ(keys(path), u"A000B000");
  clean(path);
  write(e, path, {u"F000"});
  other.send('r');
  EXPECT_EQ(other.receive(), '3');
}

TEST_F(ClosedFile, AFileOfTheEarlierLogFormatIsConvertedOnceNobodyElseHasIt) {
  Engine e{Options{}};
  write(e, path, {u"A000"});
  sqlite3* earlier = nullptr;  // a workstation of the earlier version, using it
  ASSERT_EQ(sqlite3_open(path.c_str(), &earlier), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(earlier, "PRAGMA journal_mode=WAL; SELECT count(*) FROM recman_rec", nullptr, nullptr, nullptr),
            SQLITE_OK);
  write(e, path, {u"B000"});
  EXPECT_EQ(e.cachedFiles(), 0u);  // still in log mode: not kept
  sqlite3_close(earlier);
  write(e, path, {u"C000"});
  EXPECT_EQ(e.cachedFiles(), 1u);
  EXPECT_FALSE(fs::exists(path + "-wal"));
  fs::copy_file(path, dir + "/backup.dta");
  EXPECT_EQ(keys(dir + "/backup.dta"), u"A000B000C000");
}

}  // namespace
