// Whether a settings database is the store's own before anything is written
// into it.
#include <Q6Host/settings_store.h>

#include <sqlite3.h>

#include <set>
#include <stdexcept>
#include <system_error>

namespace q6host {

// Returns quietly for a missing file, for a database without tables and for one with exactly the
// store's layout; the other outcomes throw std::runtime_error.
void checkSettingsDatabase(const std::filesystem::path& database) {
  std::error_code ec;
  if (!std::filesystem::exists(database, ec)) return;
  const std::string where = "settings store " + database.string();
  if (std::filesystem::is_directory(database, ec)) throw std::runtime_error(where + " is a folder, not a database");
  sqlite3* db = nullptr;
  // Opened read-only and without the create flag, so the check itself neither creates nor alters
  // the file.
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string what = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error(where + " cannot be read: " + what);
  }
  std::set<std::string> tables, columns;
  // True only if the query ran through to SQLITE_DONE. After a failed prepare st is still null,
  // which sqlite3_finalize accepts.
  auto names = [&](const char* sql, int column, std::set<std::string>& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK)
      while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  };
  bool readable = names("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'", 0, tables);
  // The message belongs to the connection, so it is copied before the close below.
  std::string error = readable ? "" : sqlite3_errmsg(db);
  if (readable && tables.count("settings")) names("PRAGMA table_info(settings)", 1, columns);
  sqlite3_close(db);
  if (!readable) throw std::runtime_error(where + " cannot be read: " + error);
  // These must stay the columns SqliteSettings creates in its table; a column added there alone
  // would make existing stores be refused here.
  const std::set<std::string> own{"user", "kind", "key", "selector", "image"};
  if (tables.empty()) return;  // an empty database, as a new store starts
  // Sets compare without regard to column order, but one extra table or column is enough to
  // refuse.
  if (tables != std::set<std::string>{"settings"} || columns != own)
    throw std::runtime_error(where + " is some other SQLite database (tables: " + [&] {
      std::string list;
      for (const auto& t : tables) list += (list.empty() ? "" : ", ") + t;
      return list;
    }() + "), not a settings store: nothing written; move it away or name the right file");
}

}  // namespace q6host
