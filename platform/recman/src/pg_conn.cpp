/*
 * Runs SQL over one libpq connection and turns the server's answers into statuses. Parameters are
 * packed as big-endian bytes, sealed into the arrays libpq wants and sent with a statement that is
 * prepared once per connection; the answer is owned by a PgResult, and its SQLSTATE decides the
 * status. Words for a failure are kept on the connection and copied to the caller's string if one
 * was given. Once the connection breaks, statements return serverUnavailable until reconnect is
 * called, which also forgets the prepared names.
 */
#include "pg_conn.h"

#include <cstring>

namespace recman::detail {

namespace {

// Binary integers travel in network byte order: 258 in 2 bytes becomes 01 02. Filling from the
// last byte while shifting right gives this on any host.
std::string bigEndian(uint64_t v, int bytes) {
  std::string s(size_t(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) s[size_t(i)] = char(v & 0xFF);
  return s;
}

uint64_t fromBigEndian(const char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(p[i]);
  return v;
}

// SQLSTATE classes that say the connection, not the statement, failed.
bool connectionLost(PGconn* c, PGresult* r) {
  if (PQstatus(c) != CONNECTION_OK) return true;
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // A result without an SQLSTATE did not come from the server, so it counts as a lost connection,
  // as does a null result.
  return !state || std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0;
}

}  // namespace

PgParams& PgParams::int2(int16_t v) {
  values_.push_back(bigEndian(uint16_t(v), 2));
  return *this;
}
PgParams& PgParams::int4(int32_t v) {
  values_.push_back(bigEndian(uint32_t(v), 4));
  return *this;
}
PgParams& PgParams::int8(int64_t v) {
  values_.push_back(bigEndian(uint64_t(v), 8));
  return *this;
}
PgParams& PgParams::bytes(const void* p, size_t n) {
  values_.emplace_back(static_cast<const char*>(p), n);
  return *this;
}

// Pointers are taken only now because adding a value can move the strings already stored. A value
// added after this needs another seal before sending. Format 1 marks each parameter as binary.
void PgParams::seal() {
  ptrs_.clear();
  lengths_.clear();
  formats_.assign(values_.size(), 1);
  for (const std::string& v : values_) {
    ptrs_.push_back(v.data());
    lengths_.push_back(int(v.size()));
  }
}

PgResult& PgResult::operator=(PgResult&& o) noexcept {
  if (this != &o) {
    // The old result is freed before the new one is taken; PQclear accepts null, so an empty
    // target needs no test.
    PQclear(r_);
    r_ = o.r_;
    o.r_ = nullptr;
  }
  return *this;
}

// Reads 8 bytes whatever the column holds, so it fits only a bigint from a binary result, as run
// gives; int4 likewise needs a 4-byte column.
int64_t PgResult::int8(int row, int col) const { return int64_t(fromBigEndian(PQgetvalue(r_, row, col), 8)); }
int32_t PgResult::int4(int row, int col) const { return int32_t(fromBigEndian(PQgetvalue(r_, row, col), 4)); }
// Fits binary results only: in text a false is the letter f, which is not zero.
bool PgResult::boolean(int row, int col) const { return PQgetvalue(r_, row, col)[0] != 0; }
const uint8_t* PgResult::data(int row, int col) const {
  // The pointer goes into the result's own memory and is dead once this PgResult is destroyed or
  // assigned to.
  return reinterpret_cast<const uint8_t*>(PQgetvalue(r_, row, col));
}
size_t PgResult::length(int row, int col) const { return size_t(PQgetlength(r_, row, col)); }
std::string PgResult::text(int row, int col) const {
  return std::string(PQgetvalue(r_, row, col), size_t(PQgetlength(r_, row, col)));
}

PgConn::PgConn(const std::string& conninfo, const std::string& appName, std::string* errors)
    : conninfo_(conninfo), appName_(appName), errors_(errors) {
  reconnect();
}

PgConn::~PgConn() {
  if (c_) PQfinish(c_);
}

bool PgConn::ok() const { return c_ && PQstatus(c_) == CONNECTION_OK; }

std::string oneLine(const char* raw) {
  std::string e;
  for (const char* p = raw ? raw : ""; *p; ++p) {
    if (*p == '\n' || *p == '\t') {
      // A break is added only after a visible character, so runs collapse: "a\n\tb\n" becomes "a;
      // b" once the loop below has trimmed the end.
      if (!e.empty() && e.back() != ' ') e += *p == '\n' ? "; " : " ";
    } else {
      e += *p;
    }
  }
  while (!e.empty() && (e.back() == ' ' || e.back() == ';')) e.pop_back();
  return e;
}

void PgConn::fail(std::string words) {
  if (words.empty()) words = "the server gave no reason";
  error_ = std::move(words);
  // Success does not clear these words; they stay until the next failure replaces them.
  if (errors_) *errors_ = error_;
}

namespace {

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A failed connect by its cause; libpq's own words name the host and port
// or the socket it tried.
std::pair<Status, std::string> connectFailure(const std::string& raw) {
  // The tests go from specific to general. A missing role is a refusal, while a missing database
  // further down counts as an unavailable server, though both messages say "does not exist".
  if (has(raw, "password authentication failed") || has(raw, "no password supplied") ||
      has(raw, "authentication failed") || (has(raw, "role \"") && has(raw, "does not exist")))
    return {status::accessDenied, "authentication failed: " + raw};
  if (has(raw, "permission denied for database"))
    return {status::accessDenied, "permission denied: " + raw + " (the role lacks CONNECT on the database)"};
  if (has(raw, "database \"") && has(raw, "does not exist")) return {status::serverUnavailable, raw};
  if (has(raw, "session is read-only") || has(raw, "is in hot standby mode") || has(raw, "server is in hot standby"))
    return {status::serverUnavailable, "cannot reach a server that accepts writes: " + raw};
  return {status::serverUnavailable, "cannot reach the server: " + raw};
}

}  // namespace

bool PgConn::reconnect() {
  if (c_) PQfinish(c_);
  // Prepared statements live in the server session that has just ended. A name left here would
  // make run skip the prepare and execute a statement the new session does not know.
  prepared_.clear();
  // The connection string first, so that application_name after it names
  // this process whatever the string says.
  const char* keys[] = {"dbname", appName_.empty() ? "fallback_application_name" : "application_name", nullptr};
  const char* values[] = {conninfo_.c_str(), appName_.empty() ? "q6" : appName_.c_str(), nullptr};
  // The 1 lets dbname carry a whole connection string. Without an appName, the fallback name
  // yields to an application_name in that string.
  c_ = PQconnectdbParams(keys, values, 1);
  if (PQstatus(c_) != CONNECTION_OK) {
    auto [st, words] = connectFailure(oneLine(c_ ? PQerrorMessage(c_) : "out of memory"));
    connectStatus_ = st;
    fail(std::move(words));
    return false;
  }
  connectStatus_ = status::ok;
  // Quiet notices; a statement never waits for ever on the server. A walk's
  // rows join each key entry to a record of its own: a cache of the lookups
  // (memoize) only costs there, half the time of a batch.
  PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
  PGresult* r = PQexec(c_, "SET synchronous_commit = on; SET statement_timeout = '60s'; SET client_min_messages = warning; "
                           "SET enable_memoize = off");
  // PQexec sends the four settings as one implicit transaction and returns the last result or the
  // first error, so one check covers them all.
  bool good = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!good) fail(oneLine(PQresultErrorMessage(r)));
  PQclear(r);
  return good;
}

Status PgConn::statusOf(PGresult* r) {
  ExecStatusType t = PQresultStatus(r);
  if (t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK) return status::ok;
  std::string message = oneLine(r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
  if (message.empty()) message = oneLine(PQerrorMessage(c_));
  // Tested before any statement error. Past this point r is not null and has an SQLSTATE, since
  // connectionLost answers true otherwise.
  if (connectionLost(c_, r)) {
    fail("the connection to the server was lost: " + message);
    return status::serverUnavailable;
  }
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  std::string s = state ? state : "";
  // Duplicates and lock conflicts are ordinary outcomes for the caller, so they record no failure
  // words.
  if (s == "23505") return status::duplicateKey;
  if (s == "55P03" || s == "40P01" || s == "40001") return status::recordLocked;
  if (s == "42501" || s == "3F000") {
    fail("permission denied: " + message);
    return status::accessDenied;
  }
  if (s == "53100") {
    fail("the server's disk is full: " + message);
    return status::diskFull;
  }
  // A standby that a failover has not promoted yet takes no writes.
  if (s == "25006") {
    fail("the server takes no writes (a standby): " + message);
    return status::serverUnavailable;
  }
  fail("server error " + s + ": " + message);
  return status::ioError;
}

Status PgConn::run(const std::string& name, const std::string& sql, PgParams& params, PgResult& out) {
  if (!ok()) return status::serverUnavailable;
  params.seal();
  // A name must stand for one SQL text only: on later calls the text is ignored and the statement
  // first prepared runs. The name is remembered only after a successful prepare, so a failed one
  // is tried again.
  if (!prepared_.count(name)) {
    // No parameter types are given, so the server infers them from the SQL; each binary value must
    // have the width of the inferred type.
    PgResult p(PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr));
    if (Status st = statusOf(p.get())) return st;
    prepared_.insert(name);
  }
  out = PgResult(
      PQexecPrepared(c_, name.c_str(), params.count(), params.values(), params.lengths(), params.formats(), 1));
  return statusOf(out.get());
}

Status PgConn::exec(const std::string& sql, PgResult* out) {
  if (!ok()) return status::serverUnavailable;
  PgResult r(PQexec(c_, sql.c_str()));
  Status st = statusOf(r.get());
  // The result is handed over on failure too.
  if (out) *out = std::move(r);
  return st;
}

}  // namespace recman::detail

namespace recman {

bool namesPassword(const std::string& conninfo) {
  char* err = nullptr;
  // A string that does not parse gives a null list, and the answer is then false. An empty
  // password value also counts as none.
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  PQfreemem(err);
  bool found = false;
  for (PQconninfoOption* o = opts; o && o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) found = true;
  PQconninfoFree(opts);
  return found;
}

}  // namespace recman
