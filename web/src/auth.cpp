/*
 * Keeps the users of the web view in a JSON file of the installation folder and checks passwords
 * and tokens with libsodium. The file is read afresh on each call, so a change made by another
 * process counts from the next check on. Adding or removing a user loads the whole file, changes
 * one entry and puts a complete new file in its place. Those two work on the active installation,
 * while checkPassword and haveUsers are given the folder by their caller.
 */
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
  // Runs once per process. sodium_init gives 1 when the library was already started, so only a
  // negative result is a failure, and it is remembered for later calls.
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("the password library cannot start");
}

json loadUsers(const fs::path& home) {
  std::ifstream in(usersFile(home));
  // No file means no users yet, so the first addUser starts from this empty object.
  if (!in) return json{{"users", json::object()}};
  try {
    json j = json::parse(in);
    // Callers index "users" without a test of their own and rely on this check. Throwing inside
    // the try adds the file's name to the message.
    if (!j.is_object() || !j.contains("users") || !j["users"].is_object())
      throw std::runtime_error("no \"users\" object");
    return j;
  } catch (const std::exception& e) {
    throw std::runtime_error("the web users file " + usersFile(home).string() + " is broken: " + e.what());
  }
}

// Written beside and renamed into place, readable by the owner only.
void saveUsers(const fs::path& home, const json& j) {
  fs::path file = usersFile(home), tmp = file;
  tmp += ".new";
  {
    // The mode is part of the creation, so a new file is private before the first hash is written.
    // O_TRUNC empties one left over from an earlier attempt.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp.string());
    std::string text = j.dump(2) + "\n";
    // A short write counts as a failure. The data is flushed to disk before the rename, and on an
    // error the old users file stays in use.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, file);
}

fs::path activeHome() {
  const auto* inst = q6host::activeInstallation();
  if (!inst) throw std::runtime_error("no installation is active");
  return inst->home;
}

}  // namespace

std::string roleName(Role r) { return r == Role::Clerk ? "clerk" : "view"; }

Role parseRole(const std::string& name) {
  if (name == "view") return Role::View;
  if (name == "clerk") return Role::Clerk;
  throw std::invalid_argument("unknown role '" + name + "': use view or clerk");
}

fs::path usersFile(const fs::path& home) { return home / "web-users.json"; }

bool haveUsers(const fs::path& home) { return !loadUsers(home)["users"].empty(); }

void addUser(const std::string& name, const std::string& password, Role role) {
  initSodium();
  if (password.size() < 8) throw std::invalid_argument("a password needs at least 8 characters");
  char hash[crypto_pwhash_STRBYTES];
  // The resulting string carries its salt and its cost limits, so nothing else has to be stored,
  // and hashes made with other limits can still be verified.
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("not enough memory to hash the password");
  json j = loadUsers(activeHome());
  // Replaces the whole entry: a new role for a known user also needs a password.
  j["users"][name] = {{"role", roleName(role)}, {"hash", std::string(hash)}};
  saveUsers(activeHome(), j);
}

bool removeUser(const std::string& name) {
  json j = loadUsers(activeHome());
  if (!j["users"].contains(name)) return false;
  j["users"].erase(name);
  saveUsers(activeHome(), j);
  return true;
}

std::optional<Role> checkPassword(const fs::path& home, const std::string& name, const std::string& password) {
  initSodium();
  json j = loadUsers(home);
  const auto& users = j["users"];
  if (!users.contains(name) || !users[name].is_object()) {
    // The same work for an unknown name, so its absence does not show in the time.
    static const std::string dummy = [] {
      char h[crypto_pwhash_STRBYTES] = {};
      // Uses the limits of addUser, because verifying takes its cost from the hash string.
      if (crypto_pwhash_str(h, "x", 1, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::string();
      return std::string(h);
    }();
    if (!dummy.empty()) {
      int unused = crypto_pwhash_str_verify(dummy.c_str(), password.data(), password.size());
      (void)unused;  // only the time it takes matters
    }
    return std::nullopt;
  }
  std::string hash = users[name].value("hash", "");
  // An entry without a hash gives an empty string, which no password matches.
  if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0) return std::nullopt;
  // A missing role counts as view, the lesser one; an unknown role makes parseRole throw.
  return parseRole(users[name].value("role", "view"));
}

std::string randomToken() {
  initSodium();
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  // 32 bytes give 64 hex digits, plus one place for the closing zero.
  char hex[2 * sizeof raw + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

bool sameToken(const std::string& a, const std::string& b) {
  // sodium_memcmp needs equal lengths, so the sizes are compared first. Two empty tokens do not
  // match, so a missing token cannot equal another missing one.
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace q6web
