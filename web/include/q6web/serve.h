// q6aft serve: the web view of the active installation, a host beside the
// command line that drives the module through the reference host with the
// CLI's checks. Every module call runs under one process-wide lock, because
// the module and the host keep one context.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace q6web {

struct ServeOptions {
  std::filesystem::path home;  // the installation folder
  std::string address = "127.0.0.1";
  int port = 8080;
  std::filesystem::path certificate, privateKey;  // both: HTTPS
  bool behindTls = false;                          // a proxy ends TLS: cookies are Secure
  int sessionMinutes = 480;
  size_t maxRequestBytes = 64 * 1024;
  int requestSeconds = 30;
  std::filesystem::path accessLog;  // empty: standard error
  // Processes that serve requests side by side, each with the module and
  // host of its own (the module runs one operation at a time in a process).
  int workers = 4;
};

// Users of the web view, with their role. Passwords are kept as argon2id
// hashes only.
enum class Role { View, Clerk };
std::string roleName(Role r);
Role parseRole(const std::string& name);  // throws std::invalid_argument

// Adds or replaces a user of the active installation.
void addUser(const std::string& name, const std::string& password, Role role);
bool removeUser(const std::string& name);

// Binds the address, starts the workers and serves until stop() (from a
// signal handler too); `ready` is called with the bound port once the
// workers listen. Each worker calls `openInstallation` first (the host's
// context belongs to one process). Throws std::runtime_error when it cannot
// listen or the options are unsafe (another address than loopback without
// users).
void serve(const ServeOptions& options, const std::function<void()>& openInstallation,
           const std::function<void(int port)>& ready = {});
void stop();

}  // namespace q6web
