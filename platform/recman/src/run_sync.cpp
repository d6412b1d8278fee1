// A run's durable points: the syncs of many files issued together, so that
// they share the file system's journal commits and the disk's flushes.
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace recman::detail {

namespace {

// One sync: of a descriptor of our own, or of a file SQLite has open.
struct Job {
  int fd = -1;
  bool folder = false;
  sqlite3_file* file = nullptr;
};

sqlite3_file* fileOf(SqliteFile& f, int op) {
  sqlite3_file* p = nullptr;
  if (sqlite3_file_control(f.db, "main", op, &p) != SQLITE_OK || !p || !p->pMethods) return nullptr;
  return p;
}

// Enough syncs in flight that most of them share a journal commit.
constexpr size_t kSyncThreads = 16;

// The database at the file's path, if it is still this file: its own
// descriptor lets its pages be written out before the sync waits for them.
int ownDescriptor(const SqliteFile& f) {
  int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != f.dev || st.st_ino != f.ino)) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

void inParallel(size_t n, const std::function<void(size_t)>& work) {
  if (n == 0) return;
  // The first one alone: where a sync costs next to nothing (a disk with a
  // protected cache), threads would cost more than they save.
  auto t0 = std::chrono::steady_clock::now();
  work(0);
  std::atomic<size_t> next{1};
  auto rest = [&] {
    for (size_t i; (i = next++) < n;) work(i);
  };
  size_t threads = std::min(n - 1, kSyncThreads);
  if (threads <= 1 || std::chrono::steady_clock::now() - t0 < std::chrono::microseconds(50)) return rest();
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(rest);
  rest();
  for (auto& t : pool) t.join();
}

bool syncFiles(const std::vector<SqliteFile*>& files, bool log, bool file) {
  std::vector<Job> jobs;
  std::set<std::string> folders;
  for (SqliteFile* f : files) {
    if (log && f->wal) {
      // The log through a descriptor of our own: SQLite would sync its
      // folder with it, file by file; the folders are synced once below.
      int fd = ownDescriptor(*f);
      if (fd >= 0) {
        ::close(fd);
        fd = ::open((f->path + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
      }
      if (fd >= 0) {
        jobs.push_back({fd, false, nullptr});
        if (!f->logListed) folders.insert(folderOf(f->path));
        f->logListed = true;
      } else if (sqlite3_file* p = fileOf(*f, SQLITE_FCNTL_JOURNAL_POINTER)) {
        jobs.push_back({-1, false, p});
      }
    }
    // A file that could not enter log mode was written in place.
    if (file || !f->wal) {
      if (int fd = ownDescriptor(*f); fd >= 0) jobs.push_back({fd, false, nullptr});
      else if (sqlite3_file* p = fileOf(*f, SQLITE_FCNTL_FILE_POINTER)) jobs.push_back({-1, false, p});
    }
  }
  // A log made since the last durable point is found after a power cut
  // only if its folder entry is durable too: once per folder.
  for (const std::string& folder : folders) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) jobs.push_back({fd, true, nullptr});
  }
  // Every file's pages on their way to the disk first, so that the syncs
  // below mostly wait for the same journal commits.
  for (const Job& j : jobs)
    if (j.fd >= 0 && !j.folder) ::sync_file_range(j.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  std::atomic<bool> synced{true};
  inParallel(jobs.size(), [&](size_t i) {
    const Job& j = jobs[i];
    bool ok = j.fd < 0 ? j.file->pMethods->xSync(j.file, SQLITE_SYNC_NORMAL) == SQLITE_OK
                       : (j.folder ? ::fsync(j.fd) : ::fdatasync(j.fd)) == 0;
    if (!ok) synced = false;
  });
  for (const Job& j : jobs)
    if (j.fd >= 0) ::close(j.fd);
  return synced;
}

}  // namespace recman::detail
