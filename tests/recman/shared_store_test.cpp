// What a shop shares beside its files: contents by name across processes,
// holds that conflict across sessions and die with their process, whole
// writes, and the schema's upgrade from the version without them.
#include "recman_child.h"
#include "recman_fixture.h"

#include <recman/shared.h>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace recman;
using namespace recman_test;

namespace {

// These tests drive SharedStore against a real PostgreSQL database and skip themselves when none
// is configured; only the last one runs without it, since it wants the connection to fail. The
// helpers turn store calls into plain strings and statuses, so two of the tests can be tables of
// steps. Those steps run in order on one store, and a row relies on the state the rows before it
// left. Where a second process is needed, a child gets a store of its own and answers over a pipe,
// which tells the test when a command has finished.
Options serverOptions() {
  Options o;
  if (auto s = q6test::freshServerDatabase()) o.server = *s;
  return o;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so a helper function would
// only leave itself and the test would go on with an empty conninfo.
#define NEED_SERVER(o) \
  if ((o).server.empty()) GTEST_SKIP() << "no test server"

std::string text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The length is passed explicitly, so embedded zero bytes reach the store and "" is written as a
// content of length 0.
Status put(SharedStore& s, const std::string& space, const std::string& name, const std::string& data) {
  return s.write(space, name, data.data(), data.size());
}

// Folds a failure into the returned text, so a table row can expect absence like any content: a
// missing name gives status 12 and thus "<12>".
std::string get(SharedStore& s, const std::string& space, const std::string& name) {
  std::vector<uint8_t> v;
  Status st = s.read(space, name, v);
  return st ? "<" + std::to_string(st) + ">" : text(v);
}

// Works on a connection of its own, beside any store. A failed connection ends as false, because
// libpq reports a null result as a fatal error. Statements joined by ";" go through one PQexec and
// so form one transaction: both take effect or neither does.
bool sql(const std::string& conninfo, const std::string& statement) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PGresult* r = PQexec(c, statement.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  PQfinish(c);
  return ok;
}

TEST(SharedStore, ContentsByName) {
  Options o = serverOptions();
  NEED_SERVER(o);
  SharedStore s{o};
  // The count 3 is needed: the literal starts with a zero byte and would otherwise make an empty
  // string.
  ASSERT_EQ(put(s, "file", "AUF/AUFTRLT.DAT", std::string("\0\1\2", 3)), 0) << s.lastError();
  ASSERT_EQ(put(s, "file", "AUF/AUFTRLT.ZWI", "zwi"), 0);
  ASSERT_EQ(put(s, "file", "KAPA.INI", "[x]"), 0);
  ASSERT_EQ(put(s, "settings", "KAPA.INI", "other space"), 0);
  ASSERT_EQ(put(s, "file", "empty", ""), 0);

  // `after` is read from the space "file" only; what a step does to other spaces is checked below
  // the loop.
  struct Case {
    const char* what;
    std::function<Status()> step;
    Status status;
    std::vector<std::pair<std::string, std::string>> after;  // file-space name, content
  };
  // The order matters. "zwi" starts in AUFTRLT.ZWI, replaces AUFTRLT.DAT, moves on to NEU.DAT and
  // ends in space "kapa" as q1. Status 12 stands for a missing name, 59 for a target that exists
  // when replacing was not allowed, even if the target is the source itself.
  std::vector<Case> cases = {
      {"read missing", [&] { std::vector<uint8_t> v; return s.read("file", "nothing", v); }, 12, {}},
      {"empty content exists", [&] { return s.exists("file", "empty") ? 0 : 12; }, 0, {{"empty", ""}}},
      {"overwrite whole", [&] { return put(s, "file", "KAPA.INI", "[y]"); }, 0, {{"KAPA.INI", "[y]"}}},
      {"spaces apart", [] { return Status(0); }, 0, {{"KAPA.INI", "[y]"}}},
      {"remove missing", [&] { return s.remove("file", "nothing"); }, 12, {}},
      {"rename missing", [&] { return s.rename("file", "nothing", "file", "x", true); }, 12, {{"x", "<12>"}}},
      {"rename onto existing, no replace",
       [&] { return s.rename("file", "AUF/AUFTRLT.ZWI", "file", "AUF/AUFTRLT.DAT", false); },
       59,
       {{"AUF/AUFTRLT.ZWI", "zwi"}, {"AUF/AUFTRLT.DAT", std::string("\0\1\2", 3)}}},
      {"rename replacing", [&] { return s.rename("file", "AUF/AUFTRLT.ZWI", "file", "AUF/AUFTRLT.DAT", true); },
       0,
       {{"AUF/AUFTRLT.ZWI", "<12>"}, {"AUF/AUFTRLT.DAT", "zwi"}}},
      {"rename to a new name", [&] { return s.rename("file", "AUF/AUFTRLT.DAT", "file", "AUF/NEU.DAT", false); },
       0,
       {{"AUF/AUFTRLT.DAT", "<12>"}, {"AUF/NEU.DAT", "zwi"}}},
      {"rename onto itself, no replace", [&] { return s.rename("file", "AUF/NEU.DAT", "file", "AUF/NEU.DAT", false); },
       59,
       {{"AUF/NEU.DAT", "zwi"}}},
      {"rename between spaces", [&] { return s.rename("file", "AUF/NEU.DAT", "kapa", "q1", false); },
       0,
       {{"AUF/NEU.DAT", "<12>"}}},
      {"remove", [&] { return s.remove("file", "empty"); }, 0, {{"empty", "<12>"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.step(), c.status) << c.what << ": " << s.lastError();
    for (const auto& [name, content] : c.after) EXPECT_EQ(get(s, "file", name), content) << c.what << ", " << name;
  }
  EXPECT_EQ(get(s, "settings", "KAPA.INI"), "other space");
  EXPECT_EQ(get(s, "kapa", "q1"), "zwi");

  // Written out of order, so the sorted result is the list's own work. AUFX shares the letters but
  // not the slash, so the prefix "AUF/" must leave it out.
  for (const char* n : {"AUF/b", "AUF/a", "AUFX", "A"}) ASSERT_EQ(put(s, "file", n, n), 0);
  std::vector<std::string> names;
  ASSERT_EQ(s.list("file", "AUF/", names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"AUF/a", "AUF/b"}));
  // An empty prefix matches the whole space. `names` still holds the two earlier entries, which
  // the call has to replace, not extend.
  ASSERT_EQ(s.list("file", "", names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "AUF/a", "AUF/b", "AUFX", "KAPA.INI"}));

  // A second store (another workstation) sees the same.
  SharedStore other{o};
  EXPECT_EQ(get(other, "file", "AUF/b"), "AUF/b");
}

// A second process with a store of its own, driven by commands: 'x' and 's'
// take an exclusive or shared hold on file/N, 'r' releases it, 'd' removes
// file/N, 'm' renames file/M to file/N.
struct Workstation {
  // The store is built inside the child, so its session belongs to that process alone. The hold is
  // declared after the store and is therefore destroyed before it.
  explicit Workstation(const Options& o)
      : child([o](int in, int out) {
          SharedStore s{o};
          std::unique_ptr<SharedStore::Hold> h;
          for (char c; (c = wait(in)) != 0;) {
            Status st = 0;
            if (c == 'x' || c == 's') {
              st = s.hold("file", "N", c == 'x', h);
            } else if (c == 'r') {
              h.reset();
            } else if (c == 'd') {
              st = s.remove("file", "N");
            } else if (c == 'm') {
              // Replacing is allowed here, so an existing N cannot be what refuses the rename.
              st = s.rename("file", "M", "file", "N", true);
            }
            tell(out, code(st));
          }
        }) {}
  // The child answers after carrying out the command, so its hold is in place or gone when this
  // returns.
  char ask(char c) {
    child.send(c);
    return child.receive();
  }
  Child child;
};

TEST(SharedStore, HoldsConflictAcrossProcessesAndWithinOneStore) {
  Options o = serverOptions();
  NEED_SERVER(o);
  Workstation ws{o};
  SharedStore s{o};
  ASSERT_EQ(put(s, "file", "N", "n"), 0);
  ASSERT_EQ(put(s, "file", "M", "m"), 0);
  std::unique_ptr<SharedStore::Hold> a, b;

  struct Case {
    const char* what;
    char other;   // command to the other process, 0 = none
    char expect;  // its answer
    std::function<Status()> here;
    Status hereStatus;
  };
  // 85 is the refusal for a conflicting hold. A hold taken into a local `c` ends with its lambda,
  // so only `a` and `b` last between rows. The row sending 'r' drops the child's shared hold,
  // leaving `a` as the one thing that refuses the next 'x'.
  std::vector<Case> cases = {
      {"exclusive there", 'x', '0', nullptr, 0},
      {"exclusive here refused", 0, 0, [&] { return s.hold("file", "N", true, a); }, 85},
      {"shared here refused", 0, 0, [&] { return s.hold("file", "N", false, a); }, 85},
      {"remove here refused", 0, 0, [&] { return s.remove("file", "N"); }, 85},
      {"rename onto it refused", 0, 0, [&] { return s.rename("file", "M", "file", "N", true); }, 85},
      {"another name is free", 0, 0, [&] { return s.hold("file", "M", true, b); }, 0},
      {"released there", 'r', '0', [&] { return s.hold("file", "N", false, a); }, 0},
      {"held again into the same place", 0, 0, [&] { return s.hold("file", "N", false, a); }, 0},
      {"second shared here", 0, 0, [&] { std::unique_ptr<SharedStore::Hold> c; return s.hold("file", "N", false, c); }, 0},
      {"exclusive here beside own shared", 0, 0, [&] { std::unique_ptr<SharedStore::Hold> c; return s.hold("file", "N", true, c); }, 85},
      {"shared there beside shared here", 's', '0', nullptr, 0},
      {"exclusive there refused", 'r', '0', nullptr, 0},
      {"", 'x', code(85), nullptr, 0},
      {"remove there refused while held here", 'd', code(85), nullptr, 0},
      {"own hold no obstacle to remove", 0, 0, [&] { return s.remove("file", "N"); }, 0},
      {"rename there onto a held name refused", 'm', code(85), nullptr, 0},
      {"free again", 0, 0, [&] { a.reset(); b.reset(); return Status(0); }, 0},
      {"exclusive there now", 'x', '0', nullptr, 0},
  };
  for (const Case& c : cases) {
    // The other process goes first: in "released there" the local hold succeeds only because the
    // child has already let go.
    if (c.other) {
      EXPECT_EQ(ws.ask(c.other), c.expect) << c.what;
    }
    if (c.here) {
      EXPECT_EQ(c.here(), c.hereStatus) << c.what << ": " << s.lastError();
    }
  }
}

TEST(SharedStore, AHoldDiesWithItsProcess) {
  Options o = serverOptions();
  NEED_SERVER(o);
  Workstation ws{o};
  // Nothing was written under N in this test: a hold is on the name and needs no content.
  ASSERT_EQ(ws.ask('x'), '0');
  SharedStore s{o};
  std::unique_ptr<SharedStore::Hold> h;
  // Shows the hold was really in force before the kill; otherwise the later success would prove
  // nothing.
  ASSERT_EQ(s.hold("file", "N", true, h), 85);
  ws.child.killNow();
  // The server ends the session when it sees the connection close.
  Status st = 85;
  // Gives up after 1000 tries with 10 ms between them, about ten seconds. A status other than 85
  // ends the loop at once.
  for (int i = 0; i < 1000 && st == 85; ++i) {
    st = s.hold("file", "N", true, h);
    if (st == 85) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(st, 0);
}

TEST(SharedStore, AWriterKilledAtAnyMomentLeavesOldOrNew) {
  Options o = serverOptions();
  NEED_SERVER(o);
  constexpr size_t size = 4 << 20;
  Child writer([o](int in, int out) {
    SharedStore s{o};
    wait(in);
    // Neighbouring writes differ in their letter, so a content put together from two of them shows
    // up as mixed bytes.
    for (char c = 'a';; c = c == 'z' ? 'a' : char(c + 1)) {
      std::string content(size, c);
      if (s.write("file", "big", content.data(), content.size())) _exit(1);
      tell(out, c);
    }
  });
  writer.send('g');
  // Three answers mean three finished writes, so a content must exist whatever write the kill
  // interrupts.
  for (int i = 0; i < 3; ++i) ASSERT_NE(writer.receive(), 0);
  writer.killNow();
  SharedStore s{o};
  std::vector<uint8_t> v;
  ASSERT_EQ(s.read("file", "big", v), 0);
  ASSERT_EQ(v.size(), size);
  EXPECT_EQ(std::count(v.begin(), v.end(), v[0]), long(size)) << "a mixed content";
}

TEST(SharedStore, AVersionOneServerIsUpgradedAndANewerOneRefused) {
  Options o = serverOptions();
  NEED_SERVER(o);
  std::string dir = tempDir();
  o.serverRoot = dir;
  {
    Engine e{o};
    ASSERT_EQ(e.create(dir + "/a.dta", fixtureSpec(), false), 0);
  }
  // Puts the database back to version 1. The engine above is already destroyed, so its session
  // cannot block the DROP.
  ASSERT_TRUE(sql(o.server, "DROP TABLE recman_shared, recman_shared_holds; UPDATE recman_format SET version = 1"));
  {
    SharedStore s{o};
    // Succeeds only if the store has recreated the dropped tables; the file made before must
    // survive that.
    ASSERT_EQ(put(s, "file", "KAPA.INI", "k"), 0) << s.lastError();
    Engine e{o};
    EXPECT_TRUE(e.exists(dir + "/a.dta"));
  }
  ASSERT_TRUE(sql(o.server, "UPDATE recman_format SET version = 3"));
  SharedStore s{o};
  EXPECT_EQ(put(s, "file", "KAPA.INI", "k"), status::ioError);
  EXPECT_NE(s.lastError().find("format version"), std::string::npos) << s.lastError();
  Engine e{o};
  Block b{e};
  EXPECT_EQ(b.open(dir + "/a.dta"), status::ioError);
}

TEST(SharedStore, NoServerGivesTwentyAndWords) {
  Options o;
  // libpq takes a host that starts with a slash as a directory of Unix sockets. The fresh folder
  // has none, so connecting fails locally, without any network.
  o.server = "host=" + tempDir() + " port=1";
  SharedStore s{o};
  std::vector<uint8_t> v;
  EXPECT_EQ(s.read("file", "x", v), status::serverUnavailable);
  // A bool cannot tell an unreachable server from a missing name; lastError carries the
  // difference.
  EXPECT_FALSE(s.exists("file", "x"));
  EXPECT_NE(s.lastError().find("socket"), std::string::npos) << s.lastError();
}

}  // namespace
