// Transactions on one open file: their writes commit together or not at
// all, however the transaction ends, on both backends.
#include "recman_child.h"
#include "recman_fixture.h"

#include <functional>
#include <memory>

using namespace recman;
using namespace recman_test;

namespace {

class Transaction : public ::testing::TestWithParam<Storage> {
 protected:
  void SetUp() override {
    options = storageOptions(GetParam(), dir);
    RECMAN_NEED_STORAGE(options, GetParam());
    Engine e{options};
    ASSERT_EQ(e.create(path, fixtureSpec(), true), 0);
    Block b(e);
    ASSERT_EQ(b.open(path), 0);
    for (auto r : {rec(u"A000", u"ONE", u"C1"), rec(u"B000", u"DUP", u"C2"), rec(u"C000", u"DUP", u"C3")})
      ASSERT_EQ(b.put(op::insert, r), 0);
  }

  // Key 0 and the rest of every record, in key order, as another engine (on
  // the server: another connection) reads them.
  std::u16string seen() const {
    Engine other{options};
    Block b(other);
    EXPECT_EQ(b.open(path), 0);
    std::u16string out;
    Status st = b.get(op::getFirst, 0);
    for (; st == 0; st = b.get(op::getNext, 0, b.key)) out += b.record.substr(0, 4) + b.record.substr(12, 4) + u";";
    EXPECT_EQ(st, status::endOfFile);
    return out;
  }

  // Inserts D000, updates A000 (rest "X"), deletes B000.
  static void change(Block& b) {
    ASSERT_EQ(b.put(op::insert, rec(u"D000", u"DUP", u"C4")), 0);
    ASSERT_EQ(b.get(op::getEqual, 0, u"A000"), 0);
    ASSERT_EQ(b.put(op::update, rec(u"A000", u"ONE", u"C1", u"X")), 0);
    ASSERT_EQ(b.get(op::getEqual, 0, u"B000"), 0);
    ASSERT_EQ(b.erase(), 0);
  }

  std::string dir = tempDir();
  std::string path = dir + "/tx.dta";
  Options options;
};

const std::u16string kBefore = u"A000    ;B000    ;C000    ;";
const std::u16string kAfter = u"A000X   ;C000    ;D000    ;";

TEST_P(Transaction, ItsWritesCommitTogetherOrNotAtAll) {
  struct Case {
    const char* ending;
    // Ends the transaction on `b` of `e` (which it may destroy); the status
    // endTransaction is to give, or -1 when it is not called.
    std::function<void(std::unique_ptr<Engine>&, Block&)> end;
    std::u16string after;
  } cases[] = {
      {"end", [](auto& e, Block& b) { EXPECT_EQ(e->endTransaction(b.pb), 0); }, kAfter},
      {"abort", [](auto& e, Block& b) { EXPECT_EQ(e->abortTransaction(b.pb), 0); }, kBefore},
      {"close without end", [](auto&, Block& b) { EXPECT_EQ(b.close(), 0); }, kBefore},
      {"engine gone without end", [](auto& e, Block&) { e.reset(); }, kBefore},
      {"end after a refused write",
       [](auto& e, Block& b) {
         EXPECT_EQ(b.put(op::insert, rec(u"C000", u"DUP", u"C9")), status::duplicateKey);
         EXPECT_EQ(e->endTransaction(b.pb), status::duplicateKey);
       },
       kBefore},
  };
  for (const auto& c : cases) {
    SetUp();
    auto e = std::make_unique<Engine>(options);
    Block b(*e);
    ASSERT_EQ(b.open(path), 0);
    ASSERT_EQ(e->beginTransaction(b.pb), 0);
    change(b);
    EXPECT_EQ(seen(), kBefore) << c.ending << ": others see the file as it was until it ends";
    c.end(e, b);
    EXPECT_EQ(seen(), c.after) << c.ending;
    // What follows is written at once again, outside any transaction.
    if (e && b.pb.isSet() && e->openBlocks() > 0) {
      ASSERT_EQ(b.put(op::insert, rec(u"E000", u"TWO", u"C5")), 0) << c.ending;
      EXPECT_EQ(seen(), c.after + u"E000    ;") << c.ending;
    }
  }
}

TEST_P(Transaction, OneAtATimeAndNothingMovesFilesWhileItIsOpen) {
  Engine e{options};
  Block b(e), other(e);
  ASSERT_EQ(b.open(path), 0);
  ASSERT_EQ(other.open(path), 0);
  EXPECT_EQ(e.endTransaction(b.pb), status::noTransaction);
  EXPECT_EQ(e.abortTransaction(b.pb), status::noTransaction);
  ASSERT_EQ(e.beginTransaction(b.pb), 0);
  EXPECT_EQ(e.beginTransaction(b.pb), status::transactionActive);
  EXPECT_EQ(e.beginTransaction(other.pb), status::transactionActive);
  EXPECT_EQ(e.endTransaction(other.pb), status::noTransaction);
  // On a server these would commit the transaction half way.
  EXPECT_EQ(e.create(dir + "/new.dta", fixtureSpec(), false), status::transactionActive);
  EXPECT_EQ(e.rename(path, dir + "/moved.dta"), status::transactionActive);
  EXPECT_EQ(e.remove(dir + "/other.dta"), status::transactionActive);
  ASSERT_EQ(b.put(op::insert, rec(u"D000", u"DUP", u"C4")), 0);
  EXPECT_EQ(e.endTransaction(b.pb), 0);
  EXPECT_EQ(e.endTransaction(b.pb), status::noTransaction);
  PositionBlock none;
  EXPECT_EQ(e.beginTransaction(none), status::notOpen);
  EXPECT_EQ(seen(), u"A000    ;B000    ;C000    ;D000    ;");
}

// A process killed inside a transaction leaves the file as it was before,
// and whole.
TEST_P(Transaction, AKilledWriterLeavesNothingOfIt) {
  Child writer([this](int in, int out) {
    Engine e{options};
    Block b(e);
    char ok = b.open(path) == 0 && e.beginTransaction(b.pb) == 0 ? 'y' : 'n';
    for (int i = 0; ok == 'y' && i < 200; ++i) {
      std::u16string k = u"N" + std::u16string(1, char16_t(u'0' + i / 100)) +
                         std::u16string(1, char16_t(u'0' + i / 10 % 10)) + std::u16string(1, char16_t(u'0' + i % 10));
      if (b.put(op::insert, rec(k, u"DUP", k)) != 0) ok = 'n';
    }
    ASSERT_EQ(::write(out, &ok, 1), 1);
    wait(in);  // killed here
  });
  ASSERT_EQ(writer.receive(), 'y');
  writer.killNow();
  EXPECT_EQ(seen(), kBefore);
  if (GetParam() == Storage::Files) {
    Status st = 0;
    EXPECT_EQ(checkFile(path, st), std::vector<std::string>{});
    EXPECT_EQ(st, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, Transaction, ::testing::Values(Storage::Files, Storage::Server), storageName);

}  // namespace
