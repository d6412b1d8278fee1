// Who may use the web view: the users of the installation (argon2id hashes
// in <home>/web-users.json, mode 0600), sessions in memory with random
// tokens, a CSRF token per session, and a limit on failed logins per address.
#pragma once

#include <q6web/serve.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace q6web {

std::filesystem::path usersFile();
bool haveUsers();
// The user's role when the password is right.
std::optional<Role> checkPassword(const std::string& name, const std::string& password);

struct Session {
  std::string user;  // empty: the local user of a server without users
  Role role = Role::View;
  std::string csrf;
  std::chrono::steady_clock::time_point expires;
};

class Sessions {
 public:
  explicit Sessions(std::chrono::minutes life) : life_(life) {}
  // A new session; returns its token.
  std::string open(const std::string& user, Role role);
  std::optional<Session> find(const std::string& token);
  void close(const std::string& token);

 private:
  std::chrono::minutes life_;
  std::mutex m_;
  std::map<std::string, Session> byToken_;
};

// Failed logins per address: at most kMaxFailures in kWindow.
class LoginLimiter {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr std::chrono::minutes kWindow{5};
  bool blocked(const std::string& address);
  void failed(const std::string& address);
  void succeeded(const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    std::chrono::steady_clock::time_point since;
  };
  std::mutex m_;
  std::map<std::string, Entry> byAddress_;
};

// 32 random bytes as hex.
std::string randomToken();
// Compares in constant time.
bool sameToken(const std::string& a, const std::string& b);

}  // namespace q6web
