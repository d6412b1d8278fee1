#include "auth.h"

#include <Q6Host/installation.h>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace q6web {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

void initSodium() {
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("the password library cannot start");
}

json loadUsers() {
  std::ifstream in(usersFile());
  if (!in) return json{{"users", json::object()}};
  try {
    json j = json::parse(in);
    if (!j.is_object() || !j.contains("users") || !j["users"].is_object())
      throw std::runtime_error("no \"users\" object");
    return j;
  } catch (const std::exception& e) {
    throw std::runtime_error("the web users file " + usersFile().string() + " is broken: " + e.what());
  }
}

// Written beside and renamed into place, readable by the owner only.
void saveUsers(const json& j) {
  fs::path file = usersFile(), tmp = file;
  tmp += ".new";
  {
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp.string());
    std::string text = j.dump(2) + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, file);
}

}  // namespace

std::string roleName(Role r) { return r == Role::Clerk ? "clerk" : "view"; }

Role parseRole(const std::string& name) {
  if (name == "view") return Role::View;
  if (name == "clerk") return Role::Clerk;
  throw std::invalid_argument("unknown role '" + name + "': use view or clerk");
}

fs::path usersFile() {
  const auto* inst = q6host::activeInstallation();
  if (!inst) throw std::runtime_error("no installation is active");
  return inst->home / "web-users.json";
}

bool haveUsers() { return !loadUsers()["users"].empty(); }

void addUser(const std::string& name, const std::string& password, Role role) {
  initSodium();
  if (password.size() < 8) throw std::invalid_argument("a password needs at least 8 characters");
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("not enough memory to hash the password");
  json j = loadUsers();
  j["users"][name] = {{"role", roleName(role)}, {"hash", std::string(hash)}};
  saveUsers(j);
}

bool removeUser(const std::string& name) {
  json j = loadUsers();
  if (!j["users"].contains(name)) return false;
  j["users"].erase(name);
  saveUsers(j);
  return true;
}

std::optional<Role> checkPassword(const std::string& name, const std::string& password) {
  initSodium();
  json j = loadUsers();
  const auto& users = j["users"];
  if (!users.contains(name) || !users[name].is_object()) {
    // The same work for an unknown name, so its absence does not show in the time.
    static const std::string dummy = [] {
      char h[crypto_pwhash_STRBYTES] = {};
      if (crypto_pwhash_str(h, "x", 1, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::string();
      return std::string(h);
    }();
    if (!dummy.empty() && crypto_pwhash_str_verify(dummy.c_str(), password.data(), password.size()) == 0) {
      // cannot happen: the dummy's password is not a user's
    }
    return std::nullopt;
  }
  std::string hash = users[name].value("hash", "");
  if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0) return std::nullopt;
  return parseRole(users[name].value("role", "view"));
}

std::string randomToken() {
  initSodium();
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  char hex[2 * sizeof raw + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

bool sameToken(const std::string& a, const std::string& b) {
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Sessions::open(const std::string& user, Role role) {
  std::string token = randomToken();
  std::lock_guard lock(m_);
  auto now = std::chrono::steady_clock::now();
  std::erase_if(byToken_, [&](const auto& e) { return e.second.expires < now; });
  byToken_[token] = Session{user, role, randomToken(), now + life_};
  return token;
}

std::optional<Session> Sessions::find(const std::string& token) {
  std::lock_guard lock(m_);
  auto it = byToken_.find(token);
  if (it == byToken_.end()) return std::nullopt;
  if (it->second.expires < std::chrono::steady_clock::now()) {
    byToken_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

void Sessions::close(const std::string& token) {
  std::lock_guard lock(m_);
  byToken_.erase(token);
}

bool LoginLimiter::blocked(const std::string& address) {
  std::lock_guard lock(m_);
  auto it = byAddress_.find(address);
  if (it == byAddress_.end()) return false;
  if (std::chrono::steady_clock::now() - it->second.since > kWindow) {
    byAddress_.erase(it);
    return false;
  }
  return it->second.failures >= kMaxFailures;
}

void LoginLimiter::failed(const std::string& address) {
  std::lock_guard lock(m_);
  auto& e = byAddress_[address];
  auto now = std::chrono::steady_clock::now();
  if (e.failures == 0 || now - e.since > kWindow) e = Entry{0, now};
  ++e.failures;
}

void LoginLimiter::succeeded(const std::string& address) {
  std::lock_guard lock(m_);
  byAddress_.erase(address);
}

}  // namespace q6web
