// A transaction on one SQLite file: its writes commit together at the
// file's sync level, or are rolled back.
#include "store.h"

namespace recman::detail {

Status SqliteFile::begin() {
  if (readOnlyFile) return status::accessDenied;
  enterLog(*this);  // as the first write would: the commit then appends to the log
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? status::ok : sqliteStatus(rc);
}

Status SqliteFile::commit() {
  // SQLite takes a transaction back by itself after some failures (a full
  // disk, an I/O error): then there is nothing whole to commit.
  if (sqlite3_get_autocommit(db)) return status::ioError;
  int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return status::ok;
  rollback();
  Status st = sqliteStatus(rc);
  return st == status::ok ? status::ioError : st;
}

void SqliteFile::rollback() {
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace recman::detail
