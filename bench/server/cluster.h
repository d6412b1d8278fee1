// The database server of one benchmark run: a throwaway cluster started by
// scripts/pg-cluster and stopped when the run ends, or the running server
// Q6_BENCH_SERVER names (a libpq connection string). Every benchmark gets a
// database of its own on it, since advisory locks are per database.
#pragma once

#include <string>

namespace server_bench {

class Cluster {
 public:
  Cluster();
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  bool ok() const { return !conninfo_.empty(); }
  const std::string& conninfo() const { return conninfo_; }
  // Connection string of a new, empty database; empty on failure.
  std::string freshDatabase(const std::string& prefix);
  // Stops a cluster this process started (only from the process that did).
  void stop();

 private:
  std::string conninfo_;
  std::string state_;
  int owner_ = 0;
  int databases_ = 0;
};

// A new empty folder below /tmp.
std::string tempFolder(const char* prefix);

}  // namespace server_bench
