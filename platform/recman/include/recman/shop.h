// The shop on a database server as its administration sees it: whether the
// server holds one, who sets it up, which workstations use it, what is locked
// now, and where its files went when they were moved off the server.
#pragma once

#include <recman/engine.h>
#include <recman/status.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace recman {

// A connection string fit to be shown: the password, if any, left out.
std::string shownConninfo(const std::string& conninfo);

struct ShopWorkstation {
  std::string name, user, lastSeen;  // lastSeen: "YYYY-MM-DD HH:MM:SS" server time
};

struct ShopLock {
  std::string file;    // the file's name in the shop, "SPACE NAME" of a shared-store hold, "" when gone
  int64_t record = 0;  // 0: the file itself
  bool exclusive = false;
  std::string holder;  // the holding session's application_name
  std::string client;  // its address, "local" over a socket
  int pid = 0;
  std::string since;   // when the holding session connected
};

struct ShopStatus {
  std::string server;  // shownConninfo
  int schemaVersion = 0;  // 0: no schema yet
  uint64_t files = 0;
  bool workstationsRecorded = false;  // false: a schema older than the shared store
  std::vector<ShopWorkstation> workstations;
  std::vector<ShopLock> locks;  // record locks and exclusive opens
  uint64_t sharedOpens = 0;     // sessions holding a file open (shared)
  uint64_t sessions = 0;        // server sessions on the shop's database now
  std::string moved;            // where the files were moved, if they were
};

class Shop {
 public:
  // Connects to options.server (required); ready() tells whether it did.
  explicit Shop(const Options& options);
  ~Shop();
  Shop(const Shop&) = delete;
  Shop& operator=(const Shop&) = delete;

  // 0, or 20 when the server cannot be reached (lastError says why).
  Status ready() const;
  std::string lastError() const;

  // Holds the shop's setup lock until this object goes: whoever creates or
  // joins the shop takes it in turn, so two that start at once never both
  // create it. Waits a bounded time (the statement timeout).
  Status lockSetup();
  // Record-manager files on the server; 0 when it holds no shop yet.
  Status fileCount(uint64_t& files);
  // Notes (in the shared store) that a workstation connected now, as `user`.
  Status registerWorkstation(const std::string& workstation, const std::string& user);
  Status status(ShopStatus& out);
  // Where the shop's files were moved (rmutil migrate --to-folders), so a
  // workstation that still names the server is told so; "" clears it.
  Status setMoved(const std::string& text);
  Status moved(std::string& text);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The note rmutil migrate leaves in an installation folder whose
// record-manager files it moved to a server (one line saying where and
// when); a host that finds it and names no server refuses to start.
constexpr const char* kMovedNote = "MOVED-TO-SERVER.txt";

// A consistent copy of an embedded record-manager file (or any SQLite
// database) while others may be writing it: the database's online backup.
// `to` is created or replaced. 0, or 2 with `error` set.
Status copyDatabase(const std::string& from, const std::string& to, std::string& error);
// Is this file a database copyDatabase can copy (an embedded file)?
bool isDatabaseFile(const std::string& path);

}  // namespace recman
