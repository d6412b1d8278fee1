// Plain libpq for the anchors: prepared statements, binary parameters and
// binary results, nothing else.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace server_bench {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters of one execution; the buffers are kept from call to call.
class Params {
 public:
  Params& clear() {
    n_ = 0;
    return *this;
  }
  Params& int2(int16_t v) { return be(uint16_t(v), 2); }
  Params& int4(int32_t v) { return be(uint32_t(v), 4); }
  Params& int8(int64_t v) { return be(uint64_t(v), 8); }
  Params& bytes(const void* p, size_t n) {
    slot().assign(static_cast<const char*>(p), n);
    return *this;
  }
  Params& bytes(const std::string& s) { return bytes(s.data(), s.size()); }

  int count() const { return int(n_); }
  // Before the pointers are taken.
  void seal() {
    ptrs_.resize(n_);
    lengths_.resize(n_);
    formats_.assign(n_, 1);
    for (size_t i = 0; i < n_; ++i) {
      ptrs_[i] = values_[i].data();
      lengths_[i] = int(values_[i].size());
    }
  }
  const char* const* values() const { return ptrs_.data(); }
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  std::string& slot() {
    if (n_ == values_.size()) values_.emplace_back();
    return values_[n_++];
  }
  Params& be(uint64_t v, int bytes) {
    std::string& s = slot();
    s.resize(size_t(bytes));
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) s[size_t(i)] = char(v & 0xFF);
    return *this;
  }
  std::vector<std::string> values_;
  size_t n_ = 0;
  std::vector<const char*> ptrs_;
  std::vector<int> lengths_, formats_;
};

class RawPg {
 public:
  explicit RawPg(const std::string& conninfo) : c_(PQconnectdb(conninfo.c_str())) {}
  ~RawPg() { PQfinish(c_); }
  RawPg(const RawPg&) = delete;
  RawPg& operator=(const RawPg&) = delete;

  bool ok() const { return PQstatus(c_) == CONNECTION_OK; }
  std::string error() const { return PQerrorMessage(c_); }
  PGconn* get() const { return c_; }

  bool prepare(const std::string& name, const std::string& sql) {
    Result r(PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr));
    return PQresultStatus(r.get()) == PGRES_COMMAND_OK;
  }
  // Runs a prepared statement; nullptr unless it succeeded.
  Result run(const std::string& name, Params& p) {
    p.seal();
    Result r(PQexecPrepared(c_, name.c_str(), p.count(), p.values(), p.lengths(), p.formats(), 1));
    ExecStatusType t = PQresultStatus(r.get());
    return t == PGRES_TUPLES_OK || t == PGRES_COMMAND_OK ? std::move(r) : nullptr;
  }
  // A plain statement with text results; nullptr unless it succeeded.
  Result exec(const std::string& sql) {
    Result r(PQexec(c_, sql.c_str()));
    ExecStatusType t = PQresultStatus(r.get());
    return t == PGRES_TUPLES_OK || t == PGRES_COMMAND_OK ? std::move(r) : nullptr;
  }

 private:
  PGconn* c_;
};

// The statement another session on this database ran last, found by a piece
// of its text (the server shows the text of a prepared statement); empty
// when none matches.
inline std::string sessionStatement(PGconn* c, const char* marker) {
  const char* values[] = {marker};
  Result r(PQexecParams(c,
                        "SELECT query FROM pg_stat_activity WHERE datname = current_database() AND "
                        "pid <> pg_backend_pid() AND strpos(query, $1) > 0",
                        1, nullptr, values, nullptr, nullptr, 0));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) < 1) return {};
  return PQgetvalue(r.get(), 0, 0);
}

inline int64_t int8At(const PGresult* r, int row, int col) {
  const char* p = PQgetvalue(r, row, col);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | uint8_t(p[i]);
  return int64_t(v);
}

}  // namespace server_bench
