#include "locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "holder.h"

namespace recman::detail {

namespace {

bool setLock(int fd, int cmd, short type, off_t at, off_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = len;
  int rc;
  do rc = ::fcntl(fd, cmd, &fl);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// One slot of the holder table: the item, when, the process and its user.
struct Slot {
  int64_t item;
  int64_t since;
  int32_t pid;
  uint16_t length;
  char user[106];
};
static_assert(sizeof(Slot) == 128);
constexpr size_t kSlots = 256;

off_t slotOf(int64_t item) { return off_t((uint64_t(item) % kSlots) * sizeof(Slot)); }

}  // namespace

void noteHolder(int fd, int64_t item, const std::string& user) {
  Slot s{};
  s.item = item;
  s.since = int64_t(std::time(nullptr));
  s.pid = int32_t(::getpid());
  s.length = uint16_t(std::min(user.size(), sizeof s.user));
  std::memcpy(s.user, user.data(), s.length);
  // Words only: a failed or torn write costs the name, never a lock.
  ssize_t n = ::pwrite(fd, &s, sizeof s, slotOf(item));
  (void)n;
}

std::string readHolder(int fd, int64_t item) {
  Slot s{};
  if (::pread(fd, &s, sizeof s, slotOf(item)) != ssize_t(sizeof s) || s.item != item ||
      s.length > sizeof s.user || s.pid <= 0)
    return {};
  // Another item of the same slot took it since, or its process is gone:
  // the name would be somebody else's.
  if (::kill(s.pid, 0) != 0 && errno == ESRCH) return {};
  return processHolder(s.pid, std::string(s.user, s.length)) + sinceText(s.since);
}

int openLockFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // A lock file we may not write, or one on a read-only file system, still
  // takes the shared locks a reader needs.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

bool tryLock(int fd, off_t at, bool write) { return setLock(fd, F_OFD_SETLK, write ? F_WRLCK : F_RDLCK, at, 1); }

Status waitLock(LockSet& locks, int64_t item, int waitMs) {
  // Polled rather than a blocking wait so that the wait stays bounded.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    Status st = locks.tryLock(item, true);
    if (st != status::recordLocked) return st;
    if (std::chrono::steady_clock::now() >= end) return st;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(32)) pause *= 2;
  }
}

bool lockRange(int fd, off_t at, off_t len) { return setLock(fd, F_OFD_SETLK, F_WRLCK, at, len); }

void unlockByte(int fd, off_t at) { setLock(fd, F_OFD_SETLK, F_UNLCK, at, 1); }
void unlockAll(int fd) { setLock(fd, F_OFD_SETLK, F_UNLCK, 0, 0); }

bool lockedByOther(int fd, off_t at) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace recman::detail
