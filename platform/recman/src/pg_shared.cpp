// What a shop shares beside its files, on the server: one row per name, each
// write one statement. One connection serves the contents and the holds of a
// process; holds are session-level advisory locks on it, and holds of one
// process conflict with each other through a table kept here, as two opens
// of one file do.
#include "pg_store.h"

#include <recman/shared.h>

#include <map>
#include <mutex>

namespace recman {

using detail::kHeldElsewhere;
using detail::kSharedHoldClass;
using detail::PgConn;
using detail::PgParams;
using detail::PgResult;

namespace {

struct Held {
  int shared = 0;
  bool exclusive = false;
};

// The state the store and its holds share; a hold may outlive the store.
struct State {
  std::mutex m;
  Options options;
  std::unique_ptr<detail::PgServer> server;  // its connection, schema checked
  std::string error;
  std::map<std::pair<std::string, std::string>, int32_t> ids;  // hold numbers by name
  std::map<int32_t, Held> held;

  // The connection, made on first use. A connection that broke is renewed
  // only while no hold lives: a renewed one would not hold them.
  PgConn* conn(Status& st) {
    st = status::ok;
    if (!server) {
      if (options.server.empty()) {
        error = "no server named for what the shop shares";
        st = status::serverUnavailable;
        return nullptr;
      }
      auto s = std::make_unique<detail::PgServer>(options.server, options.serverRoot);
      st = s->start(options);
      if (st) {
        error = s->error();
        return nullptr;
      }
      server = std::move(s);
    }
    PgConn& c = server->data();
    if (!c.ok() && (!held.empty() || !c.reconnect())) {
      error = held.empty() ? c.error() : "the connection to the server broke while names were held";
      st = status::serverUnavailable;
      return nullptr;
    }
    return &c;
  }

  Status run(const char* name, const char* sql, PgParams& p, PgResult& r) {
    Status st;
    PgConn* c = conn(st);
    if (!c) return st;
    st = c->run(name, sql, p, r);
    if (st) error = c->error();
    return st;
  }

  // The number a name's holds lock, made on first need; 0 when `make` is
  // false and the name was never held.
  Status holdId(const std::string& space, const std::string& name, bool make, int32_t& id) {
    auto key = std::make_pair(space, name);
    if (auto it = ids.find(key); it != ids.end()) {
      id = it->second;
      return status::ok;
    }
    id = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      PgParams p;
      p.bytes(space).bytes(name);
      PgResult r;
      Status st = make ? run("sh_id",
                             "WITH i AS (INSERT INTO recman_shared_holds(space, name) VALUES ($1, $2) "
                             "ON CONFLICT DO NOTHING RETURNING id) SELECT id FROM i UNION ALL "
                             "SELECT id FROM recman_shared_holds WHERE space = $1 AND name = $2",
                             p, r)
                       : run("sh_find", "SELECT id FROM recman_shared_holds WHERE space = $1 AND name = $2", p, r);
      if (st) return st;
      if (r.rows() > 0) {
        id = r.int4(0, 0);
        ids[key] = id;
        return status::ok;
      }
      if (!make) return status::ok;
      // Made by another session at the same moment: not yet in this
      // statement's view, but in the next one's.
    }
    error = "no hold number for " + space + "/" + name;
    return status::ioError;
  }

  // Does another session hold the name? (Holds of this process do not
  // count: a booking run replaces the file it holds.)
  Status busy(const std::string& space, const std::string& name, bool& out) {
    out = false;
    int32_t id = 0;
    if (Status st = holdId(space, name, false, id)) return st;
    if (id == 0) return status::ok;
    PgParams p;
    p.int4(kSharedHoldClass).int4(id);
    PgResult r;
    if (Status st = run("sh_busy", kHeldElsewhere, p, r)) return st;
    out = r.rows() != 1 || r.boolean(0, 0);
    return status::ok;
  }

  void release(int32_t id, bool exclusive) {
    std::lock_guard lock(m);
    auto it = held.find(id);
    if (it == held.end()) return;
    if (exclusive) it->second.exclusive = false;
    else --it->second.shared;
    if (it->second.exclusive || it->second.shared > 0) return;
    held.erase(it);
    Status st;
    if (PgConn* c = conn(st)) {
      PgParams p;
      p.int4(kSharedHoldClass).int4(id);
      PgResult r;
      if (exclusive) c->run("sh_unlock", "SELECT pg_advisory_unlock($1, $2)", p, r);
      else c->run("sh_unlock_shared", "SELECT pg_advisory_unlock_shared($1, $2)", p, r);
    }
  }
};

class HoldOf final : public SharedStore::Hold {
 public:
  HoldOf(std::shared_ptr<State> s, int32_t id, bool exclusive) : s_(std::move(s)), id_(id), exclusive_(exclusive) {}
  ~HoldOf() override { s_->release(id_, exclusive_); }

 private:
  std::shared_ptr<State> s_;
  int32_t id_;
  bool exclusive_;
};

}  // namespace

struct SharedStore::Impl {
  std::shared_ptr<State> s = std::make_shared<State>();

  Status take(const std::string& space, const std::string& name, bool exclusive, std::unique_ptr<Hold>& out) {
    std::lock_guard lock(s->m);
    int32_t id = 0;
    if (Status st = s->holdId(space, name, true, id)) return st;
    auto it = s->held.find(id);
    if (it != s->held.end()) {
      // Held here already: the server lock is ours; only the modes decide.
      if (exclusive || it->second.exclusive) return status::fileLocked;
      ++it->second.shared;
      out = std::make_unique<HoldOf>(s, id, false);
      return status::ok;
    }
    PgParams p;
    p.int4(kSharedHoldClass).int4(id);
    PgResult r;
    Status st = exclusive ? s->run("sh_lx", "SELECT pg_try_advisory_lock($1, $2)", p, r)
                          : s->run("sh_ls", "SELECT pg_try_advisory_lock_shared($1, $2)", p, r);
    if (st) return st;
    if (r.rows() != 1 || !r.boolean(0, 0)) return status::fileLocked;
    Held& h = s->held[id];
    if (exclusive) h.exclusive = true;
    else h.shared = 1;
    out = std::make_unique<HoldOf>(s, id, exclusive);
    return status::ok;
  }
};

SharedStore::SharedStore(const Options& options) : impl_(std::make_unique<Impl>()) { impl_->s->options = options; }

SharedStore::~SharedStore() = default;

Status SharedStore::read(const std::string& space, const std::string& name, std::vector<uint8_t>& data) {
  State& s = *impl_->s;
  std::lock_guard lock(s.m);
  PgParams p;
  p.bytes(space).bytes(name);
  PgResult r;
  if (Status st = s.run("sh_read", "SELECT data FROM recman_shared WHERE space = $1 AND name = $2", p, r)) return st;
  if (r.rows() == 0) return status::fileNotFound;
  data.assign(r.data(0, 0), r.data(0, 0) + r.length(0, 0));
  return status::ok;
}

Status SharedStore::write(const std::string& space, const std::string& name, const void* data, size_t bytes) {
  State& s = *impl_->s;
  std::lock_guard lock(s.m);
  PgParams p;
  p.bytes(space).bytes(name).bytes(data, bytes);
  PgResult r;
  return s.run("sh_write",
               "INSERT INTO recman_shared(space, name, data) VALUES ($1, $2, $3) "
               "ON CONFLICT (space, name) DO UPDATE SET data = EXCLUDED.data",
               p, r);
}

Status SharedStore::remove(const std::string& space, const std::string& name) {
  State& s = *impl_->s;
  std::lock_guard lock(s.m);
  bool busy = false;
  if (Status st = s.busy(space, name, busy)) return st;
  if (busy) return status::fileLocked;
  PgParams p;
  p.bytes(space).bytes(name);
  PgResult r;
  if (Status st = s.run("sh_remove", "DELETE FROM recman_shared WHERE space = $1 AND name = $2 RETURNING 1", p, r))
    return st;
  return r.rows() == 1 ? status::ok : status::fileNotFound;
}

Status SharedStore::rename(const std::string& fromSpace, const std::string& from, const std::string& toSpace,
                           const std::string& to, bool replace) {
  State& s = *impl_->s;
  std::lock_guard lock(s.m);
  bool busy = false;
  if (Status st = s.busy(fromSpace, from, busy)) return st;
  if (!busy && (fromSpace != toSpace || from != to))
    if (Status st = s.busy(toSpace, to, busy)) return st;
  if (busy) return status::fileLocked;
  PgParams p;
  p.bytes(fromSpace).bytes(from);
  PgResult r;
  if (fromSpace == toSpace && from == to) {
    if (Status st = s.run("sh_exists", "SELECT 1 FROM recman_shared WHERE space = $1 AND name = $2", p, r)) return st;
    return r.rows() == 0 ? status::fileNotFound : replace ? status::ok : status::fileExists;
  }
  p.bytes(toSpace).bytes(to);
  // One statement: the content leaves one name as it takes the other. Without
  // replace, a content at the target makes the insert fail and the whole
  // statement, the delete with it, is undone.
  Status st = replace ? s.run("sh_move_over",
                              "WITH f AS (DELETE FROM recman_shared WHERE space = $1 AND name = $2 RETURNING data) "
                              "INSERT INTO recman_shared(space, name, data) SELECT $3, $4, data FROM f "
                              "ON CONFLICT (space, name) DO UPDATE SET data = EXCLUDED.data RETURNING 1",
                              p, r)
                      : s.run("sh_move",
                              "WITH f AS (DELETE FROM recman_shared WHERE space = $1 AND name = $2 RETURNING data) "
                              "INSERT INTO recman_shared(space, name, data) SELECT $3, $4, data FROM f RETURNING 1",
                              p, r);
  if (st == status::duplicateKey) return status::fileExists;
  if (st) return st;
  return r.rows() == 1 ? status::ok : status::fileNotFound;
}

bool SharedStore::exists(const std::string& space, const std::string& name) {
  State& s = *impl_->s;
  std::lock_guard lock(s.m);
  PgParams p;
  p.bytes(space).bytes(name);
  PgResult r;
  return s.run("sh_exists", "SELECT 1 FROM recman_shared WHERE space = $1 AND name = $2", p, r) == status::ok &&
         r.rows() == 1;
}

Status SharedStore::list(const std::string& space, const std::string& prefix, std::vector<std::string>& names) {
  State& s = *impl_->s;
  std::lock_guard lock(s.m);
  PgParams p;
  p.bytes(space).bytes(prefix);
  PgResult r;
  if (Status st = s.run("sh_list",
                        "SELECT name FROM recman_shared WHERE space = $1 AND left(name, length($2)) = $2 ORDER BY name",
                        p, r))
    return st;
  names.clear();
  for (int i = 0; i < r.rows(); ++i) names.push_back(r.text(i, 0));
  return status::ok;
}

Status SharedStore::hold(const std::string& space, const std::string& name, bool exclusive,
                         std::unique_ptr<Hold>& out) {
  std::unique_ptr<Hold> made;
  Status st = impl_->take(space, name, exclusive, made);
  // Outside the store's lock: the hold `out` had before gives itself back.
  if (!st) out = std::move(made);
  return st;
}

std::string SharedStore::lastError() const {
  State& s = *impl_->s;
  std::lock_guard lock(s.m);
  return s.error;
}

}  // namespace recman
