// Storage behind the operations: a backend opens and creates files, a store
// reads and writes the records of one open file, and a lock set holds one
// position block's locks. The operation logic (currency, duplicates, key
// weights, statuses, lock rules) sits above and is written once.
#pragma once

#include <recman/engine.h>
#include <recman/spec.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
  // Up to `limit` rows of a walk at once, in walk order: After/Before from
  // (weight, id), or Next/Previous from record `id`. `rows` is resized and
  // its storage reused. The default reads one row.
  virtual Status keyRun(size_t key, KeyQuery q, const std::string& weight, int64_t id, size_t limit,
                        std::vector<Row>& rows);
  virtual Status stepRun(StepQuery q, int64_t id, size_t limit, std::vector<Row>& rows);
  virtual Status insert(const uint8_t* data, size_t bytes, const std::vector<std::string>& weights,
                        int64_t& id) = 0;
  // status::conflict when the record went or changed since version `ver`.
  virtual Status update(int64_t id, int64_t ver, const uint8_t* data, size_t bytes,
                        const std::vector<std::string>& weights) = 0;
  virtual Status erase(int64_t id, int64_t ver) = 0;
  virtual Status count(uint64_t& records) = 0;
  // Distinct values of a key.
  virtual Status distinct(size_t key, uint64_t& values) = 0;
  // One transaction over the writes that follow (see
  // Engine::beginTransaction): commit gives the commit's own status and
  // leaves no transaction open either way.
  virtual Status begin() = 0;
  virtual Status commit() = 0;
  virtual void rollback() = 0;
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
  // Who else holds the item, in words ("workstation ws2 (user MEIER) since
  // 10:42:07"); empty when that cannot be told.
  virtual std::string holder(int64_t item) = 0;
  // Only shared locks can be had (a lock file on a read-only medium).
  virtual bool readOnly() const { return false; }
};

// An open file as the engine caches it: its specification, the blocks open
// on it and the lock sets they left for reuse.
struct File {
  std::string path;
  FileSpec spec;
  bool readOnlyFile = false;
  int openBlocks = 0;
  // Closed here during a run and not yet made whole at its path: it counts
  // as in use until the run's next durable point.
  bool pending = false;
  std::vector<std::unique_ptr<LockSet>> idleLocks;

  File() = default;
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  virtual Store& store() = 0;

  // Weights of every key of a record image.
  std::vector<std::string> weights(const uint8_t* data, size_t bytes) const;
  std::string weight(size_t key, std::u16string_view value) const;
  const CollatingSequence* acs() const { return spec.acs ? &*spec.acs : nullptr; }
};

// Where the files live: a folder of database files, or a database server.
class Backend {
 public:
  virtual ~Backend() = default;
  // Opens an existing file: 12 missing, 30 not one of ours, 2 damaged or of
  // an unknown version.
  virtual Status open(const std::string& path, std::unique_ptr<File>& out) = 0;
  // Still the file at its path? Reloads the specification of a file that
  // was recreated in place; false (with the status) when it went.
  virtual bool stillCurrent(File& f, Status& st) = 0;
  // After the last block here closed it: may the cache keep it for the
  // next open (a file still in an earlier log format may not)?
  virtual bool keepClosed(File& f) = 0;
  // A run begins (or ends) for a file in use: its commits need not reach
  // the disk one by one until the run's next durable point.
  virtual void runLevel(File&, bool /*run*/) {}
  // A run's durable point: what was written into `files` is made durable,
  // then each of `closed` is made whole at its path; `keep` tells for each
  // of them whether the cache may keep it (as keepClosed). A sync that
  // failed gives 2: what was written since the last durable point may not
  // be on the disk.
  virtual Status durable(const std::vector<File*>& files, const std::vector<File*>& closed, std::vector<bool>& keep) {
    keep.clear();
    for (File* f : closed) keep.push_back(keepClosed(*f));
    (void)files;
    return status::ok;
  }
  // Creates a file; with `replace` an existing one of ours is emptied in
  // place (85 while open anywhere), without it an existing file gives 59.
  virtual Status create(const std::string& path, const FileSpec& spec, bool replace) = 0;
  // Removes a file nobody has open: 85 while open anywhere, 12 when missing.
  virtual Status remove(const std::string& path) = 0;
  // Gives a file nobody has open another name, replacing a file of that name
  // nobody has open (85 while either is open, 12 when `from` is missing).
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Names of the files directly in a folder.
  virtual Status list(const std::string& folder, std::vector<std::string>& names) = 0;
  // How many lock sets of closed blocks a cached file keeps for reuse.
  virtual size_t idleLockSets() const = 0;
  // A new lock set for a block on the file.
  virtual Status newLocks(File& f, std::unique_ptr<LockSet>& out) = 0;
  // Does a file of this name exist (for lookups of the runtime)?
  virtual bool exists(const std::string& path) = 0;
  // The most rows a walk reads ahead in one go; 0 where every read is
  // cheap and a walk reads one row at a time.
  virtual size_t readAhead() const { return 0; }
  // Readable words for the last failure to reach the storage, if any.
  virtual std::string lastError() const { return {}; }
};

std::unique_ptr<Backend> sqliteBackend(const Options& options);
// Status 20 in `st` when the server cannot be reached.
std::unique_ptr<Backend> serverBackend(const Options& options, Status& st, std::string& error);

}  // namespace recman::detail
