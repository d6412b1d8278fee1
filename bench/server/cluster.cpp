/*
 * Provides a PostgreSQL server and creates databases on it. The constructor either takes a given
 * connection string or runs the start command and reads the first line of its state file.
 * conninfo_ stays empty when the start fails, which is what ok() tests. freshDatabase works on
 * both kinds of server, while stop acts only on a started one.
 */
#include "cluster.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace server_bench {

Cluster::Cluster() {
  if (const char* given = std::getenv("Q6_BENCH_SERVER")) {
    conninfo_ = given;
    return;
  }
  state_ = tempFolder("q6benchsrv") + "/state";
  std::string cmd = std::string(Q6_PG_CLUSTER) + " start " + state_;
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "server_bench: %s failed\n", cmd.c_str());
    return;
  }
  // A forked child copies this object but has another pid, so its destructor leaves the parent's
  // server running.
  owner_ = int(getpid());
  std::ifstream in(state_);
  std::getline(in, conninfo_);
}

Cluster::~Cluster() { stop(); }

void Cluster::stop() {
  if (owner_ != int(getpid())) return;
  // Makes the destructor's call after an explicit stop do nothing.
  owner_ = 0;
  std::string folder = state_.substr(0, state_.rfind('/'));
  std::system((std::string(Q6_PG_CLUSTER) + " stop " + state_ + " && rm -rf " + folder).c_str());
}

std::string Cluster::freshDatabase(const std::string& prefix) {
  if (!ok()) return {};
  std::string db = prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(databases_++);
  PGconn* c = PQconnectdb(conninfo_.c_str());
  bool made = PQstatus(c) == CONNECTION_OK;
  if (made) {
    PGresult* r = PQexec(c, ("CREATE DATABASE " + db).c_str());
    made = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!made) std::fprintf(stderr, "server_bench: %s", PQerrorMessage(c));
    PQclear(r);
  }
  PQfinish(c);
  return made ? conninfo_ + " dbname=" + db : std::string();
}

std::string tempFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace server_bench
