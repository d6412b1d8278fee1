// What the workers of one web view share, kept in the installation folder
// so that any worker answers any request: the sessions and the failed logins
// (<home>/web-sessions.db, SQLite, mode 0600; tokens stored only as hashes).
#pragma once

#include <q6web/serve.h>

#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;

namespace q6web {

struct Session {
  std::string user;  // empty: the local user of a server without users
  Role role = Role::View;
  std::string csrf;
};

class WebState {
 public:
  WebState(std::filesystem::path home, int sessionMinutes);
  ~WebState();
  WebState(const WebState&) = delete;
  WebState& operator=(const WebState&) = delete;

  // The local user of a server without users: nothing is stored; the
  // token's form token is derived from it with this run's secret.
  std::string anonymousToken();
  std::optional<Session> findAnonymous(const std::string& token);
  // A new session; returns its token (only its hash is stored).
  std::string openSession(const std::string& user, Role role);
  std::optional<Session> findSession(const std::string& token);
  void closeSession(const std::string& token);

  // Failed logins per address: at most kMaxFailures in kWindowSeconds.
  static constexpr int kMaxFailures = 5;
  static constexpr int kWindowSeconds = 300;
  bool loginBlocked(const std::string& address);
  void loginFailed(const std::string& address);
  void loginSucceeded(const std::string& address);

 private:
  sqlite3* db();
  std::filesystem::path home_;
  int minutes_;
  unsigned char secret_[32];  // made before the workers start, shared by them
  sqlite3* db_ = nullptr;  // opened in the worker that uses it
};

}  // namespace q6web
