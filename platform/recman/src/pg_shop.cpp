// The shop's administration on the server: its setup lock, the workstations
// seen and where its files were moved (in the shared store), and what it
// holds now.
#include <recman/shared.h>
#include <recman/shop.h>

#include "pg_store.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace recman {

namespace {

using detail::PgConn;
using detail::PgParams;
using detail::PgResult;

// Advisory keys of one bigint: they never meet the file and record locks,
// which take two int4 keys.
constexpr const char* kSetupLock = "SELECT pg_advisory_lock(1919251304)";  // kept out of the status's locks

// to_regclass gives NULL for an unknown name instead of an error, so a missing table is a plain
// false. A failed query is false too, so a caller that must tell the two apart checks the
// connection afterwards, as fileCount does. The name goes into the SQL unescaped: pass literals
// only.
bool tableExists(PgConn& c, const char* table) {
  PgResult r;
  return !c.exec(std::string("SELECT to_regclass('") + table + "') IS NOT NULL", &r) && r.rows() == 1 &&
         r.text(0, 0) == "t";
}

}  // namespace

// Rebuilds the string from libpq's own parse, so a URI comes out as keyword=value pairs too, in
// libpq's order. Options that are unset or empty are left out, as is the password.
std::string shownConninfo(const std::string& conninfo) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  PQfreemem(err);
  if (!opts) return "(a connection string libpq cannot read)";
  std::string out;
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    if (!o->val || !*o->val || std::strcmp(o->keyword, "password") == 0) continue;
    std::string v = o->val;
    // libpq's quoting rules: a value with a space, quote or backslash goes in single quotes, with
    // a backslash before each inner quote or backslash. my db becomes 'my db', and o'x becomes
    // 'o\'x'.
    bool quote = v.find_first_of(" '\\") != std::string::npos;
    std::string q;
    for (char ch : v) q += ch == '\'' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
    out += (out.empty() ? "" : " ") + std::string(o->keyword) + "=" + (quote ? "'" + q + "'" : v);
  }
  PQconninfoFree(opts);
  return out;
}

// Spaces of the shared store: a workstation's "seen\tuser" under its name,
// and the one line saying where the shop's files were moved.
constexpr const char* kWorkstations = "workstations";
constexpr const char* kShopNotes = "shop";

// Two connections: conn runs the direct queries and carries the setup lock, while shared opens its
// own on first use. Each keeps its own error text, so a failure must go through the matching
// helper, or lastError() tells of the wrong one.
struct Shop::Impl {
  explicit Impl(const Options& o) : conn(o.server), shared(o) {}
  PgConn conn;
  SharedStore shared;
  std::string error;
  Status sharedFailed(Status st) {
    error = shared.lastError();
    return st;
  }
  Status fail(Status st) {
    error = conn.error();
    return st;
  }
};

Shop::Shop(const Options& options) : impl_(std::make_unique<Impl>(options)) {
  if (!impl_->conn.ok()) impl_->error = impl_->conn.error();
}
Shop::~Shop() = default;

Status Shop::ready() const { return impl_->conn.ok() ? status::ok : status::serverUnavailable; }
std::string Shop::lastError() const { return impl_->error; }

// Waits while another session has the lock. It is a session lock and nothing here gives it back,
// so it lasts as long as conn's session.
Status Shop::lockSetup() {
  if (Status st = impl_->conn.exec(kSetupLock)) return impl_->fail(st);
  return status::ok;
}

// A shop without the table has zero files and that is no error; only a broken connection turns the
// missing answer into serverUnavailable.
Status Shop::fileCount(uint64_t& files) {
  files = 0;
  if (!tableExists(impl_->conn, "recman_files")) return impl_->conn.ok() ? status::ok : impl_->fail(status::serverUnavailable);
  PgResult r;
  if (Status st = impl_->conn.exec("SELECT count(*) FROM recman_files", &r)) return impl_->fail(st);
  files = std::stoull(r.text(0, 0));
  return status::ok;
}

// The write replaces the workstation's earlier row. The time is UTC, year first and of fixed
// width, so that status() can sort it as text.
Status Shop::registerWorkstation(const std::string& workstation, const std::string& user) {
  std::time_t now = std::time(nullptr);
  char seen[32];
  std::strftime(seen, sizeof seen, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
  const std::string entry = std::string(seen) + "\t" + user;
  Status st = impl_->shared.write(kWorkstations, workstation, entry.data(), entry.size());
  return st ? impl_->sharedFailed(st) : status::ok;
}

// Empty text removes the note; finding none to remove counts as success.
Status Shop::setMoved(const std::string& text) {
  Status st = text.empty() ? impl_->shared.remove(kShopNotes, "moved")
                           : impl_->shared.write(kShopNotes, "moved", text.data(), text.size());
  return st && st != status::fileNotFound ? impl_->sharedFailed(st) : status::ok;
}

Status Shop::moved(std::string& text) {
  text.clear();
  std::vector<uint8_t> data;
  Status st = impl_->shared.read(kShopNotes, "moved", data);
  if (st == status::fileNotFound) return status::ok;
  if (st) return impl_->sharedFailed(st);
  text.assign(data.begin(), data.end());
  return status::ok;
}

// Separate statements, not one snapshot: counts and locks may differ by what happened in between.
// Each table is probed before it is named, so a server not yet set up gives defaults instead of an
// error.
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
  out.workstationsRecorded = tableExists(c, "recman_shared");
  if (out.workstationsRecorded) {
    std::vector<std::string> names;
    if (Status st = impl_->shared.list(kWorkstations, "", names)) return impl_->sharedFailed(st);
    for (const std::string& n : names) {
      std::vector<uint8_t> data;
      if (impl_->shared.read(kWorkstations, n, data)) continue;  // gone meanwhile
      std::string entry(data.begin(), data.end());
      size_t tab = entry.find('\t');
      // Split at the first tab: the time before it, the user after it. Without a tab the whole
      // entry is the time and the user stays empty.
      out.workstations.push_back({n, tab == std::string::npos ? "" : entry.substr(tab + 1), entry.substr(0, tab)});
    }
    std::sort(out.workstations.begin(), out.workstations.end(),
              [](const ShopWorkstation& a, const ShopWorkstation& b) { return a.lastSeen > b.lastSeen; });
    if (Status st = moved(out.moved)) return st;
  }
  // A file's locks take two int4 keys, (file id, 0); the shared store's holds
  // on names (a plain file a booking run holds) (kSharedHoldClass, hold id);
  // a record's lock the one bigint key of its id, unique in the shop.
  const std::string files = out.files ? "(SELECT name FROM recman_files f WHERE f.id = l.classid::int8)" : "NULL";
  // The server resolves table names when it parses, even in a CASE branch never reached, so NULL
  // stands in where the table is missing.
  const std::string holds = out.workstationsRecorded
                                ? "(SELECT h.space || ' ' || h.name FROM recman_shared_holds h WHERE h.id = l.objid::int8)"
                                : "NULL";
  // classid is an unsigned oid, so the class is printed unsigned to match: a key of -1 would show
  // there as 4294967295.
  const std::string holdClass = std::to_string(uint32_t(detail::kSharedHoldClass));
  // Puts a bigint key together from its halves: record 5000000000 is listed as classid 1, objid
  // 705032704.
  const std::string key = "(l.classid::int8 << 32 | l.objid::int8)";
  const std::string recordFile = out.files ? "(SELECT f.name FROM recman_records x JOIN recman_files f ON f.id = x.file"
                                             " WHERE x.id = " + key + " LIMIT 1)"
                                           : "NULL";
  // objsubid is 1 for a one-key lock and 2 for a two-key one. It is tested first, since the high
  // half of a record id could equal a file id or the hold class. A hold reports record 0, not its
  // hold number. pg_locks covers all databases of the server, hence the filter on the current one.
  if (Status st = c.exec("SELECT CASE WHEN l.objsubid = 1 THEN coalesce(" + recordFile + ", '')"
                             " WHEN l.classid::int8 = " + holdClass + " THEN coalesce(" + holds +
                             ", '') ELSE coalesce(" + files + ", '') END,"
                             " CASE WHEN l.objsubid = 1 THEN " + key + " WHEN l.classid::int8 = " + holdClass +
                             " THEN 0 ELSE l.objid::int8 END,"
                             " l.mode = 'ExclusiveLock',"
                             " coalesce(a.application_name, ''), coalesce(host(a.client_addr), 'local'), l.pid,"
                             " to_char(a.backend_start, 'YYYY-MM-DD HH24:MI:SS')"
                             " FROM pg_locks l LEFT JOIN pg_stat_activity a ON a.pid = l.pid"
                             " WHERE l.locktype = 'advisory' AND l.granted"
                             " AND (l.objsubid = 2 OR " + key + " NOT IN (1919246957, 1919251304))"
                             " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
                             " ORDER BY 1, 2, l.pid",
                         &r))
    return impl_->fail(st);
  for (int i = 0; i < r.rows(); ++i) {
    ShopLock l{r.text(i, 0), std::stoll(r.text(i, 1)), r.text(i, 2) == "t", r.text(i, 3), r.text(i, 4),
               std::stoi(r.text(i, 5)), r.text(i, 6)};
    // Record 0 means a whole file or a held name. Shared locks on these are only counted;
    // exclusive ones and record locks are listed.
    if (l.record == 0 && !l.exclusive) ++out.sharedOpens;
    else out.locks.push_back(std::move(l));
  }
  // Counts this connection as well, and the shared store's once it is open.
  if (Status st = c.exec("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()", &r))
    return impl_->fail(st);
  out.sessions = std::stoull(r.text(0, 0));
  return status::ok;
}

}  // namespace recman
