// The records of one SQLite file: the store the operations read and write
// through, each statement prepared once per file.
#include "store.h"

namespace recman::detail {

namespace {

// Runs a query whose columns are id, ver, data[, weight] into the row.
Status fetch(Use& q, Row& row, bool withWeight) {
  // One step is enough, as the record queries end in LIMIT 1 or look up a single id. With no row
  // or an error the caller's row stays as it was.
  int rc = q.step();
  if (rc == SQLITE_DONE) return kNoRow;
  if (rc != SQLITE_ROW) return sqliteStatus(rc);
  row.id = sqlite3_column_int64(*q, 0);
  row.ver = sqlite3_column_int64(*q, 1);
  // Column pointers die with the next step or reset, so the bytes are copied out while the
  // caller's Use still holds the statement.
  auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(*q, 2));
  row.data.assign(p, p + sqlite3_column_bytes(*q, 2));
  if (withWeight) {
    auto* w = static_cast<const char*>(sqlite3_column_blob(*q, 3));
    row.weight.assign(w, size_t(sqlite3_column_bytes(*q, 3)));
  }
  return status::ok;
}

// Parameter 1 is the record data, so weight k binds to k + 2: two keys fill ?2 and ?3. The
// bindings do not copy, so w must outlive the step.
void bindKeys(Use& q, const std::vector<std::string>& w) {
  for (size_t k = 0; k < w.size(); ++k) q.blob(int(k) + 2, w[k]);
}

// A write that matched no row: the record went or changed since it was read.
Status afterWrite(sqlite3* db, int rc) {
  if (rc != SQLITE_DONE) return sqliteStatus(rc);
  // The count belongs to the connection's latest write, so it must be read before another one
  // runs. The WHERE on id and ver makes it 0 or 1.
  return sqlite3_changes(db) == 1 ? status::ok : status::conflict;
}

Status countOf(sqlite3_stmt* s, uint64_t& n) {
  if (!s) return status::ioError;
  Use q(s);
  int rc = q.step();
  if (rc != SQLITE_ROW) return sqliteStatus(rc);
  n = uint64_t(sqlite3_column_int64(s, 0));
  return status::ok;
}

}  // namespace

void SqliteFile::readSoMuch() {
  // A read in log mode costs half of one in the rollback journal, which
  // locks the file and looks for a hot journal each time; entering and
  // leaving log mode costs a few hundred reads. So a file read this much
  // while open here enters it, and a short use stays as it was.
  constexpr unsigned kReadsBeforeLog = 256;
  if (!wal && ++reads == kReadsBeforeLog) enterLog(*this);
}

Status SqliteFile::keyed(size_t key, SqlKey kind, const std::string* w, int64_t id, Row& row) {
  readSoMuch();
  sqlite3_stmt* s = keyQuery(key, kind);
  if (!s) return status::ioError;
  Use q(s);
  if (w) q.blob(1, *w);
  if (kind == SqlKey::Next || kind == SqlKey::Previous) q.integer(2, id);
  return fetch(q, row, true);
}

Status SqliteFile::key(size_t key, KeyQuery q, const std::string* w, int64_t id, Row& row) {
  switch (q) {
    case KeyQuery::Equal: return keyed(key, SqlKey::Equal, w, 0, row);
    case KeyQuery::Greater: return keyed(key, SqlKey::Greater, w, 0, row);
    case KeyQuery::GreaterOrEqual: return keyed(key, SqlKey::GreaterOrEqual, w, 0, row);
    case KeyQuery::Less: return keyed(key, SqlKey::Less, w, 0, row);
    case KeyQuery::LessOrEqual: return keyed(key, SqlKey::LessOrEqual, w, 0, row);
    case KeyQuery::First: return keyed(key, SqlKey::First, nullptr, 0, row);
    case KeyQuery::Last: return keyed(key, SqlKey::Last, nullptr, 0, row);
    // A unique key has no further duplicates to look at.
    case KeyQuery::After:
      // With duplicates, a position at weight B and id 7 moves to B with a higher id, else to the
      // first record above B. A unique key needs only the weight, so the id is dropped.
      return spec.keys[key].duplicates() ? keyed(key, SqlKey::Next, w, id, row) : keyed(key, SqlKey::Greater, w, 0, row);
    case KeyQuery::Before:
      return spec.keys[key].duplicates() ? keyed(key, SqlKey::Previous, w, id, row)
                                         : keyed(key, SqlKey::Less, w, 0, row);
  }
  return status::invalidOperation;
}

Status SqliteFile::step(StepQuery q, int64_t id, Row& row) {
  readSoMuch();
  sqlite3_stmt* s = stepQuery(q);
  if (!s) return status::ioError;
  Use u(s);
  if (q == StepQuery::Next || q == StepQuery::Previous || q == StepQuery::ById) u.integer(1, id);
  return fetch(u, row, false);
}

Status SqliteFile::insert(const uint8_t* data, size_t bytes, const std::vector<std::string>& w, int64_t& id) {
  sqlite3_stmt* s = insertStmt();
  if (!s) return status::ioError;
  enterLog(*this);  // the first write: into log mode
  int rc;
  {
    Use q(s);
    q.blob(1, data, bytes);
    bindKeys(q, w);
    rc = q.step();
  }
  if (rc != SQLITE_DONE) return sqliteStatus(rc);
  id = sqlite3_last_insert_rowid(db);
  dirty = true;
  return status::ok;
}

Status SqliteFile::update(int64_t id, int64_t ver, const uint8_t* data, size_t bytes,
                          const std::vector<std::string>& w) {
  sqlite3_stmt* s = updateStmt();
  if (!s) return status::ioError;
  enterLog(*this);  // the first write: into log mode
  int rc;
  {
    Use q(s);
    int n = int(w.size());
    q.blob(1, data, bytes);
    bindKeys(q, w);
    q.integer(n + 2, id);
    q.integer(n + 3, ver);
    rc = q.step();
  }
  dirty = true;
  return afterWrite(db, rc);
}

Status SqliteFile::erase(int64_t id, int64_t ver) {
  sqlite3_stmt* s = deleteStmt();
  if (!s) return status::ioError;
  enterLog(*this);  // the first write: into log mode
  int rc;
  {
    Use q(s);
    q.integer(1, id);
    q.integer(2, ver);
    rc = q.step();
  }
  dirty = true;
  return afterWrite(db, rc);
}

Status SqliteFile::count(uint64_t& records) { return countOf(countStmt(), records); }
// Counts distinct stored weights, so key values that share a weight count once.
Status SqliteFile::distinct(size_t key, uint64_t& values) { return countOf(keyQuery(key, SqlKey::Count), values); }

}  // namespace recman::detail
