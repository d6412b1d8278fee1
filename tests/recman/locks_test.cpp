// Record locks between position blocks and processes, exclusive opens, and
// a writer killed mid-stream: on the embedded files and on the server.
#include "recman_child.h"
#include "recman_fixture.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace recman;
using namespace recman_test;

namespace {

class Locks : public ::testing::TestWithParam<Storage> {
 protected:
  void SetUp() override {
    RECMAN_NEED_STORAGE(opts, GetParam());
    path = tempDir() + "/locks.dta";
    Engine e{opts};
    ASSERT_EQ(e.create(path, fixtureSpec(), true), 0);
    Block b(e);
    ASSERT_EQ(b.open(path), 0);
    for (auto r : {rec(u"A000", u"DUP", u"C1"), rec(u"B000", u"DUP", u"C2"), rec(u"C000", u"ONE", u"C3")})
      ASSERT_EQ(b.put(op::insert, r), 0);
  }
  std::string path;
  // One database for the whole test on the server: SetUp may run again.
  Options opts = storageOptions(GetParam(), tempDir());
};

// What only a folder of files has: files replaced under the engine, media.
class FileLocks : public Locks {};

constexpr int lockNoWait = op::getEqual + op::lockNoWait;

TEST_P(Locks, TwoBlocksOfOneProcessAndEveryRelease) {
  struct Release {
    const char* name;
    std::function<void(Block&)> act;
    Status afterwards;  // the other block's locking read of A000
  };
  std::vector<Release> releases = {
      {"update", [](Block& x) { ASSERT_EQ(x.put(op::update, rec(u"A000", u"DUP", u"C1", u"u")), 0); }, 0},
      {"delete", [](Block& x) { ASSERT_EQ(x.erase(), 0); }, 4},
      {"locking read of another record", [](Block& x) { ASSERT_EQ(x.get(lockNoWait, 0, u"B000"), 0); }, 0},
      {"unlock", [](Block& x) { ASSERT_EQ(x.unlock(), 0); }, 0},
      {"close", [](Block& x) { ASSERT_EQ(x.close(), 0); }, 0},
  };
  for (const Release& r : releases) {
    SCOPED_TRACE(r.name);
    SetUp();
    Engine e{opts};
    Block one(e), two(e);
    ASSERT_EQ(one.open(path), 0);
    ASSERT_EQ(two.open(path), 0);
    ASSERT_EQ(one.get(lockNoWait, 0, u"A000"), 0);
    EXPECT_EQ(one.get(lockNoWait, 0, u"A000"), 0);  // its own lock again
    EXPECT_EQ(two.get(lockNoWait, 0, u"A000"), 84);
    ASSERT_EQ(two.get(op::getEqual, 0, u"A000"), 0);  // reading without a lock is fine
    EXPECT_EQ(two.put(op::update, rec(u"A000", u"DUP", u"C1", u"x")), 84);
    EXPECT_EQ(two.erase(), 84);
    ASSERT_EQ(one.get(op::getEqual, 0, u"C000"), 0);  // a plain read keeps the lock
    EXPECT_EQ(two.get(lockNoWait, 0, u"A000"), 84);
    ASSERT_EQ(one.get(op::getEqual, 0, u"A000"), 0);
    r.act(one);
    EXPECT_EQ(two.get(lockNoWait, 0, u"A000"), r.afterwards);
  }
  Engine e{opts};
  Block x(e);
  ASSERT_EQ(x.open(path), 0);
  EXPECT_EQ(x.unlock(), 81);
}

TEST_P(Locks, BetweenProcessesUntilUnlockOrDeath) {
  Child child([&](int in, int out) {
    Engine e{opts};
    Block b(e);
    if (b.open(path) != 0) _exit(2);
    tell(out, code(b.get(lockNoWait, 0, u"A000")));
    while (char c = wait(in)) {
      if (c == 'u') tell(out, code(b.unlock()));
      if (c == 'l') tell(out, code(b.get(lockNoWait, 0, u"A000")));
      if (c == 'b') tell(out, code(b.get(lockNoWait, 0, u"B000")));
    }
  });
  ASSERT_EQ(child.receive(), code(0));
  Options quick = opts;
  quick.lockWaitMs = 30;
  Engine e{quick};
  Block b(e);
  ASSERT_EQ(b.open(path), 0);
  EXPECT_EQ(b.get(lockNoWait, 0, u"A000"), 84);
  EXPECT_EQ(b.get(op::getEqual + op::lockWait, 0, u"A000"), 84);  // the wait is bounded
  ASSERT_EQ(b.get(op::getEqual, 0, u"A000"), 0);
  EXPECT_EQ(b.put(op::update, rec(u"A000", u"DUP", u"C1", u"p")), 84);
  child.send('u');
  ASSERT_EQ(child.receive(), code(0));
  ASSERT_EQ(b.get(lockNoWait, 0, u"A000"), 0);
  child.send('l');
  EXPECT_EQ(child.receive(), code(84));
  ASSERT_EQ(b.close(), 0);
  child.send('l');
  ASSERT_EQ(child.receive(), code(0));
  child.send('b');  // now it holds B000
  ASSERT_EQ(child.receive(), code(0));
  ASSERT_EQ(b.open(path), 0);
  EXPECT_EQ(b.get(lockNoWait, 0, u"A000"), 0);  // released by its read of B000
  EXPECT_EQ(b.get(lockNoWait, 0, u"B000"), 84);
  child.killNow();
  // A server lets go of a dead session's locks once it sees the connection
  // drop: wait for that, boundedly (files let go with the process at once).
  Status st = b.get(lockNoWait, 0, u"B000");
  for (int i = 0; i < 2000 && st == 84 && GetParam() == Storage::Server; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    st = b.get(lockNoWait, 0, u"B000");
  }
  EXPECT_EQ(st, 0);
}

TEST_P(Locks, WaitingLockGetsTheRecordWhenReleased) {
  Engine holder{opts}, waiter{opts};
  Block h(holder), w(waiter);
  ASSERT_EQ(h.open(path), 0);
  ASSERT_EQ(w.open(path), 0);
  ASSERT_EQ(h.get(lockNoWait, 0, u"A000"), 0);
  std::thread releaser([&] { EXPECT_EQ(h.unlock(), 0); });
  EXPECT_EQ(w.get(op::getEqual + op::lockWait, 0, u"A000"), 0);
  releaser.join();
}

TEST_P(Locks, ExclusiveOpenBothWays) {
  Child child([&](int in, int out) {
    Engine e{opts};
    Block b(e);
    while (char c = wait(in)) {
      if (c == 'x') tell(out, code(b.open(path, mode::exclusive)));
      if (c == 'c') tell(out, code(b.close()));
    }
  });
  child.send('x');
  ASSERT_EQ(child.receive(), code(0));
  Engine e{opts};
  Block b(e);
  EXPECT_EQ(b.open(path), 85);
  EXPECT_EQ(b.open(path, mode::exclusive), 85);
  EXPECT_EQ(e.create(path, fixtureSpec(), true), 85);  // an open file is not replaced
  child.send('c');
  ASSERT_EQ(child.receive(), code(0));
  ASSERT_EQ(b.open(path), 0);
  child.send('x');
  EXPECT_EQ(child.receive(), code(85));
  // In one process too: a second block cannot open exclusively.
  Block other(e);
  EXPECT_EQ(other.open(path, mode::exclusive), 85);
  ASSERT_EQ(b.close(), 0);
  ASSERT_EQ(other.open(path, mode::readOnly), 0);
  EXPECT_EQ(other.put(op::insert, rec(u"Z000", u"Z", u"Z")), 46);
}

TEST_P(FileLocks, FileReplacedByAnotherProcessIsSeenFresh) {
  // This process keeps the file cached, with writes of its own, while
  // another process replaces it.
  for (char how : {'r', 'd', 'm'}) {
    SCOPED_TRACE(how);
    SetUp();
    Child child([&](int in, int out) {
      char c = wait(in);
      std::string target = c == 'm' ? path + ".new" : path;
      if (c == 'd') ::unlink(path.c_str());
      Status st;
      {
        Engine e{opts};
        st = e.create(target, fixtureSpec(), c == 'r');
        Block b(e);
        if (st == 0) st = b.open(target);
        if (st == 0) st = b.put(op::insert, rec(u"R000", u"NEW", u"N1"));
        if (st == 0) st = b.close();
      }
      // Moved in only once its writer has let go of it, as a restore would.
      if (c == 'm' && st == 0 && ::rename(target.c_str(), path.c_str()) != 0) st = 99;
      tell(out, code(st));
    });
    Engine e{opts};
    Block b(e);
    ASSERT_EQ(b.open(path), 0);
    ASSERT_EQ(b.put(op::insert, rec(u"D000", u"DUP", u"C4")), 0);
    ASSERT_EQ(b.close(), 0);
    child.send(how);
    ASSERT_EQ(child.receive(), code(0));
    ASSERT_EQ(b.open(path), 0);
    ASSERT_EQ(b.get(op::getFirst, 0), 0);
    EXPECT_EQ(b.record.substr(0, 4), u"R000");
    EXPECT_EQ(b.get(op::getNext, 0, b.key), 9);
    ASSERT_EQ(b.close(), 0);
    Status st = 0;
    EXPECT_EQ(checkFile(path, st), std::vector<std::string>{});
  }
}

TEST_P(Locks, KilledWriterLosesNoAcknowledgedRecord) {
  Child child([&](int, int out) {
    Engine e{opts};
    Block b(e);
    if (b.open(path) != 0) _exit(2);
    for (uint32_t i = 0;; ++i) {
      std::u16string k = u"K" + std::u16string(1, char16_t(u'0' + i % 10)) + char16_t(0x100 + i / 10) + u"0";
      if (b.put(op::insert, rec(k, u"CR", std::u16string(1, char16_t(0x4000 + i)))) != 0) _exit(4);
      if (write(out, &i, sizeof i) != sizeof i) _exit(5);
    }
  });
  std::vector<uint32_t> acked;
  uint32_t i;
  while (acked.size() < 200 && read(child.from, &i, sizeof i) == sizeof i) acked.push_back(i);
  child.killNow();
  while (read(child.from, &i, sizeof i) == sizeof i) acked.push_back(i);
  ASSERT_GE(acked.size(), 200u);

  Engine e{opts};
  Block b(e);
  ASSERT_EQ(b.open(path), 0);
  for (uint32_t n : acked) {
    std::u16string k = u"K" + std::u16string(1, char16_t(u'0' + n % 10)) + char16_t(0x100 + n / 10) + u"0";
    ASSERT_EQ(b.get(op::getEqual, 0, k), 0) << n;
  }
  if (GetParam() == Storage::Files) {
    Status st = 0;
    EXPECT_EQ(checkFile(path, st), std::vector<std::string>{});
    EXPECT_EQ(st, 0);
  }
}

// On a read-only medium the file reads as usual; a lock, an exclusive open
// and a write are refused as access denied (46), not as held elsewhere.
TEST_P(FileLocks, ReadOnlyMediumReadsAndRefusesLocksAndWrites) {
  std::string dir = path.substr(0, path.rfind('/'));
  Child child([&](int, int out) {
    // A mount namespace of its own, where the folder is mounted read-only.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      tell(out, 'S');
      return;
    }
    Engine e{opts};
    Block b(e), other(e);
    tell(out, code(b.open(path)));
    tell(out, code(b.get(op::getEqual, 0, u"B000")));
    tell(out, code(b.get(lockNoWait, 0, u"B000")));
    tell(out, code(b.put(op::insert, rec(u"D000", u"ONE", u"C4"))));
    tell(out, code(other.open(path, mode::exclusive)));
  });
  char first = child.receive();
  if (first == 'S') GTEST_SKIP() << "no mount namespace for a read-only mount here";
  std::string got(1, first);
  for (int i = 0; i < 4; ++i) got += child.receive();
  const std::string want = {code(0), code(0), code(46), code(46), code(46)};
  EXPECT_EQ(got, want);  // open, read, locking read, insert, exclusive open
}

INSTANTIATE_TEST_SUITE_P(Storage, Locks, ::testing::Values(Storage::Files, Storage::Server), storageName);
INSTANTIATE_TEST_SUITE_P(Storage, FileLocks, ::testing::Values(Storage::Files), storageName);

}  // namespace
