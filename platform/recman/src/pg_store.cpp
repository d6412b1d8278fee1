// The server backend's records of one file and the locks of one block.
#include "pg_store.h"

#include "holder.h"

namespace recman::detail {

namespace {

// The key entry is found in a subquery and its record joined to it, so that
// the plan is an index seek whatever plan the server caches for it (joined
// directly, a generic plan may merge over all of the file's records).
const char* const kKeyHead =
    "SELECT r.id, r.ver, r.data, k.w FROM (SELECT k.w, k.id FROM recman_keys k WHERE k.file = $1 AND k.key = $2";
// Closes the subquery that kKeyHead opens. The order and LIMIT 1 stand before it, inside the
// subquery, so at most one record is joined.
const char* const kTail = ") k JOIN recman_records r ON r.file = $1 AND r.id = k.id";
// Entries of equal weight are ordered by id. Both columns run the same way, so the primary key
// (file, key, w, id) serves this order forwards and the next one backwards.
const char* const kUp = " ORDER BY k.w, k.id LIMIT 1";
const char* const kDown = " ORDER BY k.w DESC, k.id DESC LIMIT 1";

// What sets one key query apart from another: statement name, condition, direction and number of
// further parameters.
struct KeySql {
  const char* name;
  const char* where;
  bool up;
  int params;  // beyond file and key: 0, the weight, or the weight and an id
};

// Take the entries (A,5), (A,9), (B,2) as weight and id. Equal A finds (A,5), LessOrEqual A finds
// (A,9), and Greater A finds (B,2). After (A,5) finds (A,9), so stepping by weight and id visits
// duplicates one at a time where Greater would skip them.
KeySql keySql(KeyQuery q) {
  switch (q) {
    case KeyQuery::Equal: return {"ke", " AND k.w = $3", true, 1};
    case KeyQuery::Greater: return {"kg", " AND k.w > $3", true, 1};
    case KeyQuery::GreaterOrEqual: return {"kge", " AND k.w >= $3", true, 1};
    case KeyQuery::Less: return {"kl", " AND k.w < $3", false, 1};
    case KeyQuery::LessOrEqual: return {"kle", " AND k.w <= $3", false, 1};
    case KeyQuery::First: return {"kf", "", true, 0};
    case KeyQuery::Last: return {"kla", "", false, 0};
    // A row-value comparison is a two-column index seek on the server.
    case KeyQuery::After: return {"ka", " AND (k.w, k.id) > ($3, $4)", true, 2};
    case KeyQuery::Before: return {"kb", " AND (k.w, k.id) < ($3, $4)", false, 2};
  }
  return {"ke", " AND k.w = $3", true, 1};
}


}  // namespace

// ---- records of one file

Status PgStore::fetch(const std::string& name, const std::string& sql, PgParams& p, Row& row, bool withWeight) {
  PgResult r;
  if (Status st = server_.read(name, sql, p, r)) return st;
  // No match is reported as kNoRow, apart from the errors of the server, and leaves row untouched.
  if (r.rows() == 0) return kNoRow;
  row.id = r.int8(0, 0);
  row.ver = r.int8(0, 1);
  row.data.assign(r.data(0, 2), r.data(0, 2) + r.length(0, 2));
  // Only the key queries select a fourth column; the steps by id have none to read.
  if (withWeight) row.weight.assign(reinterpret_cast<const char*>(r.data(0, 3)), r.length(0, 3));
  return status::ok;
}

Status PgStore::fetchAll(const std::string& name, const std::string& sql, PgParams& p, std::vector<Row>& rows,
                         bool withWeight) {
  PgResult r;
  if (Status st = server_.read(name, sql, p, r)) {
    rows.clear();
    return st;
  }
  rows.resize(size_t(r.rows()));  // the rows kept keep their storage
  for (int i = 0; i < r.rows(); ++i) {
    Row& row = rows[size_t(i)];
    row.id = r.int8(i, 0);
    row.ver = r.int8(i, 1);
    row.data.assign(r.data(i, 2), r.data(i, 2) + r.length(i, 2));
    if (withWeight) row.weight.assign(reinterpret_cast<const char*>(r.data(i, 3)), r.length(i, 3));
    else row.weight.clear();
  }
  return status::ok;
}

// A walk's rows read ahead: the next `limit` entries of the key path, their
// records joined, in key order. The limit is part of the statement (one per
// batch size) so that each keeps a plan made for its size.
Status PgStore::keyRun(size_t key, KeyQuery q, const std::string& weight, int64_t id, size_t limit,
                       std::vector<Row>& rows) {
  if (limit <= 1 || (q != KeyQuery::After && q != KeyQuery::Before)) return Store::keyRun(key, q, weight, id, limit, rows);
  KeySql k = keySql(q);
  std::string n = std::to_string(limit);
  std::string sql = std::string(kKeyHead) + k.where + (k.up ? " ORDER BY k.w, k.id" : " ORDER BY k.w DESC, k.id DESC") +
                    " LIMIT " + n + kTail + (k.up ? " ORDER BY k.w, k.id" : " ORDER BY k.w DESC, k.id DESC");
  PgParams p;
  p.int4(file_).int2(int16_t(key)).bytes(weight).int8(id);
  return fetchAll(std::string(k.name) + n, sql, p, rows, true);
}

Status PgStore::stepRun(StepQuery q, int64_t id, size_t limit, std::vector<Row>& rows) {
  if (limit <= 1 || (q != StepQuery::Next && q != StepQuery::Previous)) return Store::stepRun(q, id, limit, rows);
  bool up = q == StepQuery::Next;
  std::string n = std::to_string(limit);
  PgParams p;
  p.int4(file_).int8(id);
  return fetchAll(std::string(up ? "sn" : "sp") + n,
                  std::string("SELECT id, ver, data FROM recman_records WHERE file = $1 AND id ") +
                      (up ? "> $2 ORDER BY id" : "< $2 ORDER BY id DESC") + " LIMIT " + n,
                  p, rows, false);
}

// weight may be null just for First and Last, and id counts only for After and Before. Parameters
// are added in the order $1 file, $2 key, $3 weight, $4 id, which the conditions in keySql count
// on.
Status PgStore::key(size_t key, KeyQuery q, const std::string* weight, int64_t id, Row& row) {
  KeySql k = keySql(q);
  PgParams p;
  p.int4(file_).int2(int16_t(key));
  if (k.params >= 1) p.bytes(*weight);
  if (k.params >= 2) p.int8(id);
  return fetch(k.name, std::string(kKeyHead) + k.where + (k.up ? kUp : kDown) + kTail, p, row, true);
}

// Moves through the records in id order without touching the keys. Next and Previous compare with
// id and do not look it up, so they work even when that record has been deleted.
Status PgStore::step(StepQuery q, int64_t id, Row& row) {
  const std::string head = "SELECT id, ver, data FROM recman_records WHERE file = $1";
  PgParams p;
  p.int4(file_);
  switch (q) {
    case StepQuery::First: return fetch("sf", head + " ORDER BY id LIMIT 1", p, row, false);
    case StepQuery::Last: return fetch("sl", head + " ORDER BY id DESC LIMIT 1", p, row, false);
    case StepQuery::Next: p.int8(id); return fetch("sn", head + " AND id > $2 ORDER BY id LIMIT 1", p, row, false);
    case StepQuery::Previous:
      p.int8(id);
      return fetch("sp", head + " AND id < $2 ORDER BY id DESC LIMIT 1", p, row, false);
    case StepQuery::ById: p.int8(id); return fetch("si", head + " AND id = $2", p, row, false);
  }
  return status::invalidOperation;
}

// One letter per key in key order. It goes into the name of the insert statement, because the uniq
// values are written into the SQL text and another mix of keys needs another statement.
std::string PgStore::uniqueMask() const {
  std::string m;
  for (const Key& k : spec_.keys) m += k.duplicates() ? 'd' : 'u';
  return m;
}

// Expects one weight per key, in key order. With a unique key and one allowing duplicates the mask
// is ud, the statement is iud, and the rows are (0, $3, true) and (1, $4, false). The file is a
// parameter, so files with the same mask share the statement. A new record starts at version 0.
Status PgStore::insert(const uint8_t* data, size_t bytes, const std::vector<std::string>& weights, int64_t& id) {
  // One statement per shape of keys, so a record and its key entries are one
  // atomic write and one round trip.
  std::string mask = uniqueMask();
  std::string sql =
      "WITH r AS (INSERT INTO recman_records(file, id, ver, data) VALUES ($1, nextval('recman_ids'), 0, $2) "
      "RETURNING id)";
  if (!weights.empty()) {
    sql += ", k AS (INSERT INTO recman_keys(file, key, w, id, uniq) SELECT $1, v.key, v.w, r.id, v.uniq FROM r, "
           "(VALUES ";
    for (size_t k = 0; k < weights.size(); ++k) {
      if (k) sql += ", ";
      sql += "(" + std::to_string(k) + "::int2, $" + std::to_string(k + 3) + "::bytea, " +
             (mask[k] == 'u' ? "true" : "false") + ")";
    }
    sql += ") AS v(key, w, uniq))";
  }
  sql += " SELECT id FROM r";
  PgParams p;
  p.int4(file_).bytes(data, bytes);
  for (const std::string& w : weights) p.bytes(w);
  PgResult r;
  if (Status st = server_.write("i" + mask, sql, p, r)) return st;
  if (r.rows() != 1) return status::ioError;
  id = r.int8(0, 0);
  return status::ok;
}

// The write goes through only if the record still has the version the caller read. If not, r is
// empty, the key update that joins it changes nothing either, and the count of 0 becomes conflict.
// A record deleted meanwhile ends the same way.
Status PgStore::update(int64_t id, int64_t ver, const uint8_t* data, size_t bytes,
                       const std::vector<std::string>& weights) {
  std::string sql =
      "WITH r AS (UPDATE recman_records SET ver = ver + 1, data = $3 WHERE file = $1 AND id = $2 AND ver = $4 "
      "RETURNING id)";
  if (!weights.empty()) {
    sql += ", k AS (UPDATE recman_keys k SET w = v.w FROM r, (VALUES ";
    for (size_t k = 0; k < weights.size(); ++k) {
      if (k) sql += ", ";
      // Weights begin at $5, after file, id, data and version. The text depends on their number
      // alone, hence the statement name u plus that number.
      sql += "(" + std::to_string(k) + "::int2, $" + std::to_string(k + 5) + "::bytea)";
    }
    sql += ") AS v(key, w) WHERE k.file = $1 AND k.id = r.id AND k.key = v.key)";
  }
  sql += " SELECT count(*)::int8 FROM r";
  PgParams p;
  p.int4(file_).int8(id).bytes(data, bytes).int8(ver);
  for (const std::string& w : weights) p.bytes(w);
  PgResult r;
  if (Status st = server_.write("u" + std::to_string(weights.size()), sql, p, r)) return st;
  return r.rows() == 1 && r.int8(0, 0) == 1 ? status::ok : status::conflict;
}

// Same version test as update. The key entries are chosen through the ids r returns, so a record
// that was not deleted keeps its keys.
Status PgStore::erase(int64_t id, int64_t ver) {
  PgParams p;
  p.int4(file_).int8(id).int8(ver);
  PgResult r;
  Status st = server_.write(
      "d",
      "WITH r AS (DELETE FROM recman_records WHERE file = $1 AND id = $2 AND ver = $3 RETURNING id), "
      "k AS (DELETE FROM recman_keys WHERE file = $1 AND id IN (SELECT id FROM r)) SELECT count(*)::int8 FROM r",
      p, r);
  if (st) return st;
  return r.rows() == 1 && r.int8(0, 0) == 1 ? status::ok : status::conflict;
}

Status PgStore::count(uint64_t& records) {
  PgParams p;
  p.int4(file_);
  PgResult r;
  if (Status st = server_.read("c", "SELECT count(*)::int8 FROM recman_records WHERE file = $1", p, r)) return st;
  records = uint64_t(r.int8(0, 0));
  return status::ok;
}

// Counts different weights, so records sharing a weight in this key count once.
Status PgStore::distinct(size_t key, uint64_t& values) {
  PgParams p;
  p.int4(file_).int2(int16_t(key));
  PgResult r;
  if (Status st = server_.read("cd", "SELECT count(DISTINCT w)::int8 FROM recman_keys WHERE file = $1 AND key = $2",
                               p, r))
    return st;
  values = uint64_t(r.int8(0, 0));
  return status::ok;
}

Status PgStore::begin() { return server_.begin(); }
Status PgStore::commit() { return server_.commit(); }
void PgStore::rollback() { server_.rollback(); }

// ---- one block's locks

PgLocks::~PgLocks() {
  // Locks belong to the session and not to this object, so they have to go before the connection
  // is handed back for another block.
  unlockAll();
  server_.giveBack(std::move(conn_));
}

void PgLocks::key(PgParams& p, int64_t item) const {
  if (item == 0) p.int4(file_).int4(0);
  else p.int8(item);
}

Status PgLocks::tryLock(int64_t item, bool exclusive) {
  PgParams p;
  key(p, item);
  PgResult r;
  auto take = [&] {
    return item != 0   ? conn_->run("lr", "SELECT pg_try_advisory_lock($1)", p, r)
           : exclusive ? conn_->run("lx", "SELECT pg_try_advisory_lock($1, $2)", p, r)
                       : conn_->run("ls", "SELECT pg_try_advisory_lock_shared($1, $2)", p, r);
  };
  Status st = take();
  // A session that holds nothing loses nothing by being renewed: a pooled
  // one from before the server went away (a failover), for instance. One
  // that holds locks has lost them, and says so with 20.
  if (st == status::serverUnavailable && !held_) {
    server_.dropIdle();
    if (conn_->reconnect()) st = take();
  }
  if (st) return st;
  if (r.rows() != 1 || !r.boolean(0, 0)) return status::recordLocked;
  held_ = true;
  return status::ok;
}

void PgLocks::unlock(int64_t item) {
  PgParams p;
  key(p, item);
  PgResult r;
  if (item != 0) conn_->run("lur", "SELECT pg_advisory_unlock($1)", p, r);
  else conn_->run("lu", "SELECT pg_advisory_unlock($1, $2)", p, r);
}

void PgLocks::unlockAll() {
  // Spares a round trip for a block that never got a lock.
  if (!held_) return;
  conn_->exec("SELECT pg_advisory_unlock_all()");
  held_ = false;
}

bool PgLocks::lockedByOther(int64_t item) {
  PgParams p;
  key(p, item);
  PgResult r;
  if (item != 0 ? conn_->run("lor", kRecordHeldElsewhere, p, r) : conn_->run("lo", kHeldElsewhere, p, r)) return true;
  return r.rows() == 1 && r.boolean(0, 0);
}

std::string PgLocks::holder(int64_t item) {
  // A one-key lock is (high, low 32 bits, 1) in pg_locks, a two-key one
  // (key 1, key 2, 2). The holder's lock session does nothing but take and
  // give back locks, so the time it last changed state is when it took it.
  PgParams p;
  if (item == 0) p.int8(file_).int8(0).int2(2);
  else p.int8(int64_t(uint64_t(item) >> 32)).int8(item & 0xFFFFFFFF).int2(1);
  PgResult r;
  if (conn_->run("lh",
                 "SELECT a.application_name, a.pid, coalesce(extract(epoch FROM a.state_change)::int8, 0) "
                 "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' "
                 "AND l.granted AND l.pid <> pg_backend_pid() "
                 "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                 "AND l.classid::int8 = $1 AND l.objid::int8 = $2 AND l.objsubid = $3 "
                 "ORDER BY l.mode = 'ExclusiveLock' DESC LIMIT 1",
                 p, r) ||
      r.rows() != 1)
    return {};
  std::string app = r.text(0, 0), workstation, user;
  std::string who = parseApplicationName(app, workstation, user) ? workstationHolder(workstation, user)
                    : app.empty() ? "another session (server process " + std::to_string(r.int4(0, 1)) + ")"
                                  : "the session \"" + app + "\"";
  return who + sinceText(r.int8(0, 2));
}

}  // namespace recman::detail
