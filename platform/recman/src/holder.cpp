#include "holder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace recman {

// Printable ASCII as it is; every other byte and "%" as %XX, since the
// server keeps only printable ASCII of an application_name. "/" separates
// the workstation from the user, so it is escaped within them.
namespace {

void escape(std::string& out, const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '%' && c != '/') {
      out += char(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", unsigned(c));
      out += buf;
    }
  }
}

bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    unsigned v = 0;
    if (std::sscanf(s.substr(i + 1, 2).c_str(), "%2x", &v) != 1) return false;
    out += char(v);
    i += 2;
  }
  return true;
}

// Cut to at most `bytes`, never inside an escape.
void cut(std::string& s, size_t bytes) {
  if (s.size() <= bytes) return;
  s.resize(bytes);
  size_t pct = s.rfind('%');
  if (pct != std::string::npos && pct + 3 > s.size()) s.resize(pct);
}

}  // namespace

std::string applicationName(const std::string& workstation, const std::string& user) {
  // The server keeps 63 bytes: the workstation gets 40 of them at most, so
  // that the user's part always follows.
  std::string w, u;
  escape(w, workstation);
  escape(u, user);
  cut(w, 40);
  std::string out = "q6/" + w + "/" + u;
  cut(out, 63);
  return out;
}

bool parseApplicationName(const std::string& name, std::string& workstation, std::string& user) {
  if (name.rfind("q6/", 0) != 0) return false;
  size_t slash = name.find('/', 3);
  if (slash == std::string::npos) return false;
  return unescape(name.substr(3, slash - 3), workstation) && unescape(name.substr(slash + 1), user);
}

}  // namespace recman

namespace recman::detail {

std::string processUser(const Options& o) {
  if (!o.user.empty()) return o.user;
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  return std::to_string(::geteuid());
}

std::string workstationHolder(const std::string& workstation, const std::string& user) {
  std::string s = "workstation " + (workstation.empty() ? std::string("(unnamed)") : workstation);
  return user.empty() ? s : s + " (user " + user + ")";
}

std::string processHolder(long pid, const std::string& user) {
  std::string s = "process " + std::to_string(pid);
  return user.empty() ? s : s + " (user " + user + ")";
}

std::string sinceText(int64_t epochSeconds) {
  if (epochSeconds <= 0) return {};
  time_t t = time_t(epochSeconds);
  tm local{};
  if (!::localtime_r(&t, &local)) return {};
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
  return std::string(" since ") + buf;
}

}  // namespace recman::detail
