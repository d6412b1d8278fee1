// Writes and stat. Each write is one autocommitted statement, so it is
// durable when the call returns and a failed write leaves nothing behind.
#include "engine_impl.h"
#include "keys.h"
#include "locks.h"

namespace recman::detail {

namespace {

Status checkLength(const FileSpec& spec, const uint8_t* data, uint16_t len) {
  if (!data || len < spec.recordLength) return status::bufferTooShort;
  if (!spec.variableLength() && len != spec.recordLength) return status::bufferTooShort;
  return status::ok;
}

void bindKeys(Use& q, const std::vector<std::string>& w) {
  for (size_t k = 0; k < w.size(); ++k) q.blob(int(k) + 2, w[k]);
}

// A write that matched no row: the record went or changed since it was read.
Status afterWrite(sqlite3* db, int rc) {
  if (rc != SQLITE_DONE) return sqliteStatus(rc);
  return sqlite3_changes(db) == 1 ? status::ok : status::conflict;
}

void positionAfterWrite(Cursor& c, const std::vector<std::string>& w, const std::u16string* value,
                        std::u16string& key, int keyNum) {
  if (keyNum < 0) return;  // no currency change
  if (!c.logical || c.key == keyNum) {
    c.logical = true;
    c.key = keyNum;
    c.keyMismatch = false;
    c.posWeight = w[size_t(keyNum)];
    c.posId = c.cur;
  } else {
    c.keyMismatch = true;
  }
  if (value) key = *value;
}

}  // namespace

Status insertRecord(Engine::Impl& e, Cursor& c, const uint8_t* data, uint16_t& len, std::u16string& key,
                    int keyNum) {
  File& f = *c.file;
  if (c.readOnly) return status::accessDenied;
  if (keyNum < -1 || keyNum >= int(f.spec.keys.size())) return status::invalidKeyNumber;
  if (Status st = checkLength(f.spec, data, len)) return st;
  std::vector<std::string> w = f.weights(data, len);
  sqlite3_stmt* s = f.insertStmt();
  if (!s) return status::ioError;
  int rc;
  {
    Use q(s);
    q.blob(1, data, len);
    bindKeys(q, w);
    rc = q.step();
  }
  if (rc != SQLITE_DONE) return sqliteStatus(rc);
  c.cur = sqlite3_last_insert_rowid(f.db);
  c.curVer = 0;
  c.physical = true;
  c.phys = c.cur;
  rememberFixedKeys(c, data, len);
  if (keyNum >= 0) {
    // An insert sets logical currency on its key outright.
    c.logical = false;
    std::u16string value = keyValue(f.spec.keys[size_t(keyNum)], data, len);
    positionAfterWrite(c, w, &value, key, keyNum);
  }
  return status::ok;
}

Status updateRecord(Engine::Impl& e, Cursor& c, const uint8_t* data, uint16_t& len, std::u16string& key,
                    int keyNum) {
  File& f = *c.file;
  if (c.readOnly) return status::accessDenied;
  if (!c.cur) return status::invalidPositioning;
  if (keyNum < -1 || keyNum >= int(f.spec.keys.size())) return status::invalidKeyNumber;
  if (Status st = checkLength(f.spec, data, len)) return st;
  if (lockedByOther(c.lockFd, recordByte(c.cur))) return status::recordLocked;
  for (size_t k = 0; k < f.spec.keys.size(); ++k)
    if (!f.spec.keys[k].modifiable() && k < c.fixedKeys.size() &&
        keyValue(f.spec.keys[k], data, len) != c.fixedKeys[k])
      return status::keyNotModifiable;
  std::vector<std::string> w = f.weights(data, len);
  sqlite3_stmt* s = f.updateStmt();
  if (!s) return status::ioError;
  int rc;
  {
    Use q(s);
    int n = int(w.size());
    q.blob(1, data, len);
    bindKeys(q, w);
    q.integer(n + 2, c.cur);
    q.integer(n + 3, c.curVer);
    rc = q.step();
  }
  if (Status st = afterWrite(f.db, rc)) return st;
  ++c.curVer;
  if (c.single == c.cur) {
    c.single = 0;
    if (!c.multi.count(c.cur)) unlockByte(c.lockFd, recordByte(c.cur));
  }
  if (keyNum >= 0) {
    std::u16string value = keyValue(f.spec.keys[size_t(keyNum)], data, len);
    positionAfterWrite(c, w, &value, key, keyNum);
  }
  return status::ok;
}

Status deleteRecord(Engine::Impl& e, Cursor& c, int keyNum) {
  File& f = *c.file;
  if (c.readOnly) return status::accessDenied;
  if (!c.cur) return status::invalidPositioning;
  if (keyNum < -1 || keyNum >= int(f.spec.keys.size())) return status::invalidKeyNumber;
  if (lockedByOther(c.lockFd, recordByte(c.cur))) return status::recordLocked;
  sqlite3_stmt* s = f.deleteStmt();
  if (!s) return status::ioError;
  int rc;
  {
    Use q(s);
    q.integer(1, c.cur);
    q.integer(2, c.curVer);
    rc = q.step();
  }
  if (Status st = afterWrite(f.db, rc)) return st;
  int64_t id = c.cur;
  if (c.single == id) c.single = 0;
  c.multi.erase(id);
  unlockByte(c.lockFd, recordByte(id));
  // Logical next/previous and the physical place stay; only "current" goes.
  c.cur = 0;
  if (keyNum >= 0 && c.logical && c.key != keyNum) c.keyMismatch = true;
  return status::ok;
}

Status statFile(Cursor& c, uint8_t* data, uint16_t& len, uint64_t* records) {
  File& f = *c.file;
  sqlite3_stmt* s = f.countStmt();
  if (!s) return status::ioError;
  uint64_t count = 0;
  {
    Use q(s);
    int rc = q.step();
    if (rc != SQLITE_ROW) return sqliteStatus(rc);
    count = uint64_t(sqlite3_column_int64(s, 0));
  }
  if (records) {
    *records = count;
    return status::ok;
  }
  std::vector<uint32_t> unique;
  for (size_t k = 0; k < f.spec.keys.size(); ++k) {
    if (!f.spec.keys[k].duplicates()) {
      unique.push_back(uint32_t(count));
      continue;
    }
    sqlite3_stmt* d = f.keyQuery(k, KeyQuery::Count);
    if (!d) return status::ioError;
    Use q(d);
    int rc = q.step();
    if (rc != SQLITE_ROW) return sqliteStatus(rc);
    unique.push_back(uint32_t(sqlite3_column_int64(d, 0)));
  }
  std::vector<uint8_t> b = encodeSpec(f.spec, uint32_t(count), &unique);
  if (!data || len < b.size()) {
    len = 0;
    return status::bufferTooShort;
  }
  std::copy(b.begin(), b.end(), data);
  len = uint16_t(b.size());
  return status::ok;
}

}  // namespace recman::detail
