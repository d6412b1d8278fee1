/*
 * Keeps user settings as raw record images, addressed by user, kind, key and selector.
 * SettingsStore turns UTF-16 texts into UTF-8 and hands each call to a backend, either the SQLite
 * database defined here or the shop's store on a server. The P_leseint0 functions at the end pass
 * one record through transfer, which takes the user from the active installation and turns
 * exceptions into status numbers. They share one store, created at first use and kept until
 * resetSettingsStore drops it.
 */
#include <Q6Aft/frame/host_settings.h>
#include <Q6Host/settings_store.h>

#include "host_state.h"
#include "settings_backend.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace q6host {
namespace {

std::string utf8(std::u16string_view s) { return B_String(s).utf8(); }
// Trailing blanks are cut so that a key padded to a fixed width finds the same setting as the bare
// one: "A1  " and "A1" are equal here. The user is not trimmed.
std::string keyText(std::u16string_view key) { return B_String(key).rTrim().utf8(); }

// Owns one prepared statement for a single use: bind the parameters, counted from 1, then step.
// The connection is borrowed and must outlive it, since sqlite3_close refuses to close while
// statements are open.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail();
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement& text(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries such as
    // std::string(kind), which are gone before step runs.
    sqlite3_bind_text(st_, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& integer(int i, int v) {
    sqlite3_bind_int(st_, i, v);
    return *this;
  }
  Statement& blob(int i, const void* p, size_t n) {
    // A null pointer would bind SQL NULL and break the NOT NULL rule of the image column; the
    // empty text gives a blob of length zero instead.
    sqlite3_bind_blob(st_, i, n ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
    return *this;
  }
  // True means a row is ready to be read, false that the statement has finished; any other result
  // throws.
  bool step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  sqlite3_stmt* get() { return st_; }
  [[noreturn]] void fail() { throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

std::string columnText(sqlite3_stmt* st, int i) {
  const auto* p = sqlite3_column_text(st, i);
  // The length comes from SQLite rather than from a terminating zero, so a text with embedded
  // zeros stays whole.
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, i))) : "";
}

std::vector<uint8_t> columnBlob(sqlite3_stmt* st, int i) {
  // For an empty blob SQLite returns null and a length of 0, which makes an empty vector.
  const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, i));
  return std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, i));
}

// A static inside a function is built on the first call, so use during start-up does not depend on
// the order in which other statics are initialised.
std::unique_ptr<SettingsStore>& activeStore() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}

// A folder installation's settings: one SQLite database.
class SqliteSettings final : public SettingsStore::Backend {
 public:
  explicit SqliteSettings(const std::filesystem::path& database) {
    if (sqlite3_open_v2(database.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      std::string what = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // SQLite usually hands out a handle even when opening fails. It must be closed here, because
      // the destructor does not run for an object whose constructor throws.
      sqlite3_close(db_);
      throw std::runtime_error("settings store " + database.string() + ": " + what);
    }
    // Waits up to 10000 milliseconds for another process's lock before giving up. It is set ahead
    // of the CREATE TABLE, which can already meet such a lock.
    sqlite3_busy_timeout(db_, 10000);
    char* err = nullptr;
    if (sqlite3_exec(db_,
                     "CREATE TABLE IF NOT EXISTS settings(user TEXT NOT NULL, kind TEXT NOT NULL, key TEXT NOT NULL,"
                     " selector INTEGER NOT NULL, image BLOB NOT NULL, PRIMARY KEY(user, kind, key, selector))",
                     nullptr, nullptr, &err) != SQLITE_OK) {
      std::string what = err ? err : "error";
      sqlite3_free(err);
      sqlite3_close(db_);
      throw std::runtime_error("settings store " + database.string() + ": " + what);
    }
  }
  ~SqliteSettings() override { sqlite3_close(db_); }

  std::optional<std::vector<uint8_t>> read(const std::string& user, std::string_view kind, const std::string& key,
                                           int selector) override {
    Statement st(db_, "SELECT image FROM settings WHERE user=? AND kind=? AND key=? AND selector=?");
    st.text(1, user).text(2, std::string(kind)).text(3, key).integer(4, selector);
    if (!st.step()) return std::nullopt;
    return columnBlob(st.get(), 0);
  }
  void write(const std::string& user, std::string_view kind, const std::string& key, int selector, const void* image,
             size_t bytes) override {
    // The primary key over user, kind, key and selector lets REPLACE overwrite an earlier image;
    // without it each save would add another row.
    Statement st(db_, "INSERT OR REPLACE INTO settings(user, kind, key, selector, image) VALUES(?,?,?,?,?)");
    st.text(1, user).text(2, std::string(kind)).text(3, key).integer(4, selector).blob(5, image, bytes);
    st.step();
  }
  bool remove(const std::string& user, std::string_view kind, const std::string& key, int selector) override {
    Statement st(db_, "DELETE FROM settings WHERE user=? AND kind=? AND key=? AND selector=?");
    st.text(1, user).text(2, std::string(kind)).text(3, key).integer(4, selector);
    st.step();
    // The count belongs to the connection's latest change, so it is read straight after the
    // DELETE; 0 means there was no such setting.
    return sqlite3_changes(db_) > 0;
  }
  std::vector<SettingsStore::Entry> list() override {
    Statement st(db_, "SELECT user, kind, key, selector, image FROM settings ORDER BY user, kind, key, selector");
    std::vector<SettingsStore::Entry> out;
    while (st.step())
      out.push_back({B_String::fromUtf8(columnText(st.get(), 0)).str(), columnText(st.get(), 1),
                     B_String::fromUtf8(columnText(st.get(), 2)).str(), sqlite3_column_int(st.get(), 3),
                     columnBlob(st.get(), 4)});
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

SettingsStore::SettingsStore(const std::filesystem::path& database)
    : backend_(std::make_unique<SqliteSettings>(database)) {}
SettingsStore::SettingsStore(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}
SettingsStore::~SettingsStore() = default;

// A named server decides for the shop's store; only an empty one leads to the installation's own
// database file.
std::unique_ptr<SettingsStore> SettingsStore::open(const Installation& installation) {
  if (!installation.server.empty())
    return std::make_unique<SettingsStore>(shopSettings(detail::recordManagerOptions(installation)));
  return std::make_unique<SettingsStore>(installation.settingsDatabase);
}

std::optional<std::vector<uint8_t>> SettingsStore::read(std::u16string_view user, std::string_view kind,
                                                        std::u16string_view key, int selector) {
  return backend_->read(utf8(user), kind, keyText(key), selector);
}

void SettingsStore::write(std::u16string_view user, std::string_view kind, std::u16string_view key, int selector,
                          const void* image, size_t bytes) {
  backend_->write(utf8(user), kind, keyText(key), selector, image, bytes);
}

bool SettingsStore::remove(std::u16string_view user, std::string_view kind, std::u16string_view key, int selector) {
  return backend_->remove(utf8(user), kind, keyText(key), selector);
}

std::vector<SettingsStore::Entry> SettingsStore::list() { return backend_->list(); }

// Throws when no installation is active. The installation is consulted only while no store exists,
// so after switching to another one resetSettingsStore must run first, or calls keep going to the
// previous store. The returned reference is dead after that reset.
SettingsStore& activeSettingsStore() {
  const auto* inst = activeInstallation();
  if (!inst) throw std::runtime_error("settings store: no installation is active");
  if (!activeStore()) {
    // A shop's host services share one server session.
    recman::SharedStore* shop = inst->server.empty() ? nullptr : detail::shopStore();
    // Without a shared shop session, open chooses the home itself and, for a server, starts a
    // session of its own.
    activeStore() = shop ? std::make_unique<SettingsStore>(shopSettings(*shop)) : SettingsStore::open(*inst);
  }
  return *activeStore();
}

namespace detail {
void resetSettingsStore() { activeStore().reset(); }
}  // namespace detail

}  // namespace q6host

namespace {

// Statuses as the record manager spells them.
constexpr short kInvalidOperation = 1;
// Covers failures of either backend, since both report them as std::runtime_error; the message
// itself is lost in transfer.
constexpr short kIoError = 2;
// Tells that nothing was saved yet; the caller's record is then left as it was.
constexpr short kNotFound = 4;
constexpr short kNoInstallation = 12;
// Reported when the stored image is longer than the record, although the part that fits has been
// copied.
constexpr short kShortBuffer = 22;

// Moves element 1 of a one-record table to or from the store.
template <class T>
void transfer(B_Array<T, B_ArrayChecked>& table, const char* kind, std::u16string_view key, int selector,
              short mode, short& status) {
  // Checked ahead of the mode, so without an installation even an invalid mode yields
  // kNoInstallation.
  const auto* inst = q6host::activeInstallation();
  if (!inst) {
    status = kNoInstallation;
    return;
  }
  // Mode 0 reads and mode 1 writes.
  if (mode != 0 && mode != 1) {
    status = kInvalidOperation;
    return;
  }
  T& record = table.gA(1, 1);
  try {
    auto& store = q6host::activeSettingsStore();
    if (mode == 1) {
      // The bytes of T are the stored format. Moving, inserting or resizing a field therefore
      // changes the meaning of images already saved.
      store.write(inst->user, kind, key, selector, &record, sizeof(T));
      status = 0;
      return;
    }
    auto image = store.read(inst->user, kind, key, selector);
    if (!image) {
      status = kNotFound;
      return;
    }
    // Clearing first gives the fields beyond a shorter image a defined value. With a record of 100
    // bytes, an image of 80 leaves the last 20 at zero and status 0, while one of 120 is cut to
    // 100 with status 22.
    std::memset(static_cast<void*>(&record), 0, sizeof(T));
    std::memcpy(static_cast<void*>(&record), image->data(), std::min(image->size(), sizeof(T)));
    status = image->size() > sizeof(T) ? kShortBuffer : 0;
  } catch (const std::runtime_error&) {
    status = kIoError;
  }
}

}  // namespace

// The kind text is part of the stored address here and in the functions below, so renaming one
// would hide what users have saved. An empty key and selector 0 mean one record per user.
void P_leseint0_benutzerabschlagdaten(B_Array<benutzerabschlag, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "abschlagdaten", {}, 0, mode, status);
}
void P_leseint0_benutzergrunddatenallg(B_Array<grunddatenallgemein, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "grunddatenallg", {}, 0, mode, status);
}
void P_leseint0_benutzergrunddatenholz(B_Array<grunddatenholz, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "grunddatenholz", {}, 0, mode, status);
}
void P_leseint0_benutzergrunddatenholzalu(B_Array<grunddatenholzalu, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "grunddatenholzalu", {}, 0, mode, status);
}
void P_leseint0_benutzergrunddatenkunst(B_Array<grunddatenkunst, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "grunddatenkunst", {}, 0, mode, status);
}
// Shares its record type with benutzergrunddatenkunst; only the kind keeps the two settings apart.
void P_leseint0_benutzergrunddatenalu(B_Array<grunddatenkunst, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "grunddatenalu", {}, 0, mode, status);
}
void P_leseint0_benutzerfstdgrunddaten(B_Array<benutzerdatei, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "fstdgrunddaten", {}, 0, mode, status);
}
void P_leseint0_benutzerkalkwerte(B_Array<kalkwerte, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "kalkwerte", {}, 0, mode, status);
}
// Again one record type for two settings: kalkwerte is also used above, under another kind.
void P_leseint0_benutzerplanzeitenwerte(B_Array<kalkwerte, B_ArrayChecked>& t, short mode, short& status) {
  transfer(t, "planzeitenwerte", {}, 0, mode, status);
}
void P_leseint0_benutzerpreisermittlungswerte(B_Array<preisermittlungwerte, B_ArrayChecked>& t, short mode,
                                              short& status) {
  transfer(t, "preisermittlungswerte", {}, 0, mode, status);
}
// The key allows several records per user, one for each key text after trimming.
void P_leseint0_benutzerletztewerte(B_Array<letztewerte, B_ArrayChecked>& t, const B_String& key, short mode,
                                    short& status) {
  transfer(t, "letztewerte", key.str(), 0, mode, status);
}
// Key and selector together pick the record, so one key can hold a separate image for each
// selector.
void P_leseint0_benutzeruebersichtswerte(B_Array<uebersichtswerte, B_ArrayChecked>& t, const B_String& key,
                                         short selector, short mode, short& status) {
  transfer(t, "uebersichtswerte", key.str(), selector, mode, status);
}
