// Workstations on one database server, driven through the real q6aft and
// rmutil: each with an installation folder of its own in a temporary folder,
// all on a database of the test's own.
#pragma once

#include "run_tool.h"
#include "test_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

inline std::string toolPath(const char* tool) {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + tool;
}

class ServerCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "q6srv-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    auto s = q6test::freshServerDatabase();
    if (!s) GTEST_SKIP() << "no test server";
    server_ = *s;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ToolResult q6(std::vector<std::string> args) {
    args.insert(args.begin(), toolPath("/tools/q6aft/q6aft"));
    return runTool(args, dir_.string(), {"Q6AFT_HOME=", "RECMAN_SERVER="});
  }
  ToolResult rm(std::vector<std::string> args) {
    args.insert(args.begin(), toolPath("/tools/rmutil/rmutil"));
    return runTool(args, dir_.string(), {"RECMAN_SERVER="});
  }
  std::string home(const char* name) const { return (dir_ / name).string(); }
  std::string home(const std::string& name) const { return (dir_ / name).string(); }

  // One statement on the test's database; the first column of each row.
  std::vector<std::string> sql(const std::string& statement) const {
    PGconn* c = PQconnectdb(server_.c_str());
    PGresult* r = PQexec(c, statement.c_str());
    std::vector<std::string> rows;
    EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK) << PQerrorMessage(c);
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) rows.push_back(PQgetvalue(r, i, 0));
    PQclear(r);
    PQfinish(c);
    return rows;
  }

  void edit(const std::string& folder, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json j;
    std::ifstream(folder + "/host.json") >> j;
    change(j);
    std::ofstream(folder + "/host.json") << j.dump(2);
  }

  // Every byte of every record-manager file on the server: the catalogue,
  // the records, the key entries and the shared plain files and stores, in
  // one digest per table.
  std::vector<std::string> serverContent() const {
    std::vector<std::string> out;
    for (const char* t : {"recman_files", "recman_records", "recman_keys", "recman_shared"}) {
      auto rows = sql(std::string("SELECT count(*) || ' ' || coalesce(md5(string_agg(t::text, '|' ORDER BY t::text)), '') FROM ") + t + " t");
      out.push_back(t + (" " + (rows.empty() ? std::string() : rows[0])));
    }
    return out;
  }

  std::filesystem::path dir_;
  std::string server_;
};
