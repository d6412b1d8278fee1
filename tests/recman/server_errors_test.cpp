// What a workstation is told when the server will not serve it, by cause:
// not there, a wrong password, a grant missing, a schema of another version.
// And record locks keyed so that no two records of a shop share one.
#include "recman_fixture.h"

#include <gmock/gmock.h>
#include <libpq-fe.h>

#include <atomic>
#include <unistd.h>

using namespace recman;
using namespace recman_test;
using ::testing::HasSubstr;

namespace {

// Runs statements as the test server's superuser; false with the error.
bool sql(const std::string& conninfo, const std::string& statements, std::string* error = nullptr) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PGresult* r = PQexec(c, statements.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok && error) *error = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  return ok;
}

std::string uniqueRole(const char* what) {
  static std::atomic<int> n{0};
  return std::string("q6t_") + what + "_" + std::to_string(getpid()) + "_" + std::to_string(n++);
}

// The grants of a workstation's role as the docs give them.
const char* const kDocumentedGrants =
    "GRANT USAGE ON SCHEMA public TO {r};"
    "GRANT SELECT ON recman_format TO {r};"
    "GRANT SELECT, INSERT, UPDATE, DELETE ON recman_files, recman_records, recman_keys, recman_shared,"
    " recman_shared_holds TO {r};"
    "GRANT USAGE ON SEQUENCE recman_ids, recman_files_id_seq, recman_shared_holds_id_seq TO {r};";

std::string withRole(std::string text, const std::string& role) {
  for (size_t p; (p = text.find("{r}")) != std::string::npos;) text.replace(p, 3, role);
  return text;
}

class ServerErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = q6test::freshServerDatabase();
    if (!s) GTEST_SKIP() << "no test server";
    owner_ = *s;
    dir_ = tempDir();
    // The schema laid down by the owner, with one file in it.
    Engine e{options(owner_)};
    ASSERT_EQ(e.create(dir_ + "/fix.dta", fixtureSpec(), false), 0) << e.lastError();
  }
  Options options(const std::string& conninfo) const {
    Options o;
    o.server = conninfo;
    o.serverRoot = dir_;
    return o;
  }
  // A login role with the documented grants, then `revoke` run on it.
  std::string role(const std::string& revoke = "") {
    std::string r = uniqueRole("ws");
    std::string err;
    EXPECT_TRUE(sql(owner_, "CREATE ROLE " + r + " LOGIN;" + withRole(kDocumentedGrants, r) + withRole(revoke, r), &err))
        << err;
    return r;
  }
  // What the engine of a workstation says when it first reaches the server.
  std::pair<Status, std::string> reach(const std::string& conninfo) {
    Engine e{options(conninfo)};
    Status st = e.ready();
    return {st, e.lastError()};
  }

  std::string owner_, dir_;
};

TEST_F(ServerErrors, AServerNotThereIsNamedByWhereItWasLookedFor) {
  std::string folder = tempDir();
  struct Case {
    std::string conninfo;
    std::vector<std::string> said;
  } cases[] = {
      {"host=" + folder + " port=1", {"cannot reach the server", "socket", folder + "/.s.PGSQL.1"}},
      {"host=127.0.0.1 port=1 connect_timeout=5", {"cannot reach the server", "127.0.0.1", "port 1", "refused"}},
      {"host=q6-no-such-host.invalid", {"cannot reach the server", "q6-no-such-host.invalid"}},
  };
  for (const Case& c : cases) {
    auto [st, why] = reach(c.conninfo);
    EXPECT_EQ(st, status::serverUnavailable) << c.conninfo;
    for (const std::string& s : c.said) EXPECT_THAT(why, HasSubstr(s)) << c.conninfo;
  }
}

TEST_F(ServerErrors, AWrongPasswordIsAnAuthenticationFailureNotAnAbsentServer) {
  // Members of q6_password sign in with a password on the test server.
  sql(owner_, "CREATE ROLE q6_password NOLOGIN");  // once per cluster; may exist already
  std::string r = uniqueRole("pw"), err;
  ASSERT_TRUE(sql(owner_, "CREATE ROLE " + r + " LOGIN PASSWORD 'right' IN ROLE q6_password;" +
                              withRole(kDocumentedGrants, r), &err)) << err;
  auto [st, why] = reach(owner_ + " user=" + r + " password=wrong");
  EXPECT_EQ(st, status::accessDenied);
  EXPECT_THAT(why, HasSubstr("authentication failed"));
  EXPECT_THAT(why, HasSubstr(r));
  EXPECT_THAT(why, ::testing::Not(HasSubstr("wrong")));
  EXPECT_EQ(reach(owner_ + " user=" + r + " password=right").first, 0);
}

// Each grant the documents list, taken away on its own: the workstation is
// told that one, and the statement that gives it back.
TEST_F(ServerErrors, EachMissingGrantIsNamedWithItsTable) {
  struct Case {
    const char* revoke;
    const char* said;
    const char* grant;
  } cases[] = {
      {"REVOKE SELECT ON recman_format FROM {r}", "lacks SELECT on table recman_format", "GRANT SELECT ON recman_format TO "},
      {"REVOKE INSERT ON recman_records FROM {r}", "lacks INSERT on table recman_records",
       "GRANT INSERT ON recman_records TO "},
      {"REVOKE SELECT ON recman_keys FROM {r}", "lacks SELECT on table recman_keys", "GRANT SELECT ON recman_keys TO "},
      {"REVOKE UPDATE, DELETE ON recman_files FROM {r}", "lacks UPDATE, DELETE on table recman_files",
       "GRANT UPDATE, DELETE ON recman_files TO "},
      {"REVOKE USAGE ON SEQUENCE recman_ids FROM {r}", "lacks USAGE on sequence recman_ids",
       "GRANT USAGE ON SEQUENCE recman_ids TO "},
      // Every role has it through PUBLIC: taken from all, so the last case.
      {"REVOKE USAGE ON SCHEMA public FROM PUBLIC, {r}", "lacks USAGE on the schema", "GRANT USAGE ON SCHEMA public TO "},
  };
  EXPECT_EQ(reach(owner_ + " user=" + role()).first, 0);
  for (const Case& c : cases) {
    std::string r = role(c.revoke);
    auto [st, why] = reach(owner_ + " user=" + r);
    EXPECT_EQ(st, status::accessDenied) << c.revoke;
    EXPECT_THAT(why, HasSubstr("permission denied: role " + r + " " + c.said)) << c.revoke;
    EXPECT_THAT(why, HasSubstr(std::string(c.grant) + r)) << c.revoke;
  }
}

TEST_F(ServerErrors, AReadOnlyRoleIsToldEveryWriteGrantItLacksAndOpensNothing) {
  std::string r = uniqueRole("ro"), err;
  ASSERT_TRUE(sql(owner_, "CREATE ROLE " + r + " LOGIN; GRANT USAGE ON SCHEMA public TO " + r +
                              "; GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + r, &err)) << err;
  Engine e{options(owner_ + " user=" + r)};
  Block b{e};
  EXPECT_EQ(b.open(dir_ + "/fix.dta"), status::accessDenied);
  EXPECT_THAT(e.lastError(), HasSubstr("INSERT, UPDATE, DELETE on table recman_records"));
  EXPECT_THAT(e.lastError(), HasSubstr("USAGE on sequence recman_ids"));
  EXPECT_FALSE(e.exists(dir_ + "/fix.dta"));
}

TEST_F(ServerErrors, AnEmptyDatabaseTheRoleMayNotLayOutSaysWhoMust) {
  auto fresh = q6test::freshServerDatabase();
  ASSERT_TRUE(fresh);
  std::string r = uniqueRole("new"), err;
  // PostgreSQL 15 lets no one but the owner create in public any more.
  ASSERT_TRUE(sql(*fresh, "CREATE ROLE " + r + " LOGIN; REVOKE CREATE ON SCHEMA public FROM PUBLIC", &err)) << err;
  auto [st, why] = reach(*fresh + " user=" + r);
  EXPECT_EQ(st, status::accessDenied);
  EXPECT_THAT(why, HasSubstr("holds no record-manager files yet"));
  EXPECT_THAT(why, HasSubstr("the shop's owner does that first"));
}

TEST_F(ServerErrors, ASchemaOlderOrNewerNamesBothVersions) {
  struct Case {
    int version;
    const char* said;
  } cases[] = {{0, "format version 0, older than this program's version "},
               {99, "format version 99, newer than this program's version "}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sql(owner_, "UPDATE recman_format SET version = " + std::to_string(c.version)));
    auto [st, why] = reach(owner_);
    EXPECT_EQ(st, status::ioError) << c.version;
    EXPECT_THAT(why, HasSubstr(c.said)) << c.version;
  }
}

// Record ids come from one sequence of the shop; a record past 2^32 takes
// a lock of its own, not the one of the record whose id it equals in 32 bits.
TEST_F(ServerErrors, RecordsPastTwoToTheThirtyTwoShareNoLock) {
  Engine a{options(owner_)}, b{options(owner_)};
  Block ha{a}, hb{b};
  ASSERT_EQ(ha.open(dir_ + "/fix.dta"), 0);
  ASSERT_EQ(hb.open(dir_ + "/fix.dta"), 0);
  ASSERT_EQ(ha.put(op::insert, rec(u"LOW", u"D", u"L1")), 0);  // id 1
  ASSERT_TRUE(sql(owner_, "SELECT setval('recman_ids', 4294967296)"));
  ASSERT_EQ(ha.put(op::insert, rec(u"HIGH", u"D", u"H1")), 0);  // id 2^32 + 1
  ASSERT_TRUE(sql(owner_, "SELECT setval('recman_ids', 2147483648)"));
  ASSERT_EQ(ha.put(op::insert, rec(u"MID", u"D", u"M1")), 0);  // id 2^31 + 1

  ASSERT_EQ(ha.get(op::getEqual + 200, 0, u"LOW "), 0);
  EXPECT_EQ(hb.get(op::getEqual + 200, 0, u"HIGH"), 0);
  EXPECT_EQ(hb.get(op::getEqual + 200, 0, u"MID "), 0);
  EXPECT_EQ(hb.get(op::getEqual + 200, 0, u"LOW "), status::recordLocked);
  // A 4-byte position cannot name the record past 2^32: no position, rather
  // than the one of record 1.
  ASSERT_EQ(hb.get(op::getEqual, 0, u"HIGH"), 0);
  std::vector<uint8_t> pos(4);
  uint16_t len = 4;
  std::u16string k;
  EXPECT_EQ(b.call(op::getPosition, hb.pb, pos.data(), len, k, 0), status::invalidRecordAddress);
}

}  // namespace
