/*
 * Issues and checks login tokens and counts failed logins, using a SQLite file that is opened on
 * first use. Stored sessions go through a hash of the token on the way in and on each lookup,
 * while anonymous tokens bypass the database and rest on a per-object secret. Each query is a
 * short-lived Stmt: prepare, bind, step, finalize. Expiry is judged by comparing stored times with
 * the clock at query time, so stale rows are harmless until they are deleted or overwritten.
 */
#include "web_state.h"

#include "auth.h"

#include <sodium.h>
#include <sqlite3.h>

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace q6web {
namespace {

// Wall-clock seconds, not a steady clock, because the values are stored and compared by other
// processes and later runs.
int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What is stored of a token: its hash, so the file holds nothing to log in with.
std::string tokenHash(const std::string& token) {
  unsigned char h[32];
  // No key here: every worker must get the same hash for the same token, or lookups would miss.
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

// Owns one prepared statement. Parameters count from 1, columns from 0. Errors in prepare and step
// become exceptions.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("web sessions: ") + sqlite3_errmsg(db));
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt& text(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be bound and be gone before
    // step() runs, as in findSession.
    sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& blob(int i, const std::string& s) {
    sqlite3_bind_blob(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& integer(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // True when a row is ready to read, false when the statement has finished.
  bool step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("web sessions: ") + sqlite3_errmsg(db_));
  }
  std::string column(int i) {
    const auto* p = sqlite3_column_text(st_, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st_, i))) : "";
  }
  int64_t integerColumn(int i) { return sqlite3_column_int64(st_, i); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace

WebState::WebState(std::filesystem::path home, int sessionMinutes) : home_(std::move(home)), minutes_(sessionMinutes) {
  // A repeat call returns 1, which is fine; only a negative result is failure. This must precede
  // the random bytes below.
  if (sodium_init() < 0) throw std::runtime_error("the password library cannot start");
  randombytes_buf(secret_, sizeof secret_);
}

WebState::~WebState() { sqlite3_close(db_); }

std::string WebState::anonymousToken() { return "a" + randomToken(); }

std::optional<Session> WebState::findAnonymous(const std::string& token) {
  // Only the shape is tested: 'a' plus 64 more characters.
  if (token.size() != 65 || token[0] != 'a') return std::nullopt;
  unsigned char mac[32];
  // Keyed with secret_, so one token gives the same form token throughout this object's life and a
  // different one under another secret.
  crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char*>(token.data()), token.size(), secret_,
                     sizeof secret_);
  char hex[65];
  // 32 bytes become 64 hex digits plus the terminating zero, hence 65.
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return Session{"", Role::Clerk, hex};
}

sqlite3* WebState::db() {
  if (db_) return db_;
  auto file = home_ / "web-sessions.db";
  // Readable by the owner only, before anything is written into it.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  ::close(fd);
  // No SQLITE_OPEN_CREATE: the file already exists with its mode set.
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite can hand back a handle even when opening fails. It is closed after its message is
    // copied, and the null lets the next call try again.
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + file.string() + ": " + why);
  }
  // Waits up to five seconds for another worker's lock before a statement fails.
  sqlite3_busy_timeout(db_, 5000);
  char* err = nullptr;
  // Sessions need not survive a power cut: WAL without syncs keeps them cheap.
  if (sqlite3_exec(db_,
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                   "CREATE TABLE IF NOT EXISTS sessions(token BLOB PRIMARY KEY, user TEXT NOT NULL, role TEXT NOT NULL,"
                   " csrf TEXT NOT NULL, expires INTEGER NOT NULL);"
                   "CREATE TABLE IF NOT EXISTS failures(address TEXT PRIMARY KEY, count INTEGER NOT NULL,"
                   " since INTEGER NOT NULL);",
                   nullptr, nullptr, &err) != SQLITE_OK) {
    std::string why = err ? err : "error";
    sqlite3_free(err);
    throw std::runtime_error("cannot set up " + file.string() + ": " + why);
  }
  return db_;
}

std::string WebState::openSession(const std::string& user, Role role) {
  std::string token = randomToken();
  // Expired rows are cleared at each new login. A row whose expiry equals the current second
  // stays, matching the >= in findSession.
  Stmt(db(), "DELETE FROM sessions WHERE expires < ?").integer(1, now()).step();
  // With 30 minutes, expires is now + 1800. 60LL keeps the product in 64 bits.
  Stmt(db(), "INSERT INTO sessions(token, user, role, csrf, expires) VALUES(?,?,?,?,?)")
      .blob(1, tokenHash(token))
      .text(2, user)
      .text(3, roleName(role))
      .text(4, randomToken())
      .integer(5, now() + 60LL * minutes_)
      .step();
  return token;
}

std::optional<Session> WebState::findSession(const std::string& token) {
  if (token.empty() || token.size() > 128) return std::nullopt;
  Stmt st(db(), "SELECT user, role, csrf FROM sessions WHERE token = ? AND expires >= ?");
  st.blob(1, tokenHash(token)).integer(2, now());
  // Unknown and expired tokens look the same to the caller.
  if (!st.step()) return std::nullopt;
  return Session{st.column(0), parseRole(st.column(1)), st.column(2)};
}

void WebState::closeSession(const std::string& token) {
  // An unknown token deletes no row and is not an error.
  Stmt(db(), "DELETE FROM sessions WHERE token = ?").blob(1, tokenHash(token)).step();
}

bool WebState::loginBlocked(const std::string& address) {
  Stmt st(db(), "SELECT count FROM failures WHERE address = ? AND since >= ?");
  st.text(1, address).integer(2, now() - kWindowSeconds);
  // No row in the window means not blocked.
  return st.step() && st.integerColumn(0) >= kMaxFailures;
}

void WebState::loginFailed(const std::string& address) {
  // The window starts at the first failure and does not slide. With since = 1000, failures up to
  // 1300 add to the count; one at 1301 restarts it at 1 with since = 1301. Both CASE tests see the
  // old since, as SQL evaluates them before assigning. One statement keeps concurrent workers from
  // losing a count.
  Stmt(db(),
       "INSERT INTO failures(address, count, since) VALUES(?1, 1, ?2) ON CONFLICT(address) DO UPDATE SET"
       " count = CASE WHEN since < ?2 - ?3 THEN 1 ELSE count + 1 END,"
       " since = CASE WHEN since < ?2 - ?3 THEN ?2 ELSE since END")
      .text(1, address)
      .integer(2, now())
      .integer(3, kWindowSeconds)
      .step();
}

void WebState::loginSucceeded(const std::string& address) {
  Stmt(db(), "DELETE FROM failures WHERE address = ?").text(1, address).step();
}

}  // namespace q6web
