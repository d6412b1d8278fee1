#include "store.h"

#include "keys.h"
#include "locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace recman::detail {

namespace {

constexpr int kBusyMs = 5000;

const char* syncPragma(Sync s) {
  switch (s) {
    case Sync::Off: return "PRAGMA synchronous=OFF";
    case Sync::Normal: return "PRAGMA synchronous=NORMAL";
    case Sync::Extra: return "PRAGMA synchronous=EXTRA";
    case Sync::Full: break;
  }
  return "PRAGMA synchronous=FULL";
}

int exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

Status configure(sqlite3* db, const Options& o) {
  sqlite3_busy_timeout(db, kBusyMs);
  sqlite3_extended_result_codes(db, 0);
  int rc = exec(db, syncPragma(o.synchronous));
  return rc == SQLITE_OK ? status::ok : sqliteStatus(rc);
}

std::string firstText(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    if (const unsigned char* t = sqlite3_column_text(s, 0)) out = reinterpret_cast<const char*>(t);
  sqlite3_finalize(s);
  return out;
}

Status statusOfErrno(int e, Status fallback) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return status::fileNotFound;
    case ENAMETOOLONG:
    case EISDIR: return status::invalidFileName;
    case EACCES:
    case EPERM:
    case EROFS: return status::accessDenied;
    case ENOSPC:
    case EDQUOT: return status::diskFull;
    default: return fallback;
  }
}

// Rollback journal: every commit is in the file itself, so a file nobody
// is writing is whole, and a cached connection holds no lock and no shared
// log index that a file later put at the same path would be read through.
// Returns false while the file stays in write-ahead-log mode (a file of an
// earlier version, open elsewhere when it was to be converted).
bool rollbackJournal(sqlite3* db) {
  // Others using the file in log mode hold it shared: no waiting for them.
  sqlite3_busy_timeout(db, 0);
  sqlite3_stmt* s = nullptr;
  bool converted = false;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    const unsigned char* m = sqlite3_column_text(s, 0);
    converted = m && std::strcmp(reinterpret_cast<const char*>(m), "wal") != 0;
  }
  sqlite3_finalize(s);
  sqlite3_busy_timeout(db, kBusyMs);
  return converted;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// An unused name beside `path` to build the file under.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return folder + "." + base + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(now & 0xFFFFFF);
}

// The files SQLite keeps beside a database: its log, the log's index and
// its rollback journal.
void removeCompanions(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

// SQLite's lock bytes of a database (pending, reserved, shared). Whoever
// holds them all for writing keeps every connection out before it could
// open the file's log, its index or its journal.
constexpr off_t kSqliteLockStart = 0x40000000;
constexpr off_t kSqliteLockBytes = 512;

void syncFolder(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves the finished file into place atomically; without `replace` an
// existing file (even one created a moment ago by another process) stays
// and gives 59.
Status publish(const std::string& temp, const std::string& path, bool replace) {
  int e = moveInto(temp, path, replace);
  if (e == 0) return status::ok;
  ::unlink(temp.c_str());
  if (e == EEXIST) return status::fileExists;
  Status st = statusOfErrno(e, status::createIoError);
  return st == status::fileNotFound ? status::createIoError : st;
}

int schemaVersion(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  int v = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    v = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  return v;
}

std::string col(size_t k) { return "k" + std::to_string(k); }

std::string recordTable(const FileSpec& spec) {
  std::string sql = "CREATE TABLE recman_rec(id INTEGER PRIMARY KEY AUTOINCREMENT, ver INTEGER NOT NULL, data BLOB NOT NULL";
  for (size_t k = 0; k < spec.keys.size(); ++k) sql += ", " + col(k) + " BLOB NOT NULL";
  sql += ");";
  // The rowid ends every index entry, so (key, id) is the order of each index.
  for (size_t k = 0; k < spec.keys.size(); ++k)
    sql += std::string("CREATE ") + (spec.keys[k].duplicates() ? "" : "UNIQUE ") + "INDEX recman_" + col(k) +
           " ON recman_rec(" + col(k) + ");";
  return sql;
}

Status writeSchema(sqlite3* db, const FileSpec& spec, bool inPlace) {
  std::string sql = "BEGIN IMMEDIATE;";
  if (inPlace)
    sql += "DROP TABLE recman_rec; DELETE FROM recman_file; DELETE FROM sqlite_sequence WHERE name='recman_rec';";
  else
    sql += "CREATE TABLE recman_file(format TEXT NOT NULL, version INTEGER NOT NULL, spec BLOB NOT NULL);";
  sql += recordTable(spec);
  int rc = exec(db, sql);
  if (rc == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO recman_file VALUES(?1, ?2, ?3)", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      std::vector<uint8_t> b = encodeSpec(spec);
      sqlite3_bind_text(s, 1, kFormat, -1, SQLITE_STATIC);
      sqlite3_bind_int(s, 2, kFormatVersion);
      sqlite3_bind_blob(s, 3, b.data(), int(b.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(s);
  }
  if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
  if (rc != SQLITE_OK) {
    exec(db, "ROLLBACK");
    return rc == SQLITE_FULL ? status::diskFull : status::createIoError;
  }
  return status::ok;
}

}  // namespace

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int moveInto(const std::string& from, const std::string& to, bool replace) {
  // The moved file is locked against every connection until the log, index
  // and journal left at its new name by a file that had it before are gone:
  // nobody can have opened them for it yet, and they must never be read as
  // its own.
  int guard = ::open(from.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (guard < 0) return errno;
  if (!lockRange(guard, kSqliteLockStart, kSqliteLockBytes)) {
    ::close(guard);
    return EBUSY;
  }
  int rc = replace ? ::rename(from.c_str(), to.c_str())
                   : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link fails as well
    // when the name is taken.
    rc = ::link(from.c_str(), to.c_str());
    if (rc == 0) ::unlink(from.c_str());
  }
  int e = rc == 0 ? 0 : errno;
  if (e == 0) {
    removeCompanions(to);
    syncFolder(to);
  }
  ::close(guard);
  return e;
}

Status sqliteStatus(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return status::ok;
    case SQLITE_CONSTRAINT: return status::duplicateKey;
    case SQLITE_FULL: return status::diskFull;
    case SQLITE_NOTADB: return status::notOurFile;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return status::recordLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM: return status::accessDenied;
    case SQLITE_CANTOPEN: return status::fileNotFound;
    default: return status::ioError;
  }
}

SqliteFile::~SqliteFile() {
  dropStatements();
  // An engine ending with blocks still open leaves its files whole too.
  if (db && closeLog(*this, false)) sqlite3_close_v2(db);
}

void SqliteFile::dropStatements() {
  for (auto& a : keyStmts_)
    for (sqlite3_stmt* s : a) sqlite3_finalize(s);
  keyStmts_.clear();
  for (sqlite3_stmt*& s : stepStmts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  for (sqlite3_stmt** s : {&insert_, &update_, &delete_, &count_, &schema_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

sqlite3_stmt* SqliteFile::prepare(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return nullptr;
  }
  return s;
}

sqlite3_stmt* SqliteFile::keyQuery(size_t key, SqlKey q) {
  if (keyStmts_.size() != spec.keys.size()) {
    dropStatements();
    keyStmts_.assign(spec.keys.size(), {});
  }
  sqlite3_stmt*& s = keyStmts_[key][size_t(q)];
  if (s) return s;
  std::string c = col(key);
  std::string head = "SELECT id, ver, data, " + c + " FROM recman_rec ";
  std::string up = " ORDER BY " + c + ", id LIMIT 1";
  std::string down = " ORDER BY " + c + " DESC, id DESC LIMIT 1";
  switch (q) {
    case SqlKey::Equal: s = prepare(head + "WHERE " + c + " = ?1" + up); break;
    case SqlKey::Greater: s = prepare(head + "WHERE " + c + " > ?1" + up); break;
    case SqlKey::GreaterOrEqual: s = prepare(head + "WHERE " + c + " >= ?1" + up); break;
    case SqlKey::Less: s = prepare(head + "WHERE " + c + " < ?1" + down); break;
    case SqlKey::LessOrEqual: s = prepare(head + "WHERE " + c + " <= ?1" + down); break;
    case SqlKey::First: s = prepare(head + up); break;
    case SqlKey::Last: s = prepare(head + down); break;
    // The rest of the position's duplicates, else the next key: two index
    // seeks in one statement. The row-value form (k, id) > (?1, ?2) seeks
    // only on k and scans the group's earlier duplicates.
    case SqlKey::Next:
      s = prepare("SELECT * FROM (" + head + "WHERE " + c + " = ?1 AND id > ?2 ORDER BY id LIMIT 1) UNION ALL " +
                  "SELECT * FROM (" + head + "WHERE " + c + " > ?1" + up + ") LIMIT 1");
      break;
    case SqlKey::Previous:
      s = prepare("SELECT * FROM (" + head + "WHERE " + c + " = ?1 AND id < ?2 ORDER BY id DESC LIMIT 1) UNION ALL " +
                  "SELECT * FROM (" + head + "WHERE " + c + " < ?1" + down + ") LIMIT 1");
      break;
    case SqlKey::Count: s = prepare("SELECT count(DISTINCT " + c + ") FROM recman_rec"); break;
  }
  return s;
}

sqlite3_stmt* SqliteFile::stepQuery(StepQuery q) {
  sqlite3_stmt*& s = stepStmts_[size_t(q)];
  if (s) return s;
  const std::string head = "SELECT id, ver, data FROM recman_rec ";
  switch (q) {
    case StepQuery::First: s = prepare(head + "ORDER BY id LIMIT 1"); break;
    case StepQuery::Last: s = prepare(head + "ORDER BY id DESC LIMIT 1"); break;
    case StepQuery::Next: s = prepare(head + "WHERE id > ?1 ORDER BY id LIMIT 1"); break;
    case StepQuery::Previous: s = prepare(head + "WHERE id < ?1 ORDER BY id DESC LIMIT 1"); break;
    case StepQuery::ById: s = prepare(head + "WHERE id = ?1"); break;
  }
  return s;
}

sqlite3_stmt* SqliteFile::insertStmt() {
  if (!insert_) {
    std::string cols = "ver, data", vals = "0, ?1";
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      cols += ", " + col(k);
      vals += ", ?" + std::to_string(k + 2);
    }
    insert_ = prepare("INSERT INTO recman_rec(" + cols + ") VALUES(" + vals + ")");
  }
  return insert_;
}

sqlite3_stmt* SqliteFile::updateStmt() {
  if (!update_) {
    std::string sql = "UPDATE recman_rec SET ver = ver + 1, data = ?1";
    size_t n = spec.keys.size();
    for (size_t k = 0; k < n; ++k) sql += ", " + col(k) + " = ?" + std::to_string(k + 2);
    sql += " WHERE id = ?" + std::to_string(n + 2) + " AND ver = ?" + std::to_string(n + 3);
    update_ = prepare(sql);
  }
  return update_;
}

sqlite3_stmt* SqliteFile::deleteStmt() {
  if (!delete_) delete_ = prepare("DELETE FROM recman_rec WHERE id = ?1 AND ver = ?2");
  return delete_;
}

sqlite3_stmt* SqliteFile::countStmt() {
  if (!count_) count_ = prepare("SELECT count(*) FROM recman_rec");
  return count_;
}

sqlite3_stmt* SqliteFile::schemaStmt() {
  if (!schema_) schema_ = prepare("PRAGMA schema_version");
  return schema_;
}

std::vector<std::string> File::weights(const uint8_t* data, size_t bytes) const {
  std::vector<std::string> w;
  w.reserve(spec.keys.size());
  for (const Key& k : spec.keys) w.push_back(keyWeight(k, acs(), keyValue(k, data, bytes)));
  return w;
}

std::string File::weight(size_t key, std::u16string_view value) const {
  return keyWeight(spec.keys[key], acs(), value);
}

Status readSpec(sqlite3* db, FileSpec& spec) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT format, version, spec FROM recman_file", -1, &s, nullptr);
  Status st = status::ok;
  if (rc != SQLITE_OK) {
    // No such table: an SQLite database that is not a record-manager file.
    st = (rc == SQLITE_ERROR || rc == SQLITE_NOTADB) ? status::notOurFile : sqliteStatus(rc);
  } else if ((rc = sqlite3_step(s)) != SQLITE_ROW) {
    st = rc == SQLITE_DONE ? status::notOurFile : sqliteStatus(rc);
  } else {
    const unsigned char* format = sqlite3_column_text(s, 0);
    if (!format || std::strcmp(reinterpret_cast<const char*>(format), kFormat) != 0)
      st = status::notOurFile;
    else if (sqlite3_column_int(s, 1) != kFormatVersion)
      st = status::ioError;
    else if (parseSpec(static_cast<const uint8_t*>(sqlite3_column_blob(s, 2)), size_t(sqlite3_column_bytes(s, 2)),
                       spec) != status::ok)
      st = status::ioError;
  }
  sqlite3_finalize(s);
  return st;
}

Status openFile(const std::string& path, const Options& options, std::unique_ptr<SqliteFile>& out) {
  if (path.empty()) return status::invalidFileName;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return statusOfErrno(errno, status::fileNotFound);
  if (!S_ISREG(st.st_mode)) return status::invalidFileName;
  auto f = std::make_unique<SqliteFile>();
  f->path = path;
  f->lockPath = path + ".lck";
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  int rc = sqlite3_open_v2(path.c_str(), &f->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK && ::access(path.c_str(), W_OK) != 0) {
    sqlite3_close_v2(f->db);
    f->db = nullptr;
    f->readOnlyFile = true;
    rc = sqlite3_open_v2(path.c_str(), &f->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  // The file is there: one SQLite cannot open is one whose -wal or -shm it
  // cannot make (a file still in log mode), on a read-only medium or in a
  // folder we may not write.
  auto opened = [&](Status s) {
    if (s != status::fileNotFound) return s;
    std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    return ::access(dir.c_str(), W_OK) != 0 ? status::accessDenied : status::ioError;
  };
  if (rc != SQLITE_OK) return opened(sqliteStatus(rc));
  if (Status s = configure(f->db, options)) return opened(s);
  if (Status s = readSpec(f->db, f->spec)) return opened(s);
  f->wal = !rollbackJournal(f->db);
  f->level = options.synchronous;
  f->schemaVersion = schemaVersion(f->db);
  out = std::move(f);
  return status::ok;
}

bool stillCurrent(SqliteFile& f, Status& result) {
  result = status::ok;
  struct stat st {};
  if (::stat(f.path.c_str(), &st) != 0) {
    result = statusOfErrno(errno, status::fileNotFound);
    return false;
  }
  if (st.st_dev != f.dev || st.st_ino != f.ino) return false;
  // Changed since the last close here (a restore or a copy over it keeps the
  // inode; another process's writes also count): opened afresh, never read
  // through pages cached from before.
  if (f.openBlocks == 0 && !f.pending) {
    // Unchanged since then, so its schema is too.
    return st.st_size == f.size && sameTime(st.st_mtim, f.mtime) && sameTime(st.st_ctim, f.ctime);
  }
  int v = -1;
  if (sqlite3_stmt* s = f.schemaStmt()) {
    Use q(s);
    if (q.step() == SQLITE_ROW) v = sqlite3_column_int(s, 0);
  }
  if (v < 0) return false;
  if (v != f.schemaVersion) {
    // Recreated in place by another process: new keys, new statements.
    f.dropStatements();
    if ((result = readSpec(f.db, f.spec)) != status::ok) return false;
    f.schemaVersion = v;
  }
  return true;
}

bool noteClosed(SqliteFile& f) {
  struct stat st {};
  if (::stat(f.path.c_str(), &st) != 0 || st.st_dev != f.dev || st.st_ino != f.ino) return false;
  f.size = st.st_size;
  f.mtime = st.st_mtim;
  f.ctime = st.st_ctim;
  return true;
}

// The connection's sync level as the file's state asks for.
void applyLevel(SqliteFile& f) {
  // Unsynced commits only into the log: in the rollback journal they could
  // leave a torn file after a power cut.
  exec(f.db, syncPragma(f.run && f.wal ? Sync::Off : f.level));
  // In a run the log is written back only after it was synced.
  sqlite3_wal_autocheckpoint(f.db, f.run ? 0 : 1000);
}

void setRun(SqliteFile& f, bool run) {
  if (f.run == run) return;
  f.run = run;
  // Outside log mode a run changes nothing (enterLog applies the level).
  if (f.wal) applyLevel(f);
}

void enterLog(SqliteFile& f) {
  // Never inside a transaction: the mode cannot change there.
  if (f.readOnlyFile || f.wal || !sqlite3_get_autocommit(f.db)) return;
  // Only the header's format bytes change, and the log is empty: old, new
  // or torn, the file is whole, so this write needs no sync and no journal
  // file (the switch goes through the in-memory journal).
  exec(f.db, "PRAGMA synchronous=OFF");
  exec(f.db, "PRAGMA journal_mode=MEMORY");
  f.wal = firstText(f.db, "PRAGMA journal_mode=WAL") == "wal";
  if (!f.wal) exec(f.db, "PRAGMA journal_mode=DELETE");
  applyLevel(f);
}

bool backfill(SqliteFile& f) {
  if (!f.wal) return true;
  int log = -1, done = -1;
  exec(f.db, "PRAGMA synchronous=OFF");
  sqlite3_busy_timeout(f.db, 0);
  int rc = sqlite3_wal_checkpoint_v2(f.db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &done);
  sqlite3_busy_timeout(f.db, kBusyMs);
  applyLevel(f);
  return rc == SQLITE_OK && log == done;
}

namespace {

// Also a connection that followed another process into log mode: it then
// holds a lock on the file and on the log's index.
bool inLog(SqliteFile& f) {
  if (!f.wal && firstText(f.db, "PRAGMA journal_mode") == "wal") f.wal = true;
  return f.wal;
}

bool leaveLog(SqliteFile& f, bool synced) {
  if (!inLog(f)) return true;
  // Another process using the log holds it: no waiting for it, it writes
  // the log back when it is done.
  sqlite3_busy_timeout(f.db, 0);
  bool whole = synced;
  if (!whole) {
    // The log into the file, durable at the file's level before the log goes.
    exec(f.db, syncPragma(f.level));
    int log = -1, done = -1;
    whole = sqlite3_wal_checkpoint_v2(f.db, "main", SQLITE_CHECKPOINT_TRUNCATE, &log, &done) == SQLITE_OK &&
            log == done;
  }
  if (whole) {
    // Nothing left in the log: the switch rewrites the header only.
    exec(f.db, "PRAGMA synchronous=OFF");
    f.wal = firstText(f.db, "PRAGMA journal_mode=MEMORY") != "memory";
    if (!f.wal) exec(f.db, "PRAGMA journal_mode=DELETE");
  }
  applyLevel(f);
  sqlite3_busy_timeout(f.db, kBusyMs);
  return !f.wal;
}

}  // namespace

bool closeLog(SqliteFile& f, bool synced) {
  f.reads = 0;
  if (!inLog(f)) return true;
  // A file no longer at its path (deleted or replaced meanwhile): SQLite
  // removes a log and its index by their names, which may be the new
  // file's by now.
  struct stat st {};
  if (::stat(f.path.c_str(), &st) != 0 || st.st_dev != f.dev || st.st_ino != f.ino) {
    int keep = 1;
    sqlite3_file_control(f.db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  }
  // One process at a time: of two closing together, the second finds the
  // first one's connection gone and writes the log back.
  // Bounded: a process stopped in its turn leaves the file in log mode
  // rather than this close hanging.
  int turn = openLockFile(f.lockPath);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (turn >= 0 && !lockRange(turn, kLogTurnByte, 1)) {
    if (std::chrono::steady_clock::now() >= end) {
      ::close(turn);
      turn = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  bool whole = leaveLog(f, synced);
  if (!whole) {
    // Another process still uses the log; it writes it back when it is
    // done, once this connection no longer holds it.
    f.dropStatements();
    sqlite3_close_v2(f.db);
    f.db = nullptr;
  }
  if (turn >= 0) ::close(turn);
  return whole;
}

namespace {

// A complete file of `spec` under the unused name `temp`.
Status buildFile(const std::string& temp, const FileSpec& spec, const Options& options) {
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    Status st = statusOfErrno(errno, status::createIoError);
    return st == status::fileNotFound ? status::createIoError : st;
  }
  ::close(fd);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Status result = rc == SQLITE_OK ? configure(db, options) : status::createIoError;
  if (result == status::ok) result = rollbackJournal(db) ? writeSchema(db, spec, false) : status::createIoError;
  sqlite3_close_v2(db);
  if (result != status::ok) {
    ::unlink(temp.c_str());
    removeCompanions(temp);
  }
  return result;
}

}  // namespace

Status createFile(const std::string& path, const FileSpec& spec, const Options& options, bool replace) {
  if (path.empty()) return status::invalidFileName;
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    if (!replace) return status::fileExists;
    if (!S_ISREG(st.st_mode)) return status::invalidFileName;
    std::unique_ptr<SqliteFile> old;
    Status opened = openFile(path, options, old);
    if (opened == status::ok) {
      if (old->readOnlyFile) return status::accessDenied;
      old->dropStatements();
      return writeSchema(old->db, spec, true);
    }
    if (opened == status::recordLocked) return status::fileLocked;  // busy: in use elsewhere
  }
  std::string temp = temporaryName(path);
  if (Status built = buildFile(temp, spec, options)) return built;
  // One that exists is not one of ours, or damaged: the new file takes its
  // place whole.
  return publish(temp, path, exists);
}

}  // namespace recman::detail
