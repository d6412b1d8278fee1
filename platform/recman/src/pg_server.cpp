// The server side of the server backend: its schema, the catalogue of
// files, the connections, and the backend the engine talks to.
#include "holder.h"
#include "pg_rights.h"
#include "pg_store.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace recman::detail {

namespace {

// The tables of format version 1. No foreign key ties records and keys to their file, so the
// statements that empty or remove a file must delete those rows themselves. The partial unique
// index refuses a second equal weight only among rows marked uniq, which reaches the caller as
// duplicateKey.
const char* const kSchema =
    "CREATE TABLE recman_format(format text NOT NULL, version int NOT NULL);"
    "CREATE TABLE recman_files(id serial PRIMARY KEY, name text NOT NULL UNIQUE, spec bytea NOT NULL,"
    " generation bigint NOT NULL DEFAULT 1);"
    "CREATE SEQUENCE recman_ids;"
    "CREATE TABLE recman_records(file int NOT NULL, id bigint NOT NULL, ver bigint NOT NULL, data bytea NOT NULL,"
    " PRIMARY KEY (file, id));"
    "CREATE TABLE recman_keys(file int NOT NULL, key smallint NOT NULL, w bytea NOT NULL, id bigint NOT NULL,"
    " uniq boolean NOT NULL, PRIMARY KEY (file, key, w, id));"
    "CREATE UNIQUE INDEX recman_keys_unique ON recman_keys(file, key, w) WHERE uniq;"
    "CREATE INDEX recman_keys_record ON recman_keys(file, id);";

// Version 2: what a shop shares beside its files (named contents, and the
// numbers that holds on names lock).
const char* const kSchema2 =
    "CREATE TABLE recman_shared(space text COLLATE \"C\" NOT NULL, name text COLLATE \"C\" NOT NULL,"
    " data bytea NOT NULL, PRIMARY KEY (space, name));"
    "CREATE TABLE recman_shared_holds(id serial PRIMARY KEY, space text COLLATE \"C\" NOT NULL,"
    " name text COLLATE \"C\" NOT NULL, UNIQUE (space, name));";

constexpr size_t kIdleConnections = 16;

}  // namespace

PgServer::PgServer(std::string conninfo, std::string root) : conninfo_(std::move(conninfo)), root_(std::move(root)) {
  // A server that does not answer is given up after a bounded time, unless
  // the connection string or the environment says otherwise.
  setenv("PGCONNECT_TIMEOUT", "5", 0);
}

// Each connection gets error_ as its shared place for failure words, so error_ holds those of
// whichever connection failed last.
std::unique_ptr<PgConn> PgServer::connect() { return std::make_unique<PgConn>(conninfo_, appName_, &error_); }

Status PgServer::start(const Options& options) {
  // A tool without an installation is named by its machine and login.
  std::string workstation = options.workstation;
  if (workstation.empty()) {
    char host[256] = {};
    // The buffer is zeroed and its last byte held back, so a name that is cut short still ends in
    // a null.
    if (::gethostname(host, sizeof host - 1) == 0) workstation = host;
  }
  // Must be set before the first connect, which passes it on as the connection's application_name.
  appName_ = applicationName(workstation, processUser(options));
  data_ = connect();
  if (!data_->ok()) return data_->connectStatus();
  Status st = schema();
  if (st == status::accessDenied) {
    // Refused reading the format: say which grant, when the list tells.
    std::string first = error_, why;
    // The check writes to error_ as well if its own query fails, so the first words are saved and
    // put back unless it names a missing grant.
    error_ = checkRights(*data_, why) == status::accessDenied ? why : first;
  }
  if (st) return st;
  // Rights come after the schema because the privilege functions raise an error for a table that
  // does not exist.
  return checkRights(*data_, error_);
}

Status PgServer::schema() {
  PgResult r;
  Status st = data_->exec("SELECT to_regclass('recman_format') IS NULL, "
                          "EXISTS (SELECT 1 FROM pg_class WHERE relname = 'recman_format' AND relkind = 'r'), "
                          "quote_ident(current_user)",
                          &r);
  if (st) return st;
  const std::string role = r.text(0, 2), ours = std::to_string(kServerFormatVersion);
  // to_regclass looks only where this role's search path leads, while pg_class lists the tables of
  // all schemas. Unseen by the first but present in the second means hidden from this role; absent
  // from both means a fresh database, which goes on as version 0. The results are text, hence the
  // "t".
  if (r.text(0, 0) == "t" && r.text(0, 1) == "t") {
    // There, but not in any schema this role may use.
    error_ = "permission denied: role " + role +
             " lacks USAGE on the schema of the record-manager tables (the shop's owner grants it: GRANT USAGE ON "
             "SCHEMA public TO " + role + ")";
    return status::accessDenied;
  }
  // The stored format version; 0 when there is no schema yet.
  auto stored = [&](int& version) -> Status {
    // Asked of pg_class with this statement's snapshot: a name lookup may
    // still answer from before the lock, when another laid the schema down.
    Status s = data_->exec("SELECT NOT EXISTS (SELECT 1 FROM pg_class WHERE relname = 'recman_format'"
                           " AND relkind = 'r' AND pg_table_is_visible(oid))", &r);
    if (s) return s;
    if (r.text(0, 0) == "t") {
      version = 0;
      return status::ok;
    }
    s = data_->exec("SELECT format, version FROM recman_format", &r);
    if (s) return s;
    if (r.rows() != 1 || r.text(0, 0) != "recman") {
      error_ = "the server's table recman_format does not hold one record-manager format row";
      return status::ioError;
    }
    version = std::atoi(r.text(0, 1).c_str());
    // 0 must keep meaning that there is no schema; otherwise a bad row would lead to creating
    // tables that already exist.
    if (version <= 0) version = -1;  // a row, but no version this program knows
    return status::ok;
  };
  int version = 0;
  st = stored(version);
  if (st) return st;
  if (version == 0 || version == 1) {
    // No schema yet, or the one before the shop's shared contents: laid down
    // or brought up once, by whoever comes first.
    st = data_->exec("BEGIN");
    // The lock lasts until the transaction ends, so a second workstation waits here while the
    // first does the work.
    if (!st) st = data_->exec("SELECT pg_advisory_xact_lock(1919246957)");
    // Read again under the lock. If two workstations both saw version 0, the one that waited now
    // finds the finished schema, takes neither branch below and commits an empty transaction.
    if (!st) st = stored(version);
    if (!st && version == 0)
      st = data_->exec(std::string(kSchema) + kSchema2 + "INSERT INTO recman_format VALUES ('recman', " + ours + ")");
    else if (!st && version == 1)
      st = data_->exec(std::string(kSchema2) + "UPDATE recman_format SET version = " + ours);
    if (!st) st = data_->exec("COMMIT");
    if (st) {
      // Copied before ROLLBACK, which could fail in turn and replace the words. When it is empty,
      // as when stored itself set error_, the message already there is kept.
      std::string why = data_->error();
      data_->exec("ROLLBACK");
      if (st == status::accessDenied)
        error_ = version == 0 ? "the server holds no record-manager files yet, and role " + role +
                                    " may not lay their schema down (" + why +
                                    "): the shop's owner does that first (q6aft init --server or rmutil migrate as "
                                    "the owner)"
                              : "the shop's server holds record-manager files of format version 1, and role " + role +
                                    " may not bring them up to version " + ours + " (" + why +
                                    "): the shop's owner connects once first";
      else if (!why.empty())
        error_ = why;
      return st;
    }
    // The workstation that did the work still has the old number in version, so it is read afresh
    // before the comparison below.
    st = stored(version);
    if (st) return st;
  }
  if (version != kServerFormatVersion) {
    // An unreadable version, held as -1, is shown as 0 and falls under the "older" message.
    std::string theirs = std::to_string(version < 0 ? 0 : version);
    error_ = version > kServerFormatVersion
                 ? "the shop's server holds record-manager files of format version " + theirs +
                       ", newer than this program's version " + ours + ": update the program on this workstation"
                 : "the shop's server holds record-manager files of format version " + theirs +
                       ", older than this program's version " + ours + ": the shop's owner upgrades the schema first";
    return status::ioError;
  }
  return status::ok;
}

// Gives the name a file has in recman_files, which workstations sharing a file must agree on. With
// root /srv/shop, the path /srv/shop/data/a.dat becomes data/a.dat, while /tmp/x, whose relative
// form starts with "..", keeps its full path. The work is purely on the text of the path: symbolic
// links are not followed.
std::string PgServer::nameOf(const std::string& path) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
  if (!root_.empty()) {
    fs::path rel = p.lexically_relative(fs::absolute(fs::path(root_), ec).lexically_normal());
    if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  }
  return p.generic_string();
}

Status PgServer::read(const std::string& name, const std::string& sql, PgParams& p, PgResult& out) {
  Status st = data_->run(name, sql, p, out);
  // A read can be repeated without harm, so it gets one more try on a new connection. Inside a
  // transaction it does not: the earlier statements went with the old session, and a retry would
  // run outside them.
  if (st == status::serverUnavailable && !transaction_ && data_->reconnect()) st = data_->run(name, sql, p, out);
  return st;
}

Status PgServer::write(const std::string& name, const std::string& sql, PgParams& p, PgResult& out) {
  // Reconnects only before sending. A write whose connection breaks on the way is not repeated,
  // because the server may have committed it before the answer was lost.
  if (!data_->ok() && (transaction_ || !data_->reconnect())) return status::serverUnavailable;
  return data_->run(name, sql, p, out);
}

Status PgServer::begin() {
  if (!data_->ok() && !data_->reconnect()) return status::serverUnavailable;
  if (Status st = data_->exec("BEGIN")) return st;
  // Set only once BEGIN has succeeded; from here on read and write no longer reconnect.
  transaction_ = true;
  return status::ok;
}

Status PgServer::commit() {
  // Cleared before the outcome is known: whether COMMIT works or not, no transaction is left to
  // protect, and later calls may reconnect.
  transaction_ = false;
  PgResult r;
  Status st = data_->exec("COMMIT", &r);
  // The server answers a transaction that an error ended with ROLLBACK.
  if (st == status::ok && std::string_view(PQcmdStatus(r.get())) != "COMMIT") st = status::ioError;
  return st;
}

void PgServer::rollback() {
  if (!transaction_) return;
  transaction_ = false;
  // The result is ignored because a broken session has its transaction undone by the server
  // anyway.
  data_->exec("ROLLBACK");
}

Status PgServer::lookup(const std::string& path, PgFileInfo& out) {
  PgParams p;
  std::string name = nameOf(path);
  p.bytes(name);
  PgResult r;
  if (Status st = read("fl", "SELECT id, generation, spec FROM recman_files WHERE name = $1",
                       p, r))
    return st;
  if (r.rows() == 0) return status::fileNotFound;
  out.id = r.int4(0, 0);
  out.generation = r.int8(0, 1);
  // A row whose spec does not parse is an ioError rather than fileNotFound, so callers don't take
  // the name for free.
  if (parseSpec(r.data(0, 2), r.length(0, 2), out.spec) != status::ok) return status::ioError;
  return status::ok;
}

Status PgServer::create(const std::string& path, const FileSpec& spec, bool replace) {
  std::vector<uint8_t> b = encodeSpec(spec);
  std::string name = nameOf(path);
  PgParams p;
  p.bytes(name).bytes(b.data(), b.size());
  PgResult r;
  // The insert itself tests for the name, so two workstations creating the same file cannot both
  // succeed. RETURNING gives a row only for the one that inserted; a name already taken gives no
  // row and no error.
  if (Status st = write("fc",
                             "INSERT INTO recman_files(name, spec) VALUES ($1, $2) "
                             "ON CONFLICT (name) DO NOTHING RETURNING id",
                             p, r))
    return st;
  if (r.rows() == 1) return status::ok;
  if (!replace) return status::fileExists;
  PgFileInfo info;
  if (Status st = lookup(path, info)) return st;
  if (openAnywhere(info.id)) return status::fileLocked;
  // Emptied in place in one statement: whoever reads it sees the old file or
  // the new one, never a half-made one.
  PgParams q;
  // The file keeps its id and its generation goes up by one, which is how stillCurrent on other
  // workstations notices new contents under the same id.
  q.int4(info.id).bytes(b.data(), b.size());
  return write("fr",
                    "WITH a AS (DELETE FROM recman_keys WHERE file = $1), b AS (DELETE FROM recman_records "
                    "WHERE file = $1) UPDATE recman_files SET spec = $2, generation = generation + 1 WHERE id = $1",
                    q, r);
}

Status PgServer::remove(const std::string& path) {
  PgFileInfo info;
  if (Status st = lookup(path, info)) return st;
  if (openAnywhere(info.id)) return status::fileLocked;
  PgParams q;
  q.int4(info.id);
  PgResult r;
  // rename uses the statement name "fd" too. A name is prepared once per connection, so both SQL
  // texts must stay the same.
  return write("fd",
                    "WITH a AS (DELETE FROM recman_keys WHERE file = $1), b AS (DELETE FROM recman_records "
                    "WHERE file = $1) DELETE FROM recman_files WHERE id = $1",
                    q, r);
}

Status PgServer::rename(const std::string& from, const std::string& to) {
  PgFileInfo a, b;
  if (Status st = lookup(from, a)) return st;
  // A missing target is the plain case; any other failure stops here, before anything is changed.
  Status there = lookup(to, b);
  if (there != status::ok && there != status::fileNotFound) return there;
  if (openAnywhere(a.id) || (there == status::ok && openAnywhere(b.id))) return status::fileLocked;
  // One transaction: the old file of the name goes as the new one takes it.
  PgResult r;
  // The last chance to reconnect. The steps below call run directly, so a connection lost halfway
  // ends the rename instead of continuing it outside the transaction.
  if (!data_->ok() && !data_->reconnect()) return status::serverUnavailable;
  Status st = data_->exec("BEGIN");
  if (!st && there == status::ok) {
    PgParams q;
    q.int4(b.id);
    st = data_->run("fd",
                    "WITH a AS (DELETE FROM recman_keys WHERE file = $1), b AS (DELETE FROM recman_records "
                    "WHERE file = $1) DELETE FROM recman_files WHERE id = $1",
                    q, r);
  }
  // Names are UNIQUE, so the row that held the target name has to be deleted before this update
  // can take it.
  if (!st) {
    PgParams q;
    std::string name = nameOf(to);
    q.int4(a.id).bytes(name);
    st = data_->run("fm", "UPDATE recman_files SET name = $2, generation = generation + 1 WHERE id = $1", q, r);
  }
  if (!st) st = data_->exec("COMMIT");
  if (st) data_->exec("ROLLBACK");
  return st;
}

Status PgServer::list(const std::string& prefix, std::vector<std::string>& names) {
  PgParams p;
  p.bytes(prefix);
  PgResult r;
  // Comparing with left() takes the prefix literally; in a LIKE pattern, a % or _ in a folder name
  // would match other names. An empty prefix matches every file.
  if (Status st = read("fn",
                       "SELECT name FROM recman_files WHERE left(name, length($1)) = "
                       "$1 ORDER BY name",
                       p, r))
    return st;
  names.clear();
  for (int i = 0; i < r.rows(); ++i) names.push_back(r.text(i, 0));
  return status::ok;
}

bool PgServer::openAnywhere(int32_t fileId) {
  PgParams p;
  p.int4(fileId).int4(0);
  PgResult r;
  // If the server cannot answer, the file counts as open, so create, remove and rename refuse with
  // fileLocked rather than delete rows on a guess.
  if (data_->run("fo", kHeldElsewhere, p, r)) return true;
  return r.rows() == 1 && r.boolean(0, 0);
}

std::unique_ptr<PgLocks> PgServer::locks(int32_t fileId) {
  std::unique_ptr<PgConn> c;
  if (!idle_.empty()) {
    c = std::move(idle_.back());
    idle_.pop_back();
  }
  // An idle connection may have broken while it waited, so it is tested and replaced with a new
  // one if needed. Null goes back only when that connect fails as well.
  if (!c || !c->ok()) c = connect();
  if (!c->ok()) return nullptr;
  return std::make_unique<PgLocks>(*this, std::move(c), fileId);
}

void PgServer::giveBack(std::unique_ptr<PgConn> conn) {
  // A connection that is broken, or comes when the pool is full, is closed as conn goes out of
  // scope.
  if (conn && conn->ok() && idle_.size() < kIdleConnections) idle_.push_back(std::move(conn));
}

// ---- the backend

namespace {

// The spec is held twice, in the File base and inside records, and generation tells which version
// of the file both came from. They have to change together, as stillCurrent does it.
struct PgFile final : File {
  PgFile(PgServer& server, const PgFileInfo& info) : generation(info.generation), records(server, info.id, info.spec) {}
  Store& store() override { return records; }
  int64_t generation;
  PgStore records;
};

// Owns the server object, and the files and lock sets it makes are given a reference to it, so the
// backend should outlive them.
class PgBackend final : public Backend {
 public:
  explicit PgBackend(std::unique_ptr<PgServer> server) : server_(std::move(server)) {}

  Status open(const std::string& path, std::unique_ptr<File>& out) override {
    PgFileInfo info;
    if (Status st = server_->lookup(path, info)) return st;
    auto f = std::make_unique<PgFile>(*server_, info);
    // Kept because stillCurrent looks the file up again by this path.
    f->path = path;
    f->spec = info.spec;
    out = std::move(f);
    return status::ok;
  }

  bool stillCurrent(File& file, Status& st) override {
    auto& f = static_cast<PgFile&>(file);
    PgFileInfo info;
    st = server_->lookup(f.path, info);
    // False with st ok means the name now belongs to another file, for instance after a remove and
    // create. False with an error in st means the lookup itself failed, fileNotFound included.
    if (st != status::ok || info.id != f.records.fileId()) return false;
    if (info.generation != f.generation) {
      // Recreated in place by another workstation: new keys.
      f.spec = info.spec;
      f.records.respec(info.spec);
      // Stored last so that the next call finds nothing new; the file then stays current under its
      // old id.
      f.generation = info.generation;
    }
    return true;
  }

  Status create(const std::string& path, const FileSpec& spec, bool replace) override {
    return server_->create(path, spec, replace);
  }

  Status remove(const std::string& path) override { return server_->remove(path); }

  Status rename(const std::string& from, const std::string& to) override { return server_->rename(from, to); }

  Status list(const std::string& folder, std::vector<std::string>& names) override {
    // The folder data becomes the prefix "data/". The root itself comes back from nameOf as ".",
    // which would give "./"; that is cleared, since names in the root carry no prefix.
    std::string prefix = server_->nameOf(folder);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    if (prefix == "./") prefix.clear();
    std::vector<std::string> all;
    if (Status st = server_->list(prefix, all)) return st;
    names.clear();
    // A further slash after the prefix means a subfolder. For "data/", the name data/a.dat is
    // listed as a.dat and data/old/b.dat is left out.
    for (const std::string& n : all)
      if (n.find('/', prefix.size()) == std::string::npos) names.push_back(n.substr(prefix.size()));
    return status::ok;
  }

  // None: a lock set holds a server connection, which goes back to the
  // server's pool for any file rather than stay with one cached file.
  size_t idleLockSets() const override { return 0; }

  bool keepClosed(File&) override { return true; }

  // Every read is a round trip: walks read ahead, up to this many rows.
  size_t readAhead() const override { return kReadAheadRows; }

  Status newLocks(File& f, std::unique_ptr<LockSet>& out) override {
    // The cast relies on f having been opened by this backend, whose open makes only PgFile
    // objects.
    auto locks = server_->locks(static_cast<PgFile&>(f).records.fileId());
    if (!locks) return status::serverUnavailable;
    out = std::move(locks);
    return status::ok;
  }

  bool exists(const std::string& path) override {
    PgFileInfo info;
    return server_->lookup(path, info) == status::ok;
  }

  std::string lastError() const override { return server_->error(); }

 private:
  std::unique_ptr<PgServer> server_;
};

}  // namespace

std::unique_ptr<Backend> serverBackend(const Options& options, Status& st, std::string& error) {
  auto server = std::make_unique<PgServer>(options.server, options.serverRoot);
  st = server->start(options);
  if (st != status::ok) {
    // Copied out now, because the server object and its words are destroyed on return.
    error = server->error();
    return nullptr;
  }
  return std::make_unique<PgBackend>(std::move(server));
}

}  // namespace recman::detail
