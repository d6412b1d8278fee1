// The shop's administration on the server: its setup lock, its own table
// (workstations seen, where its files were moved) and what it holds now.
#include <recman/shop.h>

#include "pg_conn.h"

#include <cstring>

namespace recman {

namespace {

using detail::PgConn;
using detail::PgParams;
using detail::PgResult;

// Advisory keys of one bigint: they never meet the file and record locks,
// which take two int4 keys.
constexpr const char* kSetupLock = "SELECT pg_advisory_lock(1919251304)";

const char* const kShopTable =
    "CREATE TABLE IF NOT EXISTS recman_shop(kind text NOT NULL, name text NOT NULL, value text NOT NULL,"
    " at timestamptz NOT NULL DEFAULT now(), PRIMARY KEY (kind, name))";

bool tableExists(PgConn& c, const char* table) {
  PgResult r;
  return !c.exec(std::string("SELECT to_regclass('") + table + "') IS NOT NULL", &r) && r.rows() == 1 &&
         r.text(0, 0) == "t";
}

}  // namespace

std::string shownConninfo(const std::string& conninfo) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  PQfreemem(err);
  if (!opts) return "(a connection string libpq cannot read)";
  std::string out;
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    if (!o->val || !*o->val || std::strcmp(o->keyword, "password") == 0) continue;
    std::string v = o->val;
    bool quote = v.find_first_of(" '\\") != std::string::npos;
    std::string q;
    for (char ch : v) q += ch == '\'' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
    out += (out.empty() ? "" : " ") + std::string(o->keyword) + "=" + (quote ? "'" + q + "'" : v);
  }
  PQconninfoFree(opts);
  return out;
}

struct Shop::Impl {
  explicit Impl(const std::string& conninfo) : conn(conninfo) {}
  PgConn conn;
  std::string error;
  Status fail(Status st) {
    error = conn.error();
    return st;
  }
};

Shop::Shop(const Options& options) : impl_(std::make_unique<Impl>(options.server)) {
  if (!impl_->conn.ok()) impl_->error = impl_->conn.error();
}
Shop::~Shop() = default;

Status Shop::ready() const { return impl_->conn.ok() ? status::ok : status::serverUnavailable; }
std::string Shop::lastError() const { return impl_->error; }

Status Shop::lockSetup() {
  if (Status st = impl_->conn.exec(kSetupLock)) return impl_->fail(st);
  return status::ok;
}

Status Shop::fileCount(uint64_t& files) {
  files = 0;
  if (!tableExists(impl_->conn, "recman_files")) return impl_->conn.ok() ? status::ok : impl_->fail(status::serverUnavailable);
  PgResult r;
  if (Status st = impl_->conn.exec("SELECT count(*) FROM recman_files", &r)) return impl_->fail(st);
  files = std::stoull(r.text(0, 0));
  return status::ok;
}

Status Shop::prepare() {
  if (tableExists(impl_->conn, "recman_shop")) return status::ok;
  if (Status st = impl_->conn.exec(kShopTable)) return impl_->fail(st);
  return status::ok;
}

Status Shop::registerWorkstation(const std::string& workstation, const std::string& user) {
  if (!tableExists(impl_->conn, "recman_shop")) return impl_->conn.ok() ? status::fileNotFound : impl_->fail(20);
  PgParams p;
  p.bytes(workstation).bytes(user);
  PgResult r;
  Status st = impl_->conn.run("shop_seen",
                              "INSERT INTO recman_shop(kind, name, value) VALUES ('workstation', $1, $2)"
                              " ON CONFLICT (kind, name) DO UPDATE SET value = EXCLUDED.value, at = now()",
                              p, r);
  return st ? impl_->fail(st) : status::ok;
}

Status Shop::setMoved(const std::string& text) {
  if (Status st = prepare()) return st;
  PgParams p;
  p.bytes(text);
  PgResult r;
  Status st = text.empty()
                  ? impl_->conn.exec("DELETE FROM recman_shop WHERE kind = 'moved'")
                  : impl_->conn.run("shop_moved",
                                    "INSERT INTO recman_shop(kind, name, value) VALUES ('moved', '', $1)"
                                    " ON CONFLICT (kind, name) DO UPDATE SET value = EXCLUDED.value, at = now()",
                                    p, r);
  return st ? impl_->fail(st) : status::ok;
}

Status Shop::moved(std::string& text) {
  text.clear();
  if (!tableExists(impl_->conn, "recman_shop")) return impl_->conn.ok() ? status::ok : impl_->fail(20);
  PgResult r;
  if (Status st = impl_->conn.exec("SELECT value FROM recman_shop WHERE kind = 'moved'", &r)) return impl_->fail(st);
  if (r.rows()) text = r.text(0, 0);
  return status::ok;
}

Status Shop::status(ShopStatus& out) {
  PgConn& c = impl_->conn;
  out = ShopStatus{};
  if (!c.ok()) return impl_->fail(status::serverUnavailable);
  PgResult r;
  if (tableExists(c, "recman_format")) {
    if (Status st = c.exec("SELECT version FROM recman_format", &r)) return impl_->fail(st);
    if (r.rows()) out.schemaVersion = std::stoi(r.text(0, 0));
  }
  if (Status st = fileCount(out.files)) return st;
  out.workstationsRecorded = tableExists(c, "recman_shop");
  if (out.workstationsRecorded) {
    if (Status st = c.exec("SELECT name, value, to_char(at, 'YYYY-MM-DD HH24:MI:SS') FROM recman_shop"
                           " WHERE kind = 'workstation' ORDER BY at DESC, name",
                           &r))
      return impl_->fail(st);
    for (int i = 0; i < r.rows(); ++i) out.workstations.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2)});
    if (Status st = moved(out.moved)) return st;
  }
  // The file and record locks take two int4 keys: the file's id, and the
  // record's id or 0 for the file itself.
  const std::string files = out.files ? "(SELECT name FROM recman_files f WHERE f.id = l.classid::int8)" : "NULL";
  if (Status st = c.exec("SELECT coalesce(" + files + ", ''), l.objid::int8, l.mode = 'ExclusiveLock',"
                         " coalesce(a.application_name, ''), coalesce(host(a.client_addr), 'local'), l.pid,"
                         " to_char(a.backend_start, 'YYYY-MM-DD HH24:MI:SS')"
                         " FROM pg_locks l LEFT JOIN pg_stat_activity a ON a.pid = l.pid"
                         " WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2"
                         " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
                         " ORDER BY 1, 2, l.pid",
                         &r))
    return impl_->fail(st);
  for (int i = 0; i < r.rows(); ++i) {
    ShopLock l{r.text(i, 0), std::stoll(r.text(i, 1)), r.text(i, 2) == "t", r.text(i, 3), r.text(i, 4),
               std::stoi(r.text(i, 5)), r.text(i, 6)};
    if (l.record == 0 && !l.exclusive) ++out.sharedOpens;
    else out.locks.push_back(std::move(l));
  }
  if (Status st = c.exec("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()", &r))
    return impl_->fail(st);
  out.sessions = std::stoull(r.text(0, 0));
  return status::ok;
}

}  // namespace recman
