// Engine state: the cache of files and the position blocks open on them.
#pragma once

#include "backend.h"

#include <recman/engine.h>

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace recman::detail {

// Rows a walk read ahead in one round trip: what the next calls of the same
// walk on the block deliver, in order, as they were when they were read.
struct ReadAhead {
  enum class Walk { none, keyNext, keyPrevious, stepNext, stepPrevious };
  Walk walk = Walk::none;
  int key = -1;
  uint64_t writes = 0;  // the engine's write count when they were read
  size_t batch = 0;     // rows asked for by the last round trip
  size_t at = 0;        // the next row to deliver
  std::vector<Row> rows;
  void drop() {
    walk = Walk::none;
    batch = at = 0;
    rows.clear();
  }
};

struct Cursor {
  File* file = nullptr;
  std::unique_ptr<LockSet> locks;
  bool lockReadOnly = false;  // a lock file we may only read: shared locks only
  bool readOnly = false;

  // Logical currency: the key path and the position on it, kept after a
  // delete so next/previous continue from the deleted record's place.
  bool logical = false;
  int key = -1;
  bool keyMismatch = false;  // an update/delete used another key: next gives 7
  std::string posWeight;
  int64_t posId = 0;

  // The current record (0 = none) and the version it was read in.
  int64_t cur = 0;
  int64_t curVer = 0;
  // Key values of the current record for the keys that may not change.
  std::vector<std::u16string> fixedKeys;

  // Physical currency, kept after a delete for step next/previous.
  bool physical = false;
  int64_t phys = 0;

  int64_t single = 0;
  std::set<int64_t> multi;

  ReadAhead ahead;
};

}  // namespace recman::detail

namespace recman {

struct Engine::Impl {
  using File = detail::File;
  using Cursor = detail::Cursor;
  using Row = detail::Row;

  explicit Impl(Options o) : options(o) {}
  ~Impl();

  Options options;
  std::unique_ptr<detail::Backend> backend;
  std::string backendError;
  // Who held the lock the last conflict (84, 85) met.
  std::string holder;
  mutable std::mutex mutex;
  uint64_t nextHandle = 0;
  // Writes through this engine (its one connection to the storage): rows a
  // block read ahead before a write are not delivered after it.
  uint64_t writes = 0;
  std::unordered_map<uint64_t, Cursor> cursors;

  struct Cached {
    std::unique_ptr<File> file;
    std::list<std::string>::iterator idle;  // valid while unused
    bool isIdle = false;
  };
  std::unordered_map<std::string, Cached> files;
  std::list<std::string> idleOrder;  // most recently used first
  std::vector<std::unique_ptr<File>> retired;  // replaced on disk, still in use
  // Runs begun and not ended; the files closed during them, not yet whole
  // at their paths; when the current group of the run began.
  int runs = 0;
  // The first durable point of the current runs that failed.
  Status runFailure = status::ok;
  std::vector<File*> pending;
  std::chrono::steady_clock::time_point groupStart;
  // The block whose transaction is active (0: none), and the status of the
  // first write that failed in it: then it can only be taken back.
  uint64_t transaction = 0;
  Status transactionFault = status::ok;
  // Scratch of the calls, kept so that a read allocates nothing.
  Row row;
  std::u16string searchKey;
  std::string searchWeight;

  Status openBlock(PositionBlock& block, const std::string& path, int openMode);
  Status closeBlock(PositionBlock& block);
  Status createFile(const std::string& path, const FileSpec& spec, bool replace);
  Cursor* find(const PositionBlock& block);

  // The backend, connected on first use (20 while the server is away).
  Status storage();
  Status acquire(File*& out, const std::string& path);
  void releaseFile(File* f);
  // A closed file into the cache, most recently used.
  void keepIdle(Cached& c);
  void evict();
  void dropCached(const std::string& path);
  // The durable point of a run: everything written is made durable, the
  // files closed meanwhile whole at their paths.
  Status flush();
  // Ends the run's current group when it has grown too long.
  void groupDone();
  // A write's status, remembered when it failed in a transaction.
  Status wrote(Status st);
  // Takes the active transaction back.
  void abortTransaction();
};

}  // namespace recman

namespace recman::detail {

// Operations on an open position block.
Status readByKey(Engine::Impl& e, Cursor& c, int base, int bias, uint8_t* data, uint16_t& len,
                 std::u16string& key, int keyNum);
Status readPhysical(Engine::Impl& e, Cursor& c, int base, int bias, uint8_t* data, uint16_t& len);
// The next row of a walk from what the block read ahead, with one round trip
// for several rows when that ran out: ok, kNoRow at the end, or an error.
// False in `used` where the storage reads no rows ahead.
Status readAhead(Engine::Impl& e, Cursor& c, ReadAhead::Walk walk, int key, Row& row, bool& used);
Status getPosition(Cursor& c, uint8_t* data, uint16_t& len);
Status getDirect(Engine::Impl& e, Cursor& c, int bias, uint8_t* data, uint16_t& len, std::u16string& key,
                 int keyNum);
Status insertRecord(Engine::Impl& e, Cursor& c, const uint8_t* data, uint16_t& len, std::u16string& key,
                    int keyNum);
Status updateRecord(Engine::Impl& e, Cursor& c, const uint8_t* data, uint16_t& len, std::u16string& key,
                    int keyNum);
Status deleteRecord(Engine::Impl& e, Cursor& c, int keyNum);
Status unlockRecords(Cursor& c, const uint8_t* data, uint16_t len, int keyNum);
Status statFile(Cursor& c, uint8_t* data, uint16_t& len, uint64_t* records = nullptr);
void releaseLocks(Cursor& c);
void rememberFixedKeys(Cursor& c, const uint8_t* data, size_t bytes);

}  // namespace recman::detail
