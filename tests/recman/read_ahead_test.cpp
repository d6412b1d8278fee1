// Walks on the server read several rows per round trip. What was read ahead
// is delivered as it was when it arrived; a write on the same engine, a
// locking read and any call that moves the position elsewhere drop it; a row
// another workstation changed or deleted since then is an 80 on update or
// delete, as for any record changed after it was read.
#include "recman_fixture.h"

#include <functional>
#include <memory>
#include <string>

using namespace recman;
using namespace recman_test;

namespace {

std::u16string num(int i) {
  std::u16string s = u"K000";
  s[1] = char16_t(u'0' + i / 100), s[2] = char16_t(u'0' + i / 10 % 10), s[3] = char16_t(u'0' + i % 10);
  return s;
}
std::u16string entry(int i, std::u16string rest = u"old") {
  std::u16string c = num(i);
  c[0] = u'C';
  return rec(num(i), u"DUP", c, rest);
}

class ReadAhead : public ::testing::Test {
 public:
  void SetUp() override {
    RECMAN_NEED_STORAGE(mine->options(), Storage::Server);
    path = dir + "/walk.dta";
    ASSERT_EQ(mine->create(path, fixtureSpec(), true), 0);
    Block b{*mine};
    ASSERT_EQ(b.open(path), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(b.put(op::insert, entry(i)), 0);
    ASSERT_EQ(b.close(), 0);
    // Another workstation: an engine of its own on the same database.
    other = std::make_unique<Engine>(mine->options());
  }

  std::string dir = tempDir(), path;
  std::unique_ptr<Engine> mine = std::make_unique<Engine>(storageOptions(Storage::Server, dir));
  std::unique_ptr<Engine> other;
};

// Changes record `i` (or deletes it) through a block of `e` of its own.
void change(Engine& e, const std::string& path, int i, bool erase) {
  Block x{e};
  ASSERT_EQ(x.open(path), 0);
  ASSERT_EQ(x.get(op::getEqual, 0, num(i)), 0);
  if (erase) ASSERT_EQ(x.erase(), 0);
  else ASSERT_EQ(x.put(op::update, entry(i, u"new")), 0);
  ASSERT_EQ(x.close(), 0);
}

std::u16string rest(const Block& b) { return b.record.substr(12, 3); }

struct Case {
  const char* name;
  // Runs after get-first and get-next on key 0 (K001 current, rows ahead).
  std::function<void(ReadAhead&, Block&)> act;
};

TEST_F(ReadAhead, TheRulesOfRowsReadAhead) {
  auto same = [](int op, int keyNum, std::u16string k, std::u16string want, std::u16string wantRest = u"old") {
    return [=](Block& b) {
      ASSERT_EQ(b.get(op, keyNum, k), 0);
      EXPECT_EQ(b.record.substr(0, 4), want);
      EXPECT_EQ(rest(b), wantRest);
    };
  };
  std::vector<Case> cases = {
      {"a write on the same engine drops them: the next row comes as written",
       [&](ReadAhead& t, Block& b) {
         change(*t.mine, t.path, 2, false);
         same(op::getNext, 0, u"", u"K002", u"new")(b);
       }},
      {"a row another workstation changed: delivered as read, its update gives 80",
       [&](ReadAhead& t, Block& b) {
         change(*t.other, t.path, 2, false);
         same(op::getNext, 0, u"", u"K002", u"old")(b);
         EXPECT_EQ(b.put(op::update, entry(2, u"mys")), status::conflict);
         same(op::getEqual, 0, u"K002", u"K002", u"new")(b);
       }},
      {"a row another workstation deleted: delivered as read, its delete gives 80, the walk goes on",
       [&](ReadAhead& t, Block& b) {
         change(*t.other, t.path, 2, true);
         same(op::getNext, 0, u"", u"K002")(b);
         EXPECT_EQ(b.erase(), status::conflict);
         same(op::getNext, 0, u"", u"K003")(b);
         EXPECT_EQ(b.get(op::getEqual, 0, u"K002"), status::keyNotFound);
       }},
      {"a locking get-next reads afresh",
       [&](ReadAhead& t, Block& b) {
         change(*t.other, t.path, 2, false);
         same(op::getNext + 200, 0, u"", u"K002", u"new")(b);
         EXPECT_EQ(b.put(op::update, entry(2, u"mys")), 0);
       }},
      {"get equal moves the position elsewhere: next continues from there",
       [&](ReadAhead& t, Block& b) {
         change(*t.other, t.path, 21, false);
         same(op::getEqual, 0, u"K020", u"K020")(b);
         same(op::getNext, 0, u"", u"K021", u"new")(b);
       }},
      {"get previous after get next: the row before, then forward again",
       [&](ReadAhead&, Block& b) {
         same(op::getPrevious, 0, u"", u"K000")(b);
         same(op::getNext, 0, u"", u"K001")(b);
         same(op::getNext, 0, u"", u"K002")(b);
       }},
      {"a walk to the end delivers every row once, in order",
       [&](ReadAhead&, Block& b) {
         for (int i = 2; i < 40; ++i) same(op::getNext, 0, u"", num(i))(b);
         EXPECT_EQ(b.get(op::getNext, 0), status::endOfFile);
         same(op::getPrevious, 0, u"", u"K038")(b);
       }},
      {"another key: next gives 7, the walk on key 0 is not served from the rows ahead",
       [&](ReadAhead& t, Block& b) {
         EXPECT_EQ(b.get(op::getNext, 1), status::differentKeyNumber);
         change(*t.other, t.path, 2, false);
         same(op::getEqual, 0, u"K001", u"K001")(b);
         same(op::getNext, 0, u"", u"K002", u"new")(b);
       }},
      {"step next after a write on the same engine reads afresh",
       [&](ReadAhead& t, Block& b) {
         same(op::stepFirst, 0, u"", u"K000")(b);
         same(op::stepNext, 0, u"", u"K001")(b);
         change(*t.mine, t.path, 2, false);
         same(op::stepNext, 0, u"", u"K002", u"new")(b);
         change(*t.other, t.path, 3, true);
         same(op::stepNext, 0, u"", u"K003")(b);  // read ahead before the delete
         EXPECT_EQ(b.erase(), status::conflict);
         same(op::stepPrevious, 0, u"", u"K002", u"new")(b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Block b{*mine};
    ASSERT_EQ(b.open(path), 0);
    ASSERT_EQ(b.get(op::getFirst, 0), 0);
    ASSERT_EQ(b.get(op::getNext, 0), 0);
    EXPECT_EQ(b.record.substr(0, 4), u"K001");
    c.act(*this, b);
    EXPECT_EQ(b.close(), 0);
    other.reset();
  }
}

}  // namespace
