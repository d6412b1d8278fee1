// The embedded backend: each file an SQLite database at its path, locks on
// the lock file beside it.
#include "holder.h"
#include "locks.h"
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

namespace recman::detail {

namespace {

off_t byteOf(int64_t item) { return item ? recordByte(item) : kOpenByte; }

class FdLocks final : public LockSet {
 public:
  FdLocks(int fd, const std::string& user)
      : fd_(fd), readOnly_((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY), user_(user) {}
  ~FdLocks() override { ::close(fd_); }
  Status tryLock(int64_t item, bool exclusive) override {
    if (!detail::tryLock(fd_, byteOf(item), exclusive || item != 0)) return status::recordLocked;
    if (!readOnly_) noteHolder(fd_, item, user_);
    return status::ok;
  }
  std::string holder(int64_t item) override { return readHolder(fd_, item); }
  void unlock(int64_t item) override { unlockByte(fd_, byteOf(item)); }
  void unlockAll() override { detail::unlockAll(fd_); }
  bool lockedByOther(int64_t item) override { return detail::lockedByOther(fd_, byteOf(item)); }
  bool readOnly() const override { return readOnly_; }

 private:
  int fd_;
  bool readOnly_;
  std::string user_;
};

class SqliteBackend final : public Backend {
 public:
  explicit SqliteBackend(const Options& o) : options_(o), user_(processUser(o)) {}

  Status open(const std::string& path, std::unique_ptr<File>& out) override {
    std::unique_ptr<SqliteFile> f;
    if (Status st = openFile(path, options_, f)) return st;
    out = std::move(f);
    return status::ok;
  }

  bool stillCurrent(File& f, Status& st) override { return detail::stillCurrent(static_cast<SqliteFile&>(f), st); }

  bool keepClosed(File& f) override {
    // The log goes back into the file, so that the file is whole at its
    // path. What is kept is the database for the next open, if the path
    // still names it.
    auto& sf = static_cast<SqliteFile&>(f);
    bool whole = closeLog(sf, false);
    if (whole) sf.logListed = false;  // a log made later is new
    return whole && noteClosed(sf);
  }

  void runLevel(File& f, bool run) override { setRun(static_cast<SqliteFile&>(f), run); }

  Status durable(const std::vector<File*>& files, const std::vector<File*>& closed, std::vector<bool>& keep) override {
    std::vector<SqliteFile*> written, filled;
    for (File* f : files) {
      auto* sf = static_cast<SqliteFile*>(f);
      if (sf->dirty) written.push_back(sf);
    }
    // A closed file not written since the last durable point has its log
    // synced already.
    std::vector<SqliteFile*> clean;
    for (File* f : closed) {
      auto* sf = static_cast<SqliteFile*>(f);
      if (!sf->dirty && backfill(*sf)) clean.push_back(sf);
    }
    if (!syncFiles(written, true, false)) {  // the durable point
      // Not known to be on the disk: nothing goes from a log into its file,
      // and no closed file is kept; each is closed as a file outside a run.
      keep.assign(closed.size(), false);
      return status::ioError;
    }
    // Then the logs into their files, without syncs, the files synced
    // together, before a new commit may start the log afresh; the closed
    // files leave log mode, whole at their paths.
    for (SqliteFile* sf : written)
      if (backfill(*sf)) filled.push_back(sf);
    if (!syncFiles(filled, false, true)) {
      keep.assign(closed.size(), false);
      return status::ioError;
    }
    for (SqliteFile* sf : written) sf->dirty = false;
    // Leaving log mode removes each log, which waits for the file system:
    // the files at once, each on its own connection.
    std::vector<char> kept(closed.size());
    inParallel(closed.size(), [&](size_t i) {
      auto* sf = static_cast<SqliteFile*>(closed[i]);
      setRun(*sf, false);
      bool synced = std::find(filled.begin(), filled.end(), sf) != filled.end() ||
                    std::find(clean.begin(), clean.end(), sf) != clean.end();
      bool whole = closeLog(*sf, synced);
      if (whole) sf->logListed = false;  // a log made later is new
      kept[i] = whole && noteClosed(*sf);
    });
    keep.assign(kept.begin(), kept.end());
    return status::ok;
  }

  Status create(const std::string& path, const FileSpec& spec, bool replace) override {
    // Twice at most: a replacing create that finds the file made meanwhile by
    // another process replaces it as it would any existing file.
    for (int attempt = 0;; ++attempt) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) {
        if (!replace) return status::fileExists;
        // A file open anywhere, in this process or another, is not replaced.
        if (openAnywhere(path)) return status::fileLocked;
      }
      Status result = createFile(path, spec, options_, replace);
      if (result != status::fileExists || !replace || attempt > 0) return result;
    }
  }

  Status remove(const std::string& path) override {
    if (!exists(path)) return status::fileNotFound;
    if (openAnywhere(path)) return status::fileLocked;
    if (::unlink(path.c_str()) != 0) return errno == EACCES || errno == EPERM ? status::accessDenied : status::ioError;
    for (const char* suffix : {"-wal", "-shm", "-journal", ".lck"}) ::unlink((path + suffix).c_str());
    return status::ok;
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (!exists(from)) return status::fileNotFound;
    if (openAnywhere(from) || (exists(to) && openAnywhere(to))) return status::fileLocked;
    // A log or journal a killed writer left beside it goes into the file
    // first, so that the file moves whole.
    if (exists(from + "-wal") || exists(from + "-journal")) {
      std::unique_ptr<SqliteFile> f;
      if (openFile(from, options_, f) == status::ok) f.reset();
      if (exists(from + "-wal")) return status::fileLocked;
    }
    // Durable as the writes before it are (the folder is synced).
    int e = moveInto(from, to, true);
    if (e == 0) return status::ok;
    if (e == EBUSY) return status::fileLocked;
    return e == EACCES || e == EPERM || e == EROFS ? status::accessDenied : status::ioError;
  }

  Status list(const std::string& folder, std::vector<std::string>& names) override {
    std::error_code ec;
    names.clear();
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      std::string n = e.path().filename().string();
      if (!e.is_regular_file(ec) || n.empty() || n[0] == '.') continue;
      bool sidecar = false;
      for (std::string_view suffix : {"-wal", "-shm", "-journal", ".lck"})
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) sidecar = true;
      if (!sidecar) names.push_back(n);
    }
    if (ec && ec != std::errc::no_such_file_or_directory) return status::ioError;
    std::sort(names.begin(), names.end());
    return status::ok;
  }

  size_t idleLockSets() const override { return 8; }

  Status newLocks(File& f, std::unique_ptr<LockSet>& out) override {
    int fd = openLockFile(static_cast<SqliteFile&>(f).lockPath);
    if (fd < 0)  // none there and none can be made: a read-only folder or medium
      return errno == ENOENT || errno == EACCES || errno == EPERM || errno == EROFS ? status::accessDenied
                                                                                   : status::ioError;
    out = std::make_unique<FdLocks>(fd, user_);
    return status::ok;
  }

  bool exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

 private:
  static bool openAnywhere(const std::string& path) {
    int fd = openLockFile(path + ".lck");
    bool busy = fd >= 0 && detail::lockedByOther(fd, kOpenByte);
    if (fd >= 0) ::close(fd);
    return busy;
  }

  Options options_;
  std::string user_;
};

}  // namespace

std::unique_ptr<Backend> sqliteBackend(const Options& options) { return std::make_unique<SqliteBackend>(options); }

}  // namespace recman::detail
