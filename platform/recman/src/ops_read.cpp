// Reads: by key, physical steps, positions, and the locks a read takes.
#include "engine_impl.h"
#include "keys.h"
#include "locks.h"

#include <cstring>

namespace recman::detail {

namespace {

Status byId(File& f, int64_t id, Row& row) { return f.store().step(StepQuery::ById, id, row); }

// Turns "no row" into the status the calling operation gives for it, such as end of file or key
// not found; success and real errors pass through unchanged.
Status missing(Status st, Status none) { return st == kNoRow ? none : st; }

bool holds(const Cursor& c, int64_t id) { return c.single == id || c.multi.count(id); }

// Unlocks only when neither `single` nor `multi` still names the record, so callers must take the
// id out of their bookkeeping before calling; otherwise the lock stays.
void releaseRecord(Cursor& c, int64_t id) {
  if (!holds(c, id)) c.locks->unlock(id);
}

// Takes the lock a biased read asks for; `fresh` tells whether it was new.
Status lockRecord(Engine::Impl& e, Cursor& c, int64_t id, int bias, bool& fresh) {
  fresh = false;
  bool multiple = bias >= 300;
  if (holds(c, id)) {
    // A multiple-lock read of the record held as the single lock only moves it to `multi`; the
    // lock itself is kept. Later single-lock reads then no longer release it.
    if (multiple && c.single == id) {
      c.single = 0;
      c.multi.insert(id);
    }
    return status::ok;
  }
  // A record lock needs a lock file we may write; without one, nothing here
  // can be written either.
  if (c.lockReadOnly) return status::accessDenied;
  // Bias 100 and 300 retry until the configured wait runs out; any other bias tries once and
  // reports the conflict immediately.
  bool wait = bias == 100 || bias == 300;
  if (Status st = wait ? waitLock(*c.locks, id, e.options.lockWaitMs) : c.locks->tryLock(id, true)) {
    if (st == status::recordLocked) e.holder = c.locks->holder(id);
    return st;
  }
  fresh = true;
  if (multiple) {
    c.multi.insert(id);
  } else {
    // A locking read of another record ends the single-record lock.
    int64_t old = c.single;
    // The new id goes in before the old one is released, because releaseRecord would keep a lock
    // that `single` still names. With 5 held, a bias 100 read of 9 locks 9 first and then unlocks
    // 5; if 9 is refused, 5 stays locked.
    c.single = id;
    if (old) releaseRecord(c, old);
  }
  return status::ok;
}

// Locks the found record and re-reads it, so the image handed back is the
// one the lock protects. Status 9/4 if it vanished meanwhile.
Status lockAndReread(Engine::Impl& e, Cursor& c, Row& row, int bias, bool& vanished) {
  vanished = false;
  bool fresh = false;
  if (Status st = lockRecord(e, c, row.id, bias, fresh)) return st;
  int64_t id = row.id;
  Status st = byId(*c.file, id, row);
  if (st == status::ok) return status::ok;
  // Undoes only a lock taken by this call; one the block already held stays in place even when the
  // re-read fails.
  if (fresh) {
    if (c.single == id) c.single = 0;
    c.multi.erase(id);
    c.locks->unlock(id);
  }
  // A vanished record comes back as ok with `vanished` set, so callers must test the flag before
  // using the row.
  vanished = st == kNoRow;
  return vanished ? status::ok : st;
}

// Copies the record out and moves the block's currency to it. `len` comes in as the buffer size
// and goes out as the bytes copied. A 100-byte record with `len` 60 gives 60 bytes and
// bufferTooShort, yet the block is positioned on the record and the key is taken from all 100
// bytes.
Status deliver(Cursor& c, const Row& row, int keyNum, uint8_t* data, uint16_t& len, std::u16string* key) {
  const FileSpec& spec = c.file->spec;
  size_t n = row.data.size();
  size_t copied = n < len ? n : len;
  if (copied) std::memcpy(data, row.data.data(), copied);
  len = static_cast<uint16_t>(copied);
  c.cur = row.id;
  c.curVer = row.ver;
  c.physical = true;
  c.phys = row.id;
  if (keyNum >= 0 && key) {
    const Key& k = spec.keys[size_t(keyNum)];
    keyValueInto(k, row.data.data(), n, *key);
    c.logical = true;
    c.key = keyNum;
    c.keyMismatch = false;
    c.posId = row.id;
    if (row.weight.empty())
      keyWeightInto(k, c.file->acs(), *key, c.posWeight);
    else
      c.posWeight = row.weight;
  } else {
    // A read without a key path ends logical currency, so a following get next by key gives
    // invalidPositioning until a keyed read sets it again.
    c.logical = false;
  }
  rememberFixedKeys(c, row.data.data(), n);
  return copied < n ? status::bufferTooShort : status::ok;
}

}  // namespace

void rememberFixedKeys(Cursor& c, const uint8_t* data, size_t bytes) {
  const FileSpec& spec = c.file->spec;
  c.fixedKeys.resize(spec.keys.size());
  // Slots of modifiable keys are not refreshed and may hold an earlier record's value, so they say
  // nothing about the current one.
  for (size_t k = 0; k < spec.keys.size(); ++k)
    if (!spec.keys[k].modifiable()) keyValueInto(spec.keys[k], data, bytes, c.fixedKeys[k]);
}

Status readByKey(Engine::Impl& e, Cursor& c, int base, int bias, uint8_t* data, uint16_t& len,
                 std::u16string& key, int keyNum) {
  File& f = *c.file;
  if (keyNum < 0 || size_t(keyNum) >= f.spec.keys.size()) return status::invalidKeyNumber;
  size_t k = size_t(keyNum);
  if (base == op::getNext || base == op::getPrevious) {
    if (!c.logical) return status::invalidPositioning;
    if (c.keyMismatch || c.key != keyNum) return status::differentKeyNumber;
  }
  Row& row = e.row;
  // When the found record vanishes before its lock is taken, the search runs again from the same
  // position, since currency moves only in deliver. Three such losses in a row are reported as
  // recordLocked.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The row is scratch shared by the engine's calls, and deliver trusts any weight in it; a
    // leftover one would position the block on the wrong key.
    row.weight.clear();
    Status rc = kNoRow;
    Status none = status::endOfFile;
    Store& store = f.store();
    bool ahead = false;
    if (!bias && (base == op::getNext || base == op::getPrevious)) {
      auto walk = base == op::getNext ? ReadAhead::Walk::keyNext : ReadAhead::Walk::keyPrevious;
      rc = readAhead(e, c, walk, keyNum, row, ahead);
    }
    if (!ahead) {
      switch (base) {
        case op::getNext: rc = store.key(k, KeyQuery::After, &c.posWeight, c.posId, row); break;
        case op::getPrevious: rc = store.key(k, KeyQuery::Before, &c.posWeight, c.posId, row); break;
        case op::getFirst: rc = store.key(k, KeyQuery::First, nullptr, 0, row); break;
        case op::getLast: rc = store.key(k, KeyQuery::Last, nullptr, 0, row); break;
        default: {
          std::string& w = e.searchWeight;
          keyWeightInto(f.spec.keys[k], f.acs(), keyFromBuffer(f.spec.keys[k], key, e.searchKey), w);
          KeyQuery q = base == op::getEqual            ? KeyQuery::Equal
                       : base == op::getGreater        ? KeyQuery::Greater
                       : base == op::getGreaterOrEqual ? KeyQuery::GreaterOrEqual
                       : base == op::getLess           ? KeyQuery::Less
                                                       : KeyQuery::LessOrEqual;
          // Only an exact search reports a missing key; the range searches report end of file.
          if (base == op::getEqual) none = status::keyNotFound;
          rc = store.key(k, q, &w, 0, row);
        }
      }
    }
    if (rc != status::ok) return missing(rc, none);
    if (bias) {
      bool vanished = false;
      if (Status st = lockAndReread(e, c, row, bias, vanished)) return st;
      if (vanished) continue;
      // The weight found by the search may not match the re-read image, so it is cleared and
      // deliver computes it from the key just read.
      row.weight.clear();
    }
    return deliver(c, row, keyNum, data, len, &key);
  }
  return status::recordLocked;
}

Status readPhysical(Engine::Impl& e, Cursor& c, int base, int bias, uint8_t* data, uint16_t& len) {
  File& f = *c.file;
  Row& row = e.row;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Without physical currency, step next starts at the first record and step previous at the
    // last.
    StepQuery q = base == op::stepFirst  ? StepQuery::First
                  : base == op::stepLast ? StepQuery::Last
                  : base == op::stepNext ? (c.physical ? StepQuery::Next : StepQuery::First)
                                         : (c.physical ? StepQuery::Previous : StepQuery::Last);
    Status rc = kNoRow;
    bool ahead = false;
    if (!bias && (q == StepQuery::Next || q == StepQuery::Previous))
      rc = readAhead(e, c, q == StepQuery::Next ? ReadAhead::Walk::stepNext : ReadAhead::Walk::stepPrevious, -1,
                     row, ahead);
    if (!ahead) rc = f.store().step(q, c.phys, row);
    if (rc != status::ok) return missing(rc, status::endOfFile);
    if (bias) {
      bool vanished = false;
      if (Status st = lockAndReread(e, c, row, bias, vanished)) return st;
      if (vanished) continue;
    }
    return deliver(c, row, -1, data, len, nullptr);
  }
  return status::recordLocked;
}

Status getPosition(Cursor& c, uint8_t* data, uint16_t& len) {
  if (!c.cur) return status::invalidPositioning;
  if (len < 4) return status::bufferTooShort;
  // A position is 4 bytes: a record beyond them has none, rather than
  // another record's.
  if (uint64_t(c.cur) > 0xFFFFFFFFu) return status::invalidRecordAddress;
  auto id = static_cast<uint32_t>(c.cur);
  // Low byte first, the order getDirect reads back: record 258 becomes 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(id >> (8 * i));
  len = 4;
  return status::ok;
}

Status getDirect(Engine::Impl& e, Cursor& c, int bias, uint8_t* data, uint16_t& len, std::u16string& key,
                 int keyNum) {
  File& f = *c.file;
  if (keyNum < -1 || keyNum >= int(f.spec.keys.size())) return status::invalidKeyNumber;
  if (len < 4) return status::bufferTooShort;
  int64_t id = int64_t(data[0]) | int64_t(data[1]) << 8 | int64_t(data[2]) << 16 | int64_t(data[3]) << 24;
  Row& row = e.row;
  row.weight.clear();
  // Record ids start above zero, so a zero position is refused without asking the storage.
  Status rc = id > 0 ? byId(f, id, row) : kNoRow;
  if (rc != status::ok) return missing(rc, status::invalidRecordAddress);
  if (bias) {
    bool vanished = false;
    if (Status st = lockAndReread(e, c, row, bias, vanished)) return st;
    if (vanished) return status::invalidRecordAddress;
  }
  bool wasLogical = c.logical;
  Status st = deliver(c, row, keyNum, data, len, &key);
  // Restoring the flag is enough, because deliver leaves the key number, weight and id of the key
  // path untouched when no key is given.
  if (keyNum < 0) c.logical = wasLogical;  // no key path: logical currency stays
  return st;
}

void releaseLocks(Cursor& c) {
  c.locks->unlockAll();
  c.single = 0;
  c.multi.clear();
}

// The key number selects what is released: zero or more the single lock, -1 the one multiple lock
// whose position is in `data`, -2 all multiple locks. Asking for a lock that is not held gives
// lockError.
Status unlockRecords(Cursor& c, const uint8_t* data, uint16_t len, int keyNum) {
  if (keyNum >= 0) {
    if (!c.single) return status::lockError;
    int64_t id = c.single;
    c.single = 0;
    releaseRecord(c, id);
    return status::ok;
  }
  if (keyNum == -1) {
    if (len < 4 || !data) return status::lockError;
    int64_t id = int64_t(data[0]) | int64_t(data[1]) << 8 | int64_t(data[2]) << 16 | int64_t(data[3]) << 24;
    if (!c.multi.erase(id)) return status::lockError;
    releaseRecord(c, id);
    return status::ok;
  }
  if (keyNum == -2) {
    if (c.multi.empty()) return status::lockError;
    std::set<int64_t> all;
    // Emptying `multi` first lets releaseRecord see the ids as no longer held; it also keeps the
    // loop off the set being changed.
    all.swap(c.multi);
    for (int64_t id : all) releaseRecord(c, id);
    return status::ok;
  }
  return status::lockError;
}

}  // namespace recman::detail
