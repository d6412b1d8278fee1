// Storage behind the operations: a backend opens and creates files, a store
// reads and writes the records of one open file, and a lock set holds one
// position block's locks. The operation logic (currency, duplicates, key
// weights, statuses, lock rules) sits above and is written once.
#pragma once

#include <recman/engine.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace recman::detail {

// A record as one query returned it.
struct Row {
  int64_t id = 0;
  int64_t ver = 0;
  std::vector<uint8_t> data;
  std::string weight;  // of the query's key; empty for physical queries
};

// Key-order queries. After/Before continue from a position (weight, id) on
// the key path: the next or previous entry in (weight, id) order.
enum class KeyQuery { Equal, Greater, GreaterOrEqual, Less, LessOrEqual, First, Last, After, Before };
// Physical-order queries by record id.
enum class StepQuery { First, Last, Next, Previous, ById };

// What a query returns when no record qualifies; never a record-manager status.
constexpr Status kNoRow = -1;

// The records of one open file. Every write commits before it returns.
class Store {
 public:
  virtual ~Store() = default;
  virtual Status key(size_t key, KeyQuery q, const std::string* weight, int64_t id, Row& row) = 0;
  virtual Status step(StepQuery q, int64_t id, Row& row) = 0;
  virtual Status insert(const uint8_t* data, size_t bytes, const std::vector<std::string>& weights,
                        int64_t& id) = 0;
  // status::conflict when the record went or changed since version `ver`.
  virtual Status update(int64_t id, int64_t ver, const uint8_t* data, size_t bytes,
                        const std::vector<std::string>& weights) = 0;
  virtual Status erase(int64_t id, int64_t ver) = 0;
  virtual Status count(uint64_t& records) = 0;
  // Distinct values of a key.
  virtual Status distinct(size_t key, uint64_t& values) = 0;
};

// One position block's locks, conflicting with every other block's in this
// process or another, and released when the block or its process ends.
// Item 0 marks the open file (shared for normal opens, exclusive for an
// exclusive open); a record is locked by its id.
class LockSet {
 public:
  virtual ~LockSet() = default;
  // status::ok, status::recordLocked when another block holds it, or an error.
  virtual Status tryLock(int64_t item, bool exclusive) = 0;
  virtual void unlock(int64_t item) = 0;
  virtual void unlockAll() = 0;
  virtual bool lockedByOther(int64_t item) = 0;
};

}  // namespace recman::detail
