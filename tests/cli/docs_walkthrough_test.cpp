// The shop walk-through of docs/record-manager-server.md runs as written:
// every block marked "walkthrough" there, in order, on the test server.
#include "server_fixture.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The shell blocks that follow a "<!-- walkthrough -->" line.
std::string walkThrough(const fs::path& doc) {
  std::ifstream in(doc);
  std::string line, script;
  bool marked = false, inBlock = false;
  while (std::getline(in, line)) {
    if (inBlock) {
      if (line.rfind("```", 0) == 0) inBlock = false;
      else script += line + "\n";
    } else if (line == "<!-- walkthrough -->") {
      marked = true;
    } else if (marked && line.rfind("```", 0) == 0) {
      inBlock = true;
      marked = false;
    }
  }
  return script;
}

// host, port and user of a connection string, as libpq's environment.
std::vector<std::string> serverEnvironment(const std::string& conninfo) {
  std::vector<std::string> env;
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  PQfreemem(err);
  for (PQconninfoOption* o = opts; o && o->keyword; ++o) {
    if (!o->val) continue;
    std::string k = o->keyword;
    if (k == "host") env.push_back(std::string("PGHOST=") + o->val);
    if (k == "port") env.push_back(std::string("PGPORT=") + o->val);
    if (k == "user") env.push_back(std::string("PGUSER=") + o->val);
  }
  PQconninfoFree(opts);
  return env;
}

using Docs = ServerCli;

TEST_F(Docs, ShopWalkThroughRunsAsWritten) {
  const std::string script = walkThrough(fs::path(Q6_DOCS_DIR) / "record-manager-server.md");
  ASSERT_NE(script.find("q6aft init ./ws3"), std::string::npos) << script;
  // The names the walk-through takes are the whole cluster's: left by an
  // earlier run of this test, they go first.
  auto env = serverEnvironment(server_);
  std::string admin = server_.substr(0, server_.rfind(" dbname=")) + " dbname=postgres";
  for (const char* drop : {"DROP DATABASE IF EXISTS q6 WITH (FORCE)", "DROP DATABASE IF EXISTS q6restored WITH (FORCE)",
                           "DROP DATABASE IF EXISTS q6moved WITH (FORCE)", "DROP ROLE IF EXISTS q6ws",
                           "DROP ROLE IF EXISTS q6owner"}) {
    PGconn* c = PQconnectdb(admin.c_str());
    PGresult* r = PQexec(c, drop);
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
  }
  std::ofstream(dir_ / "walkthrough.sh") << "set -euo pipefail\nset -x\n" << script;
  const std::string bin = toolPath("");
  env.push_back("PATH=" + bin + "/tools/q6aft:" + bin + "/tools/rmutil:/usr/bin:/bin");
  env.push_back("Q6AFT_HOME=");
  env.push_back("RECMAN_SERVER=");
  ToolResult r = runTool({"/bin/bash", (dir_ / "walkthrough.sh").string()}, dir_.string(), env);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // What the walk-through says happens, happened.
  EXPECT_NE(r.out.find("created shop"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("joined shop"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("for the whole shop"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("booking-mode     shop         2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ws3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("migrated "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("24000311"), std::string::npos) << r.out;
}

}  // namespace
