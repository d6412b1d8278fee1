// A consistent copy of an embedded file while others write it: SQLite's
// online backup, page by page, started again by SQLite when a writer changes
// the source in between.
#include <recman/shop.h>

#include <sqlite3.h>

#include <cstring>
#include <fstream>

namespace recman {

bool isDatabaseFile(const std::string& path) {
  char header[16] = {};
  std::ifstream in(path, std::ios::binary);
  return in.read(header, sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0;
}

Status copyDatabase(const std::string& from, const std::string& to, std::string& error) {
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  auto done = [&](const std::string& why) {
    error = why;
    sqlite3_close(src);
    sqlite3_close(dst);
    return why.empty() ? status::ok : status::ioError;
  };
  if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return done("cannot open " + from + ": " + sqlite3_errmsg(src));
  sqlite3_busy_timeout(src, 10000);
  if (sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return done("cannot create " + to + ": " + sqlite3_errmsg(dst));
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  if (!b) return done("cannot copy " + from + ": " + sqlite3_errmsg(dst));
  int rc;
  // Small steps, so that writers are kept out only briefly; a busy source
  // is waited for a bounded number of times.
  int busy = 0;
  while ((rc = sqlite3_backup_step(b, 64)) == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy < 200))
    if (rc != SQLITE_OK) sqlite3_sleep(50);
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) return done("cannot copy " + from + ": " + sqlite3_errstr(rc));
  return done("");
}

}  // namespace recman
