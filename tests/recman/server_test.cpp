// The record manager on a server that goes away and comes back: a clear
// status while it is away, nothing acknowledged lost, work goes on after.
#include "recman_fixture.h"

#include <recman/shared.h>

#include <cstdlib>
#include <fstream>

using namespace recman;
using namespace recman_test;

namespace {

// A cluster of this test's own, so that stopping it disturbs no other test.
// With `primary`, a streaming standby of it that it waits for on every
// commit (synchronous).
class OwnCluster {
 public:
  explicit OwnCluster(const OwnCluster* primary = nullptr) : state_(tempDir() + "/cluster") {
    ok_ = primary ? run("standby", primary->state_) : run("start");
  }
  ~OwnCluster() { run("stop"); }
  bool ok() const { return ok_; }
  std::string conninfo() const {
    std::ifstream in(state_);
    std::string c;
    std::getline(in, c);
    return c;
  }
  // One of "host=", "port=" of the connection string.
  std::string part(const std::string& name) const {
    std::string c = conninfo();
    size_t at = c.find(name);
    return at == std::string::npos ? "" : c.substr(at + name.size(), c.find(' ', at) - at - name.size());
  }
  bool run(const char* what, const std::string& extra = "") const {
    std::string cmd = std::string(Q6_SOURCE_DIR "/scripts/pg-cluster ") + what + " " + state_ + " " + extra +
                      " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

 private:
  std::string state_;
  bool ok_ = false;
};

uint64_t records(Engine& e, const PositionBlock& pb) {
  FileSpec s;
  uint64_t n = 0;
  EXPECT_EQ(e.spec(pb, s, n), 0);
  return n;
}

TEST(ServerGoneAway, StatusTwentyWhileAwayAndEveryAcknowledgedRecordAfter) {
  OwnCluster cluster;
  if (!cluster.ok()) GTEST_SKIP() << "no PostgreSQL server binaries";
  std::string dir = tempDir(), path = dir + "/fix.dta";
  Options o;
  o.server = cluster.conninfo();
  o.serverRoot = dir;
  Engine e{o};
  ASSERT_EQ(e.create(path, fixtureSpec(), false), 0);
  Block b{e};
  ASSERT_EQ(b.open(path), 0);
  for (auto r : {rec(u"A000", u"DUP", u"C1"), rec(u"B000", u"DUP", u"C2"), rec(u"C000", u"ONE", u"C3")})
    ASSERT_EQ(b.put(op::insert, r), 0);

  ASSERT_TRUE(cluster.run("pause"));
  EXPECT_EQ(b.put(op::insert, rec(u"D000", u"TWO", u"C4")), status::serverUnavailable);
  EXPECT_EQ(b.get(op::getFirst, 0), status::serverUnavailable);
  Block other{e};
  EXPECT_EQ(other.open(path), status::serverUnavailable);
  EXPECT_FALSE(e.lastError().empty());

  ASSERT_TRUE(cluster.run("resume"));
  ASSERT_EQ(b.get(op::getFirst, 0), 0);
  EXPECT_EQ(b.record.substr(0, 4), u"A000");
  EXPECT_EQ(records(e, b.pb), 3u);
  ASSERT_EQ(b.put(op::insert, rec(u"D000", u"TWO", u"C4")), 0);
  EXPECT_EQ(b.close(), 0);
  ASSERT_EQ(other.open(path), 0);
  EXPECT_EQ(records(e, other.pb), 4u);
  // The lock session of a block opened after the restart works again.
  ASSERT_EQ(other.get(op::getEqual + 200, 0, u"B000"), 0);
  EXPECT_EQ(other.close(), 0);
}

// The shared store's session comes back by itself, but not while it held
// names: a renewed session would not hold them, and its holder would go on
// writing as if it did.
TEST(ServerGoneAway, TheSharedStoreComesBackOnceNoNameIsHeld) {
  OwnCluster cluster;
  if (!cluster.ok()) GTEST_SKIP() << "no PostgreSQL server binaries";
  Options o;
  o.server = cluster.conninfo();
  SharedStore s{o};
  ASSERT_EQ(s.write("file", "KAPA.INI", "k", 1), 0) << s.lastError();
  std::unique_ptr<SharedStore::Hold> hold;
  ASSERT_EQ(s.hold("file", "AUF/AUFTRLT.DAT", true, hold), 0);

  ASSERT_TRUE(cluster.run("pause"));
  std::vector<uint8_t> v;
  EXPECT_EQ(s.read("file", "KAPA.INI", v), status::serverUnavailable);
  ASSERT_TRUE(cluster.run("resume"));
  EXPECT_EQ(s.read("file", "KAPA.INI", v), status::serverUnavailable);
  EXPECT_NE(s.lastError().find("held"), std::string::npos) << s.lastError();
  hold.reset();
  ASSERT_EQ(s.read("file", "KAPA.INI", v), 0) << s.lastError();
  EXPECT_EQ(v, std::vector<uint8_t>{'k'});
  EXPECT_EQ(s.hold("file", "AUF/AUFTRLT.DAT", true, hold), 0);
}

TEST(ServerGoneAway, AServerThatIsNotThereGivesTwentyAndWords) {
  Options o;
  o.server = "host=" + tempDir() + " port=1";  // a folder without a server's socket
  o.serverRoot = tempDir();
  Engine e{o};
  Block b{e};
  EXPECT_EQ(b.open(o.serverRoot + "/x.dta"), status::serverUnavailable);
  EXPECT_EQ(e.create(o.serverRoot + "/x.dta", fixtureSpec(), false), status::serverUnavailable);
  EXPECT_FALSE(e.exists(o.serverRoot + "/x.dta"));
  EXPECT_NE(e.lastError().find("socket"), std::string::npos) << e.lastError();
}

// Workstations name both servers; the one that takes writes serves them.
// The primary dies, the standby is promoted: every acknowledged record is
// there, a write sent to the dead primary says 20 and did not happen, and
// work goes on on the new primary after one reconnect.
TEST(Standby, APromotedStandbyTakesOverWithEveryAcknowledgedRecord) {
  OwnCluster primary;
  if (!primary.ok()) GTEST_SKIP() << "no PostgreSQL server binaries";
  OwnCluster standby(&primary);
  ASSERT_TRUE(standby.ok());
  std::string dir = tempDir(), path = dir + "/fix.dta";
  Options o;
  o.server = "host=" + primary.part("host=") + "," + standby.part("host=") + " port=" + primary.part("port=") + "," +
             standby.part("port=") + " user=q6 dbname=postgres target_session_attrs=read-write";
  o.serverRoot = dir;
  Engine e{o};
  ASSERT_EQ(e.create(path, fixtureSpec(), false), 0) << e.lastError();
  Block b{e}, held{e};
  ASSERT_EQ(b.open(path), 0);
  for (auto r : {rec(u"A000", u"DUP", u"C1"), rec(u"B000", u"DUP", u"C2"), rec(u"C000", u"ONE", u"C3")})
    ASSERT_EQ(b.put(op::insert, r), 0);
  ASSERT_EQ(held.open(path), 0);
  ASSERT_EQ(held.get(op::getEqual + 200, 0, u"A000"), 0);

  ASSERT_TRUE(primary.run("crash"));
  EXPECT_EQ(b.put(op::insert, rec(u"D000", u"TWO", u"C4")), status::serverUnavailable);
  EXPECT_FALSE(e.lastError().empty());
  ASSERT_TRUE(standby.run("promote"));

  ASSERT_EQ(b.get(op::getFirst, 0), 0) << e.lastError();
  EXPECT_EQ(records(e, b.pb), 3u);  // all three acknowledged, the refused one not
  ASSERT_EQ(b.put(op::insert, rec(u"D000", u"TWO", u"C4")), 0);
  // The lock held on the dead primary is gone with it: its block is told,
  // and a block opened now locks on the new primary.
  EXPECT_EQ(held.get(op::getEqual + 200, 0, u"B000"), status::serverUnavailable);
  Block fresh{e};
  ASSERT_EQ(fresh.open(path), 0) << e.lastError();
  EXPECT_EQ(fresh.get(op::getEqual + 200, 0, u"A000"), 0);
  EXPECT_EQ(records(e, fresh.pb), 4u);

  // Another workstation starting now finds the new primary by itself.
  Engine other{o};
  Block theirs{other};
  ASSERT_EQ(theirs.open(path), 0) << other.lastError();
  EXPECT_EQ(theirs.get(op::getEqual + 200, 0, u"A000"), status::recordLocked);
  EXPECT_EQ(records(other, theirs.pb), 4u);
}

}  // namespace
