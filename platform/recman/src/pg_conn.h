// A connection to the database server: prepared statements by name, binary
// parameters and results, server errors as record-manager statuses.
#pragma once

#include <recman/status.h>

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace recman::detail {

// One statement's parameters, sent in binary.
class PgParams {
 public:
  PgParams& int2(int16_t v);
  PgParams& int4(int32_t v);
  PgParams& int8(int64_t v);
  PgParams& bytes(const void* p, size_t n);
  PgParams& bytes(const std::string& s) { return bytes(s.data(), s.size()); }

  int count() const { return int(values_.size()); }
  const char* const* values() const { return ptrs_.data(); }
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }
  void seal();

 private:
  std::vector<std::string> values_;
  std::vector<const char*> ptrs_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

class PgResult {
 public:
  explicit PgResult(PGresult* r = nullptr) : r_(r) {}
  PgResult(PgResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  PgResult& operator=(PgResult&& o) noexcept;
  ~PgResult() { PQclear(r_); }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  int rows() const { return r_ ? PQntuples(r_) : 0; }
  int64_t int8(int row, int col) const;
  int32_t int4(int row, int col) const;
  bool boolean(int row, int col) const;
  const uint8_t* data(int row, int col) const;
  size_t length(int row, int col) const;
  std::string text(int row, int col) const;
  PGresult* get() const { return r_; }

 private:
  PGresult* r_;
};

class PgConn {
 public:
  // Connects; ok() tells whether it worked. `appName` is the connection's
  // application_name (who holds its locks); `errors`, when given, receives
  // the words of every failure too (the server's last error).
  explicit PgConn(const std::string& conninfo, const std::string& appName = {}, std::string* errors = nullptr);
  ~PgConn();
  PgConn(const PgConn&) = delete;
  PgConn& operator=(const PgConn&) = delete;

  bool ok() const;
  // Why the last connect or statement failed, worded by its cause.
  const std::string& error() const { return error_; }
  // The status of a failed connect: 20 cannot reach, 46 refused.
  Status connectStatus() const { return connectStatus_; }
  // Runs a prepared statement (prepared on first use on this connection)
  // with binary results. Returns ok, or a status for the server's error.
  Status run(const std::string& name, const std::string& sql, PgParams& params, PgResult& out);
  // A plain statement without parameters (text results).
  Status exec(const std::string& sql, PgResult* out = nullptr);
  // Re-establishes a broken connection once; prepared statements are lost.
  bool reconnect();

 private:
  Status statusOf(PGresult* r);
  void fail(std::string words);
  PGconn* c_ = nullptr;
  std::string conninfo_;
  std::string appName_;
  std::string* errors_;
  std::string error_;
  Status connectStatus_ = status::ok;
  std::set<std::string> prepared_;
};

// A message of libpq or the server as one line.
std::string oneLine(const char* raw);

}  // namespace recman::detail
