#include "test_server.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>

namespace q6test {

std::optional<std::string> freshServerDatabase() {
  // The fixture's state file; RECMAN_TEST_SERVER_FILE names another.
  const char* file = std::getenv("RECMAN_TEST_SERVER_FILE");
  std::ifstream in(file ? file : Q6_TEST_SERVER_STATE);
  std::string conninfo;
  if (!std::getline(in, conninfo) || conninfo.empty()) return std::nullopt;
  static std::atomic<int> counter{0};
  static const unsigned salt = std::random_device{}();
  // A database rather than a schema: advisory locks are per database, so
  // tests running side by side never see each other's.
  std::string db = "t" + std::to_string(getpid()) + "_" + std::to_string(salt % 100000) + "_" +
                   std::to_string(counter++);
  PGconn* c = PQconnectdb(conninfo.c_str());
  bool ok = PQstatus(c) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(c, ("CREATE DATABASE " + db).c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
  }
  PQfinish(c);
  if (!ok) return std::nullopt;
  return conninfo + " dbname=" + db;
}

}  // namespace q6test

