// Currency, duplicates, rejections and statuses over the small fixture file.
#include "recman_fixture.h"

#include <fstream>
#include <functional>

using namespace recman;
using namespace recman_test;

namespace {

// Checks the engine's status codes and record positions against a five-record file, once per
// storage kind. SetUp creates the file and fills it through block b, which stays open, so a test
// starts with b positioned on its last insert, E000. Further blocks on the same engine have
// positions of their own. Physical order is the insertion order B000 D000 A000 C000 E000, which
// the step and duplicate tests rely on, so reordering the inserts changes their expected values.
class Conformance : public ::testing::TestWithParam<Storage> {
 protected:
  void SetUp() override {
    RECMAN_NEED_STORAGE(engine.options(), GetParam());
    dir = tempDir();
    path = dir + "/fix.dta";
    ASSERT_EQ(engine.create(path, fixtureSpec(), true), 0);
    ASSERT_EQ(b.open(path), 0);
    // Key 0 order: A000 B000 C000 D000 E000. Key 1: DUP (B000 D000 C000), ONE, TWO.
    for (auto r : {rec(u"B000", u"DUP", u"C1"), rec(u"D000", u"DUP", u"C2"), rec(u"A000", u"ONE", u"C3"),
                   rec(u"C000", u"DUP", u"C4"), rec(u"E000", u"TWO", u"C5")})
      ASSERT_EQ(b.put(op::insert, r), 0);
  }
  uint64_t count() {
    FileSpec s;
    uint64_t n = 0;
    EXPECT_EQ(engine.spec(b.pb, s, n), 0);
    return n;
  }
  std::u16string k0() const { return b.record.substr(0, 4); }

  std::string dir, path;
  // Declared before b because members are built in this order and destroyed in reverse, and b is
  // built from the engine.
  Engine engine{storageOptions(GetParam(), tempDir())};
  Block b{engine};
};

// prior sets up the position, then next runs on the same block without a key value, so its result
// rests on that position. The record is compared only when the expected status is 0.
struct CurrencyCase {
  const char* name;
  std::function<void(Block&)> prior;
  int next;  // the call after it
  int keyNum;
  Status status;
  std::u16string record;  // key 0 of the record read, if any
};

TEST_P(Conformance, CurrencyAfterEachOperation) {
  // k and kn are captured by value because the returned function runs after getEq has ended. A
  // failed ASSERT inside it leaves only the lambda, so the case still goes on to its later checks.
  auto getEq = [](std::u16string k, int kn = 0) {
    return [k, kn](Block& x) { ASSERT_EQ(x.get(op::getEqual, kn, k), 0); };
  };
  auto then = [](std::function<void(Block&)> a, std::function<void(Block&)> c) {
    return [a, c](Block& x) {
      a(x);
      c(x);
    };
  };
  // Deleting keeps the place between the neighbours: with C000 gone, next gives D000 and previous
  // B000.
  auto del = [](Block& x) { ASSERT_EQ(x.erase(0), 0); };
  // Inserted BB00 falls between B000 and C000, so these are its neighbours; with key number -1 the
  // position stays on D000 and next is E000. Moving B000 to DD00 takes the position along, so next
  // is E000 and not C000. A position on a different key gives 7, no position on a key gives 8, and
  // running off either end gives 9.
  std::vector<CurrencyCase> cases = {
      {"next after get equal", getEq(u"B000"), op::getNext, 0, 0, u"C000"},
      {"previous after get equal", getEq(u"B000"), op::getPrevious, 0, 0, u"A000"},
      {"next after insert", [](Block& x) { ASSERT_EQ(x.put(op::insert, rec(u"BB00", u"ZZZ", u"Q1")), 0); },
       op::getNext, 0, 0, u"C000"},
      {"previous after insert", [](Block& x) { ASSERT_EQ(x.put(op::insert, rec(u"BB00", u"ZZZ", u"Q1")), 0); },
       op::getPrevious, 0, 0, u"B000"},
      {"next after insert without currency change",
       then(getEq(u"D000"), [](Block& x) { ASSERT_EQ(x.put(op::insert, rec(u"BB00", u"ZZZ", u"Q1"), -1), 0); }),
       op::getNext, 0, 0, u"E000"},
      {"next after delete", then(getEq(u"C000"), del), op::getNext, 0, 0, u"D000"},
      {"previous after delete", then(getEq(u"C000"), del), op::getPrevious, 0, 0, u"B000"},
      {"next after an update that moved the key",
       then(getEq(u"B000"), [](Block& x) { ASSERT_EQ(x.put(op::update, rec(u"DD00", u"DUP", u"C1")), 0); }),
       op::getNext, 0, 0, u"E000"},
      {"next on another key", getEq(u"B000"), op::getNext, 1, 7, u""},
      {"next after an update on another key",
       then(getEq(u"B000"), [](Block& x) { ASSERT_EQ(x.put(op::update, rec(u"B000", u"DUP", u"C1", u"x"), 1), 0); }),
       op::getNext, 0, 7, u""},
      {"next after step first", [](Block& x) { ASSERT_EQ(x.get(op::stepFirst, 0), 0); }, op::getNext, 0, 8, u""},
      {"next after last", [](Block& x) { ASSERT_EQ(x.get(op::getLast, 0), 0); }, op::getNext, 0, 9, u""},
      {"previous after first", [](Block& x) { ASSERT_EQ(x.get(op::getFirst, 0), 0); }, op::getPrevious, 0, 9, u""},
      {"next with nothing read", [](Block&) {}, op::getNext, 0, 8, u""},
  };
  for (const CurrencyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Block x{engine};
    ASSERT_EQ(x.open(path), 0);
    c.prior(x);
    EXPECT_EQ(x.get(c.next, c.keyNum), c.status);
    if (c.status == 0) {
      EXPECT_EQ(x.record.substr(0, 4), c.record);
    }
    x.close();
    // Put the fixture back for the next case.
    TearDown();
    SetUp();
  }
}

// The current record belongs to a block, not to the file: b can update E000 while x, open on the
// same file, gets 8 until it reads something.
TEST_P(Conformance, UpdateAndDeleteNeedACurrentRecord) {
  EXPECT_EQ(b.put(op::update, rec(u"E000", u"TWO", u"C5", u"x")), 0);  // current = the last insert
  Block x{engine};
  ASSERT_EQ(x.open(path), 0);
  EXPECT_EQ(x.put(op::update, rec(u"B000", u"DUP", u"C1")), 8);
  EXPECT_EQ(x.erase(), 8);
  ASSERT_EQ(x.get(op::getEqual, 0, u"C000"), 0);
  ASSERT_EQ(x.erase(), 0);
  EXPECT_EQ(x.erase(), 8);
  EXPECT_EQ(x.put(op::update, rec(u"C000", u"DUP", u"C4")), 8);
}

TEST_P(Conformance, DuplicatesInInsertionOrder) {
  struct Case {
    int op;
    std::u16string key;
    std::u16string record;
  };
  // DU is padded with blanks and sorts before DUP, so greater-or-equal finds the group's first
  // record. Greater than DUP skips the whole group to ONE, and less than ONE lands on the group's
  // last.
  for (const Case& c : std::vector<Case>{{op::getEqual, u"DUP", u"B000"},
                                         {op::getGreaterOrEqual, u"DUP", u"B000"},
                                         {op::getGreaterOrEqual, u"DU", u"B000"},
                                         {op::getLessOrEqual, u"DUP", u"C000"},
                                         {op::getLess, u"ONE", u"C000"},
                                         {op::getGreater, u"DUP", u"A000"},
                                         {op::getLast, u"", u"E000"},
                                         {op::getFirst, u"", u"B000"}}) {
    SCOPED_TRACE(int(c.op));
    ASSERT_EQ(b.get(c.op, 1, c.key), 0);
    EXPECT_EQ(k0(), c.record);
  }
  // A walk forward and back goes through the group in insertion order.
  std::u16string forward, backward;
  // The returned key is passed back in for each next call. A status other than 0 ends the walk, so
  // an early error shows up as a shorter string. B, D, C are DUP, then A is ONE and E is TWO.
  for (Status st = b.get(op::getFirst, 1); st == 0; st = b.get(op::getNext, 1, b.key)) forward += k0()[0];
  EXPECT_EQ(forward, u"BDCAE");
  for (Status st = b.get(op::getLast, 1); st == 0; st = b.get(op::getPrevious, 1, b.key)) backward += k0()[0];
  EXPECT_EQ(backward, u"EACDB");
}

TEST_P(Conformance, KeyBufferComesBackWithTheRecordsKey) {
  // Collating sequence folds case; a short key buffer is padded with blanks.
  ASSERT_EQ(b.get(op::getEqual, 1, u"dup"), 0);
  EXPECT_EQ(k0(), u"B000");
  EXPECT_EQ(b.key, u"DUP ");
  // B1 lies between the B0 of B000 and the C0 of C000, so the search passes B000 and returns the
  // key it found instead of the one asked for.
  ASSERT_EQ(b.get(op::getGreaterOrEqual, 3, u"  B1"), 0);  // segments: chars 13-14, then 1-2
  EXPECT_EQ(b.key, u"  C0");
  EXPECT_EQ(b.get(op::getEqual, 0, u"ZZZZ"), 4);
  EXPECT_EQ(b.get(op::getGreater, 0, u"E000"), 9);
  EXPECT_EQ(b.get(op::getEqual, 4, u"A000"), 6);
}

TEST_P(Conformance, RejectionsLeaveFileAndPositionUnchanged) {
  ASSERT_EQ(b.get(op::getEqual, 0, u"B000"), 0);
  EXPECT_EQ(b.put(op::insert, rec(u"a000", u"NEW", u"N1")), 5);  // same weight as A000
  EXPECT_EQ(b.put(op::insert, rec(u"F000", u"NEW", u"C1")), 5);  // key 2 taken
  EXPECT_EQ(b.put(op::insert, rec(u"F000", u"NEW", u"N1").substr(0, 19)), 22);
  // Read again so that the three refused updates below have a current record; the getNext after
  // them starts from here and shows that they did not move it.
  ASSERT_EQ(b.get(op::getEqual, 0, u"B000"), 0);
  EXPECT_EQ(b.put(op::update, rec(u"B000", u"DUP", u"CX")), 10);  // key 2 may not change
  EXPECT_EQ(b.put(op::update, rec(u"C000", u"DUP", u"C1")), 5);
  EXPECT_EQ(b.put(op::update, rec(u"B000", u"DUP", u"C1").substr(0, 10)), 22);
  EXPECT_EQ(count(), 5u);
  ASSERT_EQ(b.get(op::getNext, 0, b.key), 0);
  EXPECT_EQ(k0(), u"C000");
  ASSERT_EQ(b.get(op::getEqual, 0, u"B000"), 0);
  EXPECT_EQ(b.record, rec(u"B000", u"DUP", u"C1"));

  // A short data buffer gets what fits, its length, the key, and 22.
  EXPECT_EQ(b.get(op::getEqual, 0, u"D000", 10), 22);
  EXPECT_EQ(b.length, 10);
  EXPECT_EQ(b.record, u"D000D");
  EXPECT_EQ(b.key, u"D000");
  // Status 22 still sets the position, so a caller can go on from D000.
  ASSERT_EQ(b.get(op::getNext, 0, b.key), 0);
  EXPECT_EQ(k0(), u"E000");

  EXPECT_EQ(engine.create(path, fixtureSpec(), false), 59);
  EXPECT_EQ(count(), 5u);
}

TEST_P(Conformance, FileAndBlockStatuses) {
  Block x{engine};
  EXPECT_EQ(x.get(op::getFirst, 0), 3);  // never opened
  ASSERT_EQ(x.open(path), 0);
  PositionBlock old = x.pb;
  ASSERT_EQ(x.close(), 0);
  EXPECT_EQ(x.get(op::getFirst, 0), 3);
  EXPECT_EQ(x.close(), 3);
  ASSERT_EQ(x.open(path), 0);
  EXPECT_NE(x.pb.handle, old.handle);
  x.pb = old;  // a stale handle never names the new open
  EXPECT_EQ(x.get(op::getFirst, 0), 3);

  EXPECT_EQ(x.open(dir + "/missing.dta"), 12);
  EXPECT_EQ(x.open(dir + "/no/such/folder.dta"), 12);
  if (GetParam() == Storage::Files) {  // foreign files exist in a folder only
    std::ofstream(dir + "/garbage.dta") << std::string(5000, 'x');
    EXPECT_EQ(x.open(dir + "/garbage.dta"), 30);
    std::ofstream(dir + "/empty.dta");
    EXPECT_EQ(x.open(dir + "/empty.dta"), 30);
  }
  EXPECT_EQ(x.open(""), 11);
  EXPECT_EQ(b.get(op::getEqual + 50, 0, u"A000"), 1);
}

TEST_P(Conformance, StepsAndDirectPositions) {
  ASSERT_EQ(b.get(op::stepFirst, 0), 0);
  EXPECT_EQ(k0(), u"B000");
  ASSERT_EQ(b.get(op::stepNext, 0), 0);
  EXPECT_EQ(k0(), u"D000");
  std::vector<uint8_t> pos(200);
  // On the way in len is the room in the buffer, on the way out the bytes filled, so it is set
  // back to 200 before each later call.
  uint16_t len = 200;
  ASSERT_EQ(engine.call(op::getPosition, b.pb, pos.data(), len, b.key, 0), 0);
  EXPECT_EQ(len, 4);
  ASSERT_EQ(b.erase(), 0);
  ASSERT_EQ(b.get(op::stepNext, 0), 0);  // the physical successor of the deleted record
  EXPECT_EQ(k0(), u"A000");
  ASSERT_EQ(b.get(op::stepLast, 0), 0);
  EXPECT_EQ(k0(), u"E000");
  ASSERT_EQ(b.get(op::stepPrevious, 0), 0);
  EXPECT_EQ(k0(), u"C000");

  ASSERT_EQ(b.get(op::getEqual, 0, u"A000"), 0);
  len = 200;
  ASSERT_EQ(engine.call(op::getPosition, b.pb, pos.data(), len, b.key, 0), 0);
  ASSERT_EQ(b.get(op::getFirst, 1), 0);
  len = 200;
  // pos carries the position in and the record out, so the saved position is gone after this call.
  // The call goes around b.get, which is why the record is checked in pos.
  ASSERT_EQ(engine.call(op::getDirect, b.pb, pos.data(), len, b.key, 1), 0);
  EXPECT_EQ(chars(pos.data(), 8), u"A000");
  EXPECT_EQ(b.key, u"ONE ");
  ASSERT_EQ(b.get(op::getNext, 1, b.key), 0);  // logical currency now on key 1 at A000
  EXPECT_EQ(k0(), u"E000");
  std::fill(pos.begin(), pos.end(), 0x7F);
  len = 200;
  EXPECT_EQ(engine.call(op::getDirect, b.pb, pos.data(), len, b.key, 0), 43);
}

TEST_P(Conformance, FilesAreListedRenamedAndRemovedWhileNobodyHasThemOpen) {
  std::string other = dir + "/other.dta";
  EXPECT_EQ(engine.rename(path, other), status::fileLocked);  // b has it open
  ASSERT_EQ(b.close(), 0);
  ASSERT_EQ(engine.create(other, fixtureSpec(), false), 0);
  // The five records counted under the new name below show that the filled file took the place, as
  // the empty one would give 0.
  ASSERT_EQ(engine.rename(path, other), 0);  // replaces the empty one
  EXPECT_FALSE(engine.exists(path));
  EXPECT_TRUE(engine.exists(other));
  std::vector<std::string> names;
  ASSERT_EQ(engine.list(dir, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"other.dta"});
  ASSERT_EQ(b.open(other), 0);
  EXPECT_EQ(count(), 5u);
  EXPECT_EQ(engine.remove(other), status::fileLocked);
  ASSERT_EQ(b.close(), 0);
  EXPECT_EQ(engine.remove(other), 0);
  EXPECT_FALSE(engine.exists(other));
  EXPECT_EQ(engine.remove(other), status::fileNotFound);
  EXPECT_EQ(engine.rename(path, other), status::fileNotFound);
  EXPECT_EQ(b.open(other), status::fileNotFound);
}

INSTANTIATE_TEST_SUITE_P(Storage, Conformance, ::testing::Values(Storage::Files, Storage::Server), storageName);

}  // namespace
