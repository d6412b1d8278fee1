// One record-manager file as an SQLite database with its prepared statements,
// and the open-file-description locks of its position blocks.
#pragma once

#include "backend.h"

#include <recman/engine.h>

#include <sqlite3.h>
#include <sys/types.h>
#include <time.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace recman::detail {

constexpr const char* kFormat = "recman";
constexpr int kFormatVersion = 1;

Status sqliteStatus(int rc);

// A prepared statement reset and unbound when the use ends.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* operator*() const { return s_; }
  void blob(int i, const void* p, size_t n) { sqlite3_bind_blob(s_, i, n ? p : "", int(n), SQLITE_STATIC); }
  void blob(int i, const std::string& w) { blob(i, w.data(), w.size()); }
  void integer(int i, sqlite3_int64 v) { sqlite3_bind_int64(s_, i, v); }
  int step() { return sqlite3_step(s_); }

 private:
  sqlite3_stmt* s_;
};

// Cursor statements of one key; each returns id, ver, data, weight.
// Next and Previous (keys with duplicates) take the weight and id of the
// position; a unique key uses Greater and Less for them.
enum class SqlKey { Equal, Greater, GreaterOrEqual, Less, LessOrEqual, First, Last, Next, Previous, Count };
constexpr size_t kKeyQueries = 10;

struct SqliteFile final : File, Store {
  std::string lockPath;
  sqlite3* db = nullptr;
  dev_t dev = 0;
  ino_t ino = 0;
  // The file as it was when this process last closed it: a change since
  // (a restore, a copy over it) means the cached database may not be reused.
  off_t size = -1;
  timespec mtime{}, ctime{};
  // In write-ahead-log mode: while a block of this process has the file
  // open (cheap commits and reads), and after a close that could not write
  // the log back (another process still uses it): then it is not cached.
  bool wal = false;
  // Reads since the last close here (see readSoMuch).
  unsigned reads = 0;
  // Written since the last durable point of a run.
  bool dirty = false;
  // The log's folder entry was made durable at a durable point (and the
  // file has not left log mode since).
  bool logListed = false;
  // The commit level the engine was given, and whether a run holds it off:
  // then commits are not synced and the log is written back only at the
  // run's durable points, after it was synced.
  Sync level = Sync::Full;
  bool run = false;
  int schemaVersion = 0;

  SqliteFile() = default;
  ~SqliteFile() override;

  Store& store() override { return *this; }
  Status key(size_t key, KeyQuery q, const std::string* weight, int64_t id, Row& row) override;
  Status step(StepQuery q, int64_t id, Row& row) override;
  Status insert(const uint8_t* data, size_t bytes, const std::vector<std::string>& weights, int64_t& id) override;
  Status update(int64_t id, int64_t ver, const uint8_t* data, size_t bytes,
                const std::vector<std::string>& weights) override;
  Status erase(int64_t id, int64_t ver) override;
  Status count(uint64_t& records) override;
  Status distinct(size_t key, uint64_t& values) override;
  Status begin() override;
  Status commit() override;
  void rollback() override;

  sqlite3_stmt* keyQuery(size_t key, SqlKey q);
  sqlite3_stmt* stepQuery(StepQuery q);
  sqlite3_stmt* insertStmt();
  sqlite3_stmt* updateStmt();
  sqlite3_stmt* deleteStmt();
  sqlite3_stmt* countStmt();
  sqlite3_stmt* schemaStmt();
  void dropStatements();

 private:
  // Counts a read; a file read long enough while open enters log mode.
  void readSoMuch();
  sqlite3_stmt* prepare(const std::string& sql);
  Status keyed(size_t key, SqlKey q, const std::string* w, int64_t id, Row& row);
  std::vector<std::array<sqlite3_stmt*, kKeyQueries>> keyStmts_;
  std::array<sqlite3_stmt*, 5> stepStmts_{};
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* schema_ = nullptr;
};

// Opens an existing file: 12 missing, 30 not one of ours, 2 damaged or of an
// unknown version.
Status openFile(const std::string& path, const Options& options, std::unique_ptr<SqliteFile>& out);
// Still the file at its path, with the specification it was opened with?
// Reloads the specification when the file was recreated in place. A file
// nobody here has open must also be unchanged since its last close here.
bool stillCurrent(SqliteFile& f, Status& st);
// After the last close here: remembers the file's state; false if the path
// no longer names this file.
bool noteClosed(SqliteFile& f);
// Creates a file, built under a temporary name in the same folder and moved
// into place whole. An existing file gives 59 unless `replace`; one of ours
// is then emptied in place (one transaction) so that other processes' open
// connections stay sound, anything else is replaced.
Status createFile(const std::string& path, const FileSpec& spec, const Options& options, bool replace);
Status readSpec(sqlite3* db, FileSpec& spec);
// The folder a path names its file in ("." for a bare name).
std::string folderOf(const std::string& path);
// Renames a closed file (without `replace` only to a free name), and removes
// what a file that had the new name before left beside it; 0 or an errno
// value, EBUSY while a connection uses the file.
int moveInto(const std::string& from, const std::string& to, bool replace);

// Log mode, for a run's writes: entering it rewrites one header field only
// (whole in any state a power cut leaves), so it needs no sync.
void enterLog(SqliteFile& f);
// At the last close here: writes the log back into the file and leaves log
// mode, so that the file is whole at its path again, one process at a time.
// False while another process still uses the log: the connection is then
// closed (the file stays in log mode until the other one closes it). With
// `synced`, the log and the file were made durable already (a run's
// durable point).
bool closeLog(SqliteFile& f, bool synced);
// Copies the log into the file without a sync (after the log was made
// durable); false when a reader elsewhere kept part of it back.
bool backfill(SqliteFile& f);
// Into or out of a run (see `run`).
void setRun(SqliteFile& f, bool run);
// Makes the log (and with `file` the database) of each file durable, the
// files in parallel so that their syncs share the disk's flushes.
// False when a sync failed.
bool syncFiles(const std::vector<SqliteFile*>& files, bool log, bool file);
// work(0) ... work(n - 1), from a few threads at once where a sync takes a
// while (each call on a file of its own).
void inParallel(size_t n, const std::function<void(size_t)>& work);

}  // namespace recman::detail
