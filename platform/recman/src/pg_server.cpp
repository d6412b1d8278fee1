// The server side of the server backend: its schema, the catalogue of
// files, the connections, and the backend the engine talks to.
#include "pg_store.h"

#include <cstdlib>
#include <filesystem>

namespace recman::detail {

namespace {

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

Status PgServer::start() {
  data_ = std::make_unique<PgConn>(conninfo_);
  if (!data_->ok()) {
    error_ = data_->error();
    return status::serverUnavailable;
  }
  return schema();
}

Status PgServer::schema() {
  PgResult r;
  const std::string current = std::to_string(kServerFormatVersion);
  // The version, or "" when there is no schema yet.
  auto version = [&](Status& st) -> std::string {
    // Asked of pg_class with this statement's snapshot: a name lookup may
    // still answer from before the lock, when another laid the schema down.
    st = data_->exec("SELECT NOT EXISTS (SELECT 1 FROM pg_class WHERE relname = 'recman_format'"
                     " AND relnamespace = current_schema()::regnamespace)", &r);
    if (st || r.text(0, 0) == "t") return std::string();
    st = data_->exec("SELECT coalesce(string_agg(format || ' ' || version, ','), '?') FROM recman_format", &r);
    return st ? std::string() : r.text(0, 0);
  };
  Status st = status::ok;
  std::string v = version(st);
  if (!st && (v.empty() || v == "recman 1")) {
    // No schema yet, or an older one: laid down or brought up once, by
    // whoever comes first.
    st = data_->exec("BEGIN");
    if (!st) st = data_->exec("SELECT pg_advisory_xact_lock(1919246957)");
    if (!st) v = version(st);
    if (!st && v.empty())
      st = data_->exec(std::string(kSchema) + kSchema2 + "INSERT INTO recman_format VALUES ('recman', " + current + ")");
    else if (!st && v == "recman 1")
      st = data_->exec(std::string(kSchema2) + "UPDATE recman_format SET version = " + current);
    if (!st) st = data_->exec("COMMIT");
    if (st) {
      error_ = data_->error();
      data_->exec("ROLLBACK");
      return st;
    }
    v = version(st);
  }
  if (st) {
    error_ = data_->error();
    return st;
  }
  if (v != "recman " + current) {
    error_ = "the server holds record-manager files of another format version";
    return status::ioError;
  }
  return status::ok;
}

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
  if (st == status::serverUnavailable && data_->reconnect()) st = data_->run(name, sql, p, out);
  return st;
}

Status PgServer::write(const std::string& name, const std::string& sql, PgParams& p, PgResult& out) {
  if (!data_->ok() && !data_->reconnect()) return status::serverUnavailable;
  return data_->run(name, sql, p, out);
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
  if (parseSpec(r.data(0, 2), r.length(0, 2), out.spec) != status::ok) return status::ioError;
  return status::ok;
}

Status PgServer::create(const std::string& path, const FileSpec& spec, bool replace) {
  std::vector<uint8_t> b = encodeSpec(spec);
  std::string name = nameOf(path);
  PgParams p;
  p.bytes(name).bytes(b.data(), b.size());
  PgResult r;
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
  return write("fd",
                    "WITH a AS (DELETE FROM recman_keys WHERE file = $1), b AS (DELETE FROM recman_records "
                    "WHERE file = $1) DELETE FROM recman_files WHERE id = $1",
                    q, r);
}

Status PgServer::rename(const std::string& from, const std::string& to) {
  PgFileInfo a, b;
  if (Status st = lookup(from, a)) return st;
  Status there = lookup(to, b);
  if (there != status::ok && there != status::fileNotFound) return there;
  if (openAnywhere(a.id) || (there == status::ok && openAnywhere(b.id))) return status::fileLocked;
  // One transaction: the old file of the name goes as the new one takes it.
  PgResult r;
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
  if (data_->run("fo", kHeldElsewhere, p, r)) return true;
  return r.rows() == 1 && r.boolean(0, 0);
}

std::unique_ptr<PgLocks> PgServer::locks(int32_t fileId) {
  std::unique_ptr<PgConn> c;
  if (!idle_.empty()) {
    c = std::move(idle_.back());
    idle_.pop_back();
  }
  if (!c || !c->ok()) c = std::make_unique<PgConn>(conninfo_);
  if (!c->ok()) return nullptr;
  return std::make_unique<PgLocks>(*this, std::move(c), fileId);
}

void PgServer::giveBack(std::unique_ptr<PgConn> conn) {
  if (conn && conn->ok() && idle_.size() < kIdleConnections) idle_.push_back(std::move(conn));
}

// ---- the backend

namespace {

struct PgFile final : File {
  PgFile(PgServer& server, const PgFileInfo& info) : generation(info.generation), records(server, info.id, info.spec) {}
  Store& store() override { return records; }
  int64_t generation;
  PgStore records;
};

class PgBackend final : public Backend {
 public:
  explicit PgBackend(std::unique_ptr<PgServer> server) : server_(std::move(server)) {}

  Status open(const std::string& path, std::unique_ptr<File>& out) override {
    PgFileInfo info;
    if (Status st = server_->lookup(path, info)) return st;
    auto f = std::make_unique<PgFile>(*server_, info);
    f->path = path;
    f->spec = info.spec;
    out = std::move(f);
    return status::ok;
  }

  bool stillCurrent(File& file, Status& st) override {
    auto& f = static_cast<PgFile&>(file);
    PgFileInfo info;
    st = server_->lookup(f.path, info);
    if (st != status::ok || info.id != f.records.fileId()) return false;
    if (info.generation != f.generation) {
      // Recreated in place by another workstation: new keys.
      f.spec = info.spec;
      f.records.respec(info.spec);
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
    std::string prefix = server_->nameOf(folder);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    if (prefix == "./") prefix.clear();
    std::vector<std::string> all;
    if (Status st = server_->list(prefix, all)) return st;
    names.clear();
    for (const std::string& n : all)
      if (n.find('/', prefix.size()) == std::string::npos) names.push_back(n.substr(prefix.size()));
    return status::ok;
  }

  // None: a lock set holds a server connection, which goes back to the
  // server's pool for any file rather than stay with one cached file.
  size_t idleLockSets() const override { return 0; }

  bool keepClosed(File&) override { return true; }

  Status newLocks(File& f, std::unique_ptr<LockSet>& out) override {
    auto locks = server_->locks(static_cast<PgFile&>(f).records.fileId());
    if (!locks) return status::serverUnavailable;
    out = std::move(locks);
    return status::ok;
  }

  bool exists(const std::string& path) override {
    PgFileInfo info;
    return server_->lookup(path, info) == status::ok;
  }

  std::string lastError() const override { return server_->data().error(); }

 private:
  std::unique_ptr<PgServer> server_;
};

}  // namespace

std::unique_ptr<Backend> serverBackend(const Options& options, Status& st, std::string& error) {
  auto server = std::make_unique<PgServer>(options.server, options.serverRoot);
  st = server->start();
  if (st != status::ok) {
    error = server->error();
    return nullptr;
  }
  return std::make_unique<PgBackend>(std::move(server));
}

}  // namespace recman::detail
