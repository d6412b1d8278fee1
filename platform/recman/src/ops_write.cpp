// Writes and stat. The store commits each write before it returns, so it is
// durable when the call returns and a failed write leaves nothing behind.
#include "engine_impl.h"
#include "keys.h"

namespace recman::detail {

namespace {

// The spec's record length is an exact size for fixed-length files and a minimum for
// variable-length ones. With a recordLength of 100, 99 bytes fail for either, and 120 bytes pass
// only when the file is variable-length.
Status checkLength(const FileSpec& spec, const uint8_t* data, uint16_t len) {
  if (!data || len < spec.recordLength) return status::bufferTooShort;
  if (!spec.variableLength() && len != spec.recordLength) return status::bufferTooShort;
  return status::ok;
}

// Moves the logical place to the written record if there is none yet or it is already on keyNum. A
// place on another key stays where it is and is only flagged by keyMismatch. Either way the caller
// gets the key value back.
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
  int64_t id = 0;
  if (Status st = f.store().insert(data, len, w, id)) return st;
  // The cursor changes only from here on, after the store took the record, so a refused insert
  // leaves the old position usable.
  c.cur = id;
  // Versions count from 0 for a record this cursor inserted; updateRecord raises the number with
  // each successful write.
  c.curVer = 0;
  c.physical = true;
  c.phys = c.cur;
  rememberFixedKeys(c, data, len);
  // With keyNum -1 the logical place stays as it was, although the current record and the physical
  // place have already moved.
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
  if (c.locks->lockedByOther(c.cur)) {
    e.holder = c.locks->holder(c.cur);
    return status::recordLocked;
  }
  // The new bytes must give the same value for each non-modifiable key as the one remembered in
  // fixedKeys. A key beyond the end of fixedKeys has nothing to compare with and passes.
  for (size_t k = 0; k < f.spec.keys.size(); ++k)
    if (!f.spec.keys[k].modifiable() && k < c.fixedKeys.size() &&
        keyValue(f.spec.keys[k], data, len) != c.fixedKeys[k])
      return status::keyNotModifiable;
  std::vector<std::string> w = f.weights(data, len);
  if (Status st = f.store().update(c.cur, c.curVer, data, len, w)) return st;
  ++c.curVer;
  // A successful update uses up the single lock. The lock itself is released only if the record is
  // not also in the multi set, which shares the same lock.
  if (c.single == c.cur) {
    c.single = 0;
    if (!c.multi.count(c.cur)) c.locks->unlock(c.cur);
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
  if (c.locks->lockedByOther(c.cur)) {
    e.holder = c.locks->holder(c.cur);
    return status::recordLocked;
  }
  if (Status st = f.store().erase(c.cur, c.curVer)) return st;
  int64_t id = c.cur;
  if (c.single == id) c.single = 0;
  c.multi.erase(id);
  // Unlike an update, a delete drops both the single and the multi claim, so the lock goes
  // unconditionally.
  c.locks->unlock(id);
  // Logical next/previous and the physical place stay; only "current" goes.
  c.cur = 0;
  if (keyNum >= 0 && c.logical && c.key != keyNum) c.keyMismatch = true;
  return status::ok;
}

Status statFile(Cursor& c, uint8_t* data, uint16_t& len, uint64_t* records) {
  File& f = *c.file;
  uint64_t count = 0;
  if (Status st = f.store().count(count)) return st;
  if (records) {
    *records = count;
    return status::ok;
  }
  // One entry per key, in key order. A key without duplicates is taken to have as many values as
  // there are records: with 500 records it reports 500 and saves a distinct query.
  std::vector<uint32_t> unique;
  for (size_t k = 0; k < f.spec.keys.size(); ++k) {
    if (!f.spec.keys[k].duplicates()) {
      unique.push_back(uint32_t(count));
      continue;
    }
    uint64_t values = 0;
    if (Status st = f.store().distinct(k, values)) return st;
    unique.push_back(uint32_t(values));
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
