// Integrity check of a file, for rmutil check and the crash tests.
#include "store.h"

#include <string>

namespace recman {

using namespace detail;

// Gathers problems instead of stopping at the first; only a failed open ends the check early, with
// the status of the open left in st.
std::vector<std::string> checkFile(const std::string& path, Status& st) {
  std::vector<std::string> problems;
  std::unique_ptr<SqliteFile> f;
  Options o;
  if ((st = openFile(path, o, f)) != status::ok) {
    problems.push_back("cannot open the file (status " + std::to_string(st) + ")");
    return problems;
  }
  // Runs one statement and hands each row to the callback. A failing query becomes a problem in
  // the list, so the later checks still run.
  auto query = [&](const std::string& sql, auto&& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(f->db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      problems.push_back(std::string("query failed: ") + sqlite3_errmsg(f->db));
      return;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    if (rc != SQLITE_DONE) problems.push_back(std::string("read failed: ") + sqlite3_errmsg(f->db));
    sqlite3_finalize(s);
  };

  query("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
    // SQLite answers with a single row "ok" for a sound database, otherwise with rows describing
    // what it found.
    std::string msg = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    if (msg != "ok") problems.push_back("database: " + msg);
  });

  const FileSpec& spec = f->spec;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    std::string name = "recman_k" + std::to_string(k);
    bool found = false;
    query("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'", [&](sqlite3_stmt* s) {
      found = true;
      std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      // Prefix test: rfind from position 0 can match only at the start of the text.
      bool unique = sql.rfind("CREATE UNIQUE", 0) == 0;
      // The two must be opposites: a key that allows duplicates needs a plain index, a key without
      // them a unique one. Equal values therefore mean a mismatch.
      if (unique == spec.keys[k].duplicates()) problems.push_back("index of key " + std::to_string(k) + " has the wrong uniqueness");
    });
    if (!found) problems.push_back("index of key " + std::to_string(k) + " is missing");
  }

  std::string sql = "SELECT id, data";
  for (size_t k = 0; k < spec.keys.size(); ++k) sql += ", k" + std::to_string(k);
  sql += " FROM recman_rec ORDER BY id";
  query(sql, [&](sqlite3_stmt* s) {
    int64_t id = sqlite3_column_int64(s, 0);
    auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
    size_t n = size_t(sqlite3_column_bytes(s, 1));
    // recordLength is a minimum for variable-length records and exact otherwise. With 100, a
    // record of 120 bytes passes only in a variable-length file.
    if (n < spec.recordLength || (!spec.variableLength() && n != spec.recordLength))
      problems.push_back("record " + std::to_string(id) + " has length " + std::to_string(n));
    // Recomputes the weights from the record image, which is the reference the stored key columns
    // are held against.
    std::vector<std::string> w = f->weights(data, n);
    for (size_t k = 0; k < w.size(); ++k) {
      // Columns 0 and 1 are id and data, so key k sits in column k + 2. The explicit byte count
      // keeps zero bytes inside a weight.
      std::string stored(static_cast<const char*>(sqlite3_column_blob(s, int(k) + 2)),
                         size_t(sqlite3_column_bytes(s, int(k) + 2)));
      if (stored != w[k])
        problems.push_back("record " + std::to_string(id) + ": key " + std::to_string(k) + " does not match the record");
    }
  });
  // The file opened, so st is still ok here; any finding turns it into ioError.
  if (!problems.empty()) st = status::ioError;
  return problems;
}

}  // namespace recman
