// Record-manager files on a PostgreSQL server: one catalogue of files and
// one table of records and of key entries for all of them, each row led by
// its file's id. Locks are session-level advisory locks, one connection per
// position block, so they die with the block, its connection or its process.
#pragma once

#include "backend.h"
#include "pg_conn.h"

#include <recman/spec.h>

#include <memory>
#include <string>
#include <vector>

namespace recman::detail {

constexpr int kServerFormatVersion = 2;

// Advisory locks (kSharedHoldClass, n) are the shared store's holds on names
// (n from recman_shared_holds); the two-number locks of files and records
// lead with a file id, which is never negative.
constexpr int32_t kSharedHoldClass = -1;

// Does another session hold advisory lock ($1, $2)? Taken and at once given
// back; a lock this session holds already only counts up and down.
constexpr const char* kHeldElsewhere =
    "SELECT CASE WHEN pg_try_advisory_lock($1, $2) THEN NOT pg_advisory_unlock($1, $2) ELSE true END";
// The same for a record's lock: the one bigint key of its id. Record ids
// come from one sequence for the whole shop, so no two records share a
// lock; files hold the two-key form (file id, 0), a space of its own.
constexpr const char* kRecordHeldElsewhere =
    "SELECT CASE WHEN pg_try_advisory_lock($1) THEN NOT pg_advisory_unlock($1) ELSE true END";

class PgServer;

// The most rows one round trip of a walk reads ahead.
constexpr size_t kReadAheadRows = 256;

class PgStore final : public Store {
 public:
  PgStore(PgServer& server, int32_t fileId, const FileSpec& spec) : server_(server), file_(fileId), spec_(spec) {}
  Status key(size_t key, KeyQuery q, const std::string* weight, int64_t id, Row& row) override;
  Status step(StepQuery q, int64_t id, Row& row) override;
  Status keyRun(size_t key, KeyQuery q, const std::string& weight, int64_t id, size_t limit,
                std::vector<Row>& rows) override;
  Status stepRun(StepQuery q, int64_t id, size_t limit, std::vector<Row>& rows) override;
  Status insert(const uint8_t* data, size_t bytes, const std::vector<std::string>& weights, int64_t& id) override;
  Status update(int64_t id, int64_t ver, const uint8_t* data, size_t bytes,
                const std::vector<std::string>& weights) override;
  Status erase(int64_t id, int64_t ver) override;
  Status count(uint64_t& records) override;
  Status distinct(size_t key, uint64_t& values) override;
  Status begin() override;
  Status commit() override;
  void rollback() override;

  int32_t fileId() const { return file_; }
  void respec(const FileSpec& spec) { spec_ = spec; }

 private:
  Status fetch(const std::string& name, const std::string& sql, PgParams& p, Row& row, bool withWeight);
  Status fetchAll(const std::string& name, const std::string& sql, PgParams& p, std::vector<Row>& rows,
                  bool withWeight);
  std::string uniqueMask() const;
  PgServer& server_;
  int32_t file_;
  FileSpec spec_;
};

class PgLocks final : public LockSet {
 public:
  PgLocks(PgServer& server, std::unique_ptr<PgConn> conn, int32_t fileId)
      : server_(server), conn_(std::move(conn)), file_(fileId) {}
  ~PgLocks() override;
  Status tryLock(int64_t item, bool exclusive) override;
  void unlock(int64_t item) override;
  void unlockAll() override;
  bool lockedByOther(int64_t item) override;
  std::string holder(int64_t item) override;

 private:
  // The statement's parameters for an item: (file, 0) or the record's id.
  void key(PgParams& p, int64_t item) const;
  PgServer& server_;
  std::unique_ptr<PgConn> conn_;
  int32_t file_;
  bool held_ = false;  // anything to give back
};

// What the catalogue says of a file.
struct PgFileInfo {
  int32_t id = 0;
  int64_t generation = 0;
  FileSpec spec;
};

class PgServer {
 public:
  // `root`: names below this folder are stored relative to it.
  PgServer(std::string conninfo, std::string root);

  // Connects and checks (or lays down) the schema and this role's rights:
  // ok, 20, 46 (refused, or a grant missing), or 2 for a schema of another
  // version; error() says which.
  Status start(const Options& options);
  // The words of the last failure of any of its connections.
  const std::string& error() const { return error_; }

  // The name a path is stored under.
  std::string nameOf(const std::string& path) const;
  // 12 when the catalogue holds no such file.
  Status lookup(const std::string& path, PgFileInfo& out);
  // Creates; an existing file is emptied in place with the new
  // specification when `replace`, else 59.
  Status create(const std::string& path, const FileSpec& spec, bool replace);
  // Removes a file and its records (12 when missing).
  Status remove(const std::string& path);
  // Another name for a file nobody has open; replaces one of that name.
  Status rename(const std::string& from, const std::string& to);
  // Names of all files whose name starts with `prefix`.
  Status list(const std::string& prefix, std::vector<std::string>& names);
  // Is the file open in a block anywhere (another session holds its mark)?
  bool openAnywhere(int32_t fileId);

  std::unique_ptr<PgLocks> locks(int32_t fileId);
  void giveBack(std::unique_ptr<PgConn> conn);
  // One transaction on the data connection (see Engine::beginTransaction):
  // while it is open a lost connection is not renewed, since what was
  // written in it went with it.
  Status begin();
  Status commit();
  void rollback();
  // Forgets the pooled connections (the server they reach went away).
  void dropIdle() { idle_.clear(); }
  // The connection the stores read and write through.
  PgConn& data() { return *data_; }
  const PgConn& data() const { return *data_; }
  // Runs on the data connection, reconnecting once when the server went away
  // and came back (reads only: a write is never repeated).
  Status read(const std::string& name, const std::string& sql, PgParams& p, PgResult& out);
  // A write: sent once at most. A connection known to be broken is renewed
  // first, but a write that failed on the way is never repeated (it may
  // have committed).
  Status write(const std::string& name, const std::string& sql, PgParams& p, PgResult& out);

 private:
  Status schema();
  std::unique_ptr<PgConn> connect();
  std::string conninfo_;
  std::string appName_;
  std::string root_;
  std::string error_;
  std::unique_ptr<PgConn> data_;
  bool transaction_ = false;
  std::vector<std::unique_ptr<PgConn>> idle_;
};

}  // namespace recman::detail
