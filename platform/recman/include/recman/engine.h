// The record manager: Btrieve-style operations on files stored as SQLite
// databases, one database per file at the file's path.
//
// Record images are byte buffers; key buffers are 16-bit characters. Key
// positions and lengths count characters of the record image (two bytes
// each). Every writing operation commits before it returns, durably unless
// a run says otherwise (beginRun), or a transaction holds it back until it
// ends (beginTransaction).
#pragma once

#include <recman/spec.h>
#include <recman/status.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace recman {

enum class Sync { Off, Normal, Full, Extra };

struct Options {
  // Files kept open (database and statements) after their last close.
  size_t cacheFiles = 64;
  // Upper bound of a waiting lock (+100/+300) before it gives 84.
  int lockWaitMs = 10000;
  Sync synchronous = Sync::Full;
  // A libpq connection string: the files live on that database server
  // instead of in the file system. Empty: embedded files.
  std::string server;
  // On a server, a file is stored under its path relative to this folder
  // (the installation), so that workstations with their own folders share
  // it; paths outside it keep their absolute form.
  std::string serverRoot;
  // Who this process is, as lock conflicts name it to others: the
  // workstation's name and its user (the host sets them from the
  // installation it loads). On a server they are the connections'
  // application_name; beside folder files, with the process id.
  std::string workstation;
  std::string user;

  // Defaults overridden by RECMAN_CACHE_FILES, RECMAN_LOCK_WAIT_MS,
  // RECMAN_SYNCHRONOUS (OFF, NORMAL, FULL, EXTRA) and RECMAN_SERVER.
  static Options fromEnvironment();
};

// A handle to one open file with its currency and locks. Handles are never
// reused, so a block kept after close gives 3 rather than another file.
struct PositionBlock {
  uint64_t handle = 0;
  bool isSet() const { return handle != 0; }
};

// Does a libpq connection string carry a password (which belongs in the
// password file or the environment, never in a configuration)?
bool namesPassword(const std::string& conninfo);

// A workstation and its user as the application_name of the server
// connections of a process ("q6/ws2/MEIER"; bytes outside printable ASCII,
// "%" and "/" as %XX; at most 63 bytes), and back: false for a name that
// is not of this form.
std::string applicationName(const std::string& workstation, const std::string& user);
bool parseApplicationName(const std::string& name, std::string& workstation, std::string& user);

// File-system path of a record-manager file name: the name ends at the
// first blank or NUL, and "\" separates folders.
std::string hostPath(std::u16string_view name);

class Engine {
 public:
  explicit Engine(Options options = Options::fromEnvironment());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // One classic call: operation (with lock bias), position block, data
  // buffer of `length` bytes (in/out), key buffer (in/out), key number.
  Status call(int operation, PositionBlock& block, void* data, uint16_t& length,
              std::u16string& key, int keyNumber);

  // Typed entry points for tools.
  Status create(const std::string& path, const FileSpec& spec, bool replace);
  Status open(PositionBlock& block, const std::string& path, int openMode = mode::normal);
  Status close(PositionBlock& block);
  // The specification and record count of an open file.
  Status spec(const PositionBlock& block, FileSpec& out, uint64_t& records);
  // A run over many records: between beginRun and endRun, writes need not
  // reach the disk one by one. They become durable together at the run's
  // durable points: durable(), endRun(), and every 50 ms of the run. A file
  // closed during a run counts as in use until the next durable point,
  // then it is whole at its path again. Runs nest; a process killed or a
  // power cut in a run loses at most what was written since the last
  // durable point, never a file. On a server every write is durable anyway.
  // durable() and endRun() give 2 once a durable point of the run failed
  // (a sync the system refused): what the run wrote since its last good
  // point may not be on the disk, and the caller must not report success.
  void beginRun();
  Status endRun();
  Status durable();
  // One transaction on an open file: the writes through `block` between
  // begin and end commit together, durably at the engine's level, or not at
  // all. endTransaction gives the commit's own status (18 for a full disk);
  // after a failed write inside it, it writes nothing and gives that
  // write's status. abortTransaction, a close of the block and the engine's
  // end take every write of it back; nothing commits implicitly. One at a
  // time per engine (37 while one is active, 39 without one). On a server
  // it is the engine's one server transaction, and writes to its other
  // files in between are part of it.
  Status beginTransaction(PositionBlock& block);
  Status endTransaction(PositionBlock& block);
  Status abortTransaction(PositionBlock& block);
  // Reaches the storage now: 0, or 20 when the server cannot be reached,
  // 46 when it refuses this role (authentication, a missing grant), 2 when
  // its schema is of another version (lastError says which).
  Status ready();
  // Does a file exist at this path (in the file system or on the server)?
  bool exists(const std::string& path);
  // Names of the record-manager files directly in a folder, sorted.
  Status list(const std::string& folder, std::vector<std::string>& names);
  // Gives a file nobody has open another name, replacing a closed file of
  // that name (85 while either is open, 12 when `from` is missing).
  Status rename(const std::string& from, const std::string& to);
  // Removes a file nobody has open (85 while open, 12 when missing).
  Status remove(const std::string& path);
  // Readable words for the last failure to reach or use the storage
  // (status 20, 46, or 2 for a server schema of another version): the
  // cause, never empty after such a status.
  std::string lastError() const;
  // Who held the lock that the last call giving 84 or 85 met, e.g.
  // "workstation ws2 (user MEIER) since 10:42:07"; empty when unknown.
  std::string lockHolder() const;

  // Number of position blocks open and files cached (for tests).
  size_t openBlocks() const;
  size_t cachedFiles() const;
  const Options& options() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Integrity of a file: the database's own check, the stored key columns
// against the records, uniqueness and the specification. Empty = clean.
std::vector<std::string> checkFile(const std::string& path, Status& status);

}  // namespace recman
