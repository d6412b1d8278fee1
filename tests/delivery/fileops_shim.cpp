// Preloaded into a process under test: watches the file operations on files
// whose path contains $Q6_FILEOPS_MATCH, logs each as one line to
// $Q6_FILEOPS_LOG and, when $Q6_FILEOPS_KILL_AT is N, kills the process with
// SIGKILL just before the N-th of them, as a power cut or a crash would.
// $Q6_FILEOPS_KINDS (e.g. "write,fsync,rename,unlink,truncate") counts only
// operations of those kinds. An operation on a descriptor is logged with the
// path it was opened with ("fsync fd 7 /home/AUF/24000311.AUF-wal").
// $Q6_FILEOPS_FAIL_SYNC makes every sync of a watched file whose path
// contains it fail with EIO, as a failing disk does.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace {

// Functions with the C library's names take the process's file calls, report those on watched
// files through note and pass them to the real function found by real. The open family marks
// matching descriptors in watched and names, and the calls that take a descriptor look there, so a
// descriptor has to come from one of these open functions to be seen. note numbers, logs and kills
// before the real call is made, so the operation that ends the process is logged but not carried
// out.
constexpr int kMaxFd = 4096;
// Descriptors of kMaxFd and above are neither tracked nor logged.
bool watched[kMaxFd];
char names[kMaxFd][256];  // the path each watched descriptor was opened with
// Atomic, so operations in two threads get different numbers and just one can equal the kill
// number.
std::atomic<long> counter{0};

template <class F>
F real(const char* name) {
  // RTLD_NEXT searches the libraries after this one; an ordinary lookup could find the wrapper
  // itself and recurse.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char* match() {
  static const char* m = getenv("Q6_FILEOPS_MATCH");
  return m && *m ? m : nullptr;
}
// Part of the path is enough: AUFTRLT. takes in both AUFTRLT.DAT and AUFTRLT.ZWI. With no pattern
// set, nothing is watched.
bool matches(const char* path) { return path && match() && strstr(path, match()); }
bool isWatched(int fd) { return fd >= 0 && fd < kMaxFd && watched[fd]; }

bool counted(const char* op) {
  static const char* kinds = getenv("Q6_FILEOPS_KINDS");
  if (!kinds || !*kinds) return true;
  size_t n = strlen(op);
  // Accepts whole list entries: in "write,fsync" the word fsync starts after a comma and ends with
  // the string, while a mere part of an entry is passed over.
  for (const char* p = strstr(kinds, op); p; p = strstr(p + 1, op))
    if ((p == kinds || p[-1] == ',') && (p[n] == ',' || p[n] == 0)) return true;
  return false;
}

void note(const char* op, const char* what) {
  // An operation left out here gets no number, so the line count of an undisturbed run's log is
  // the highest useful kill number.
  if (!counted(op)) return;
  long at = ++counter;
  static long killAt = getenv("Q6_FILEOPS_KILL_AT") ? atol(getenv("Q6_FILEOPS_KILL_AT")) : 0;
  if (const char* log = getenv("Q6_FILEOPS_LOG")) {
    // The log is written with the real functions, because its own path can match too and the
    // wrappers would then call note again without end.
    static auto rawOpen = real<int (*)(const char*, int, ...)>("open");
    static auto rawWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    static auto rawClose = real<int (*)(int)>("close");
    int fd = rawOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char line[512];
      int n = snprintf(line, sizeof line, "%ld %s %s\n", at, op, what ? what : "");
      if (n > 0) (void)!rawWrite(fd, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line);
      rawClose(fd);
    }
  }
  if (killAt > 0 && at == killAt) kill(getpid(), SIGKILL);
}
bool failSync(int fd) {
  static const char* f = getenv("Q6_FILEOPS_FAIL_SYNC");
  // The path must match both patterns: -wal fails the sync of 24000311.AUF-wal but not that of
  // 24000311.AUF.
  return f && *f && isWatched(fd) && strstr(names[fd], f);
}
void noteFd(const char* op, int fd) {
  if (!isWatched(fd)) return;
  char what[300];
  snprintf(what, sizeof what, "fd %d %s", fd, names[fd]);
  note(op, what);
}
int track(const char* path, int fd) {
  // The assignment also clears the mark when a reused number now belongs to a path that does not
  // match.
  if (fd >= 0 && fd < kMaxFd && (watched[fd] = matches(path))) snprintf(names[fd], sizeof names[fd], "%s", path);
  return fd;
}
mode_t modeOf(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = modeOf(flags, ap);
  va_end(ap);
  // Noted before the attempt, so an open that fails is logged as well.
  if (matches(path)) note("open", path);
  static auto f = real<int (*)(const char*, int, ...)>("open");
  return track(path, f(path, flags, mode));
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = modeOf(flags, ap);
  va_end(ap);
  if (matches(path)) note("open", path);
  static auto f = real<int (*)(const char*, int, ...)>("open64");
  return track(path, f(path, flags, mode));
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = modeOf(flags, ap);
  va_end(ap);
  if (matches(path)) note("open", path);
  static auto f = real<int (*)(int, const char*, int, ...)>("openat");
  return track(path, f(dirfd, path, flags, mode));
}
int close(int fd) {
  noteFd("close", fd);
  // Cleared before the real close, since another thread may be given the number at once and its
  // mark must stay.
  if (fd >= 0 && fd < kMaxFd) watched[fd] = false;
  static auto f = real<int (*)(int)>("close");
  return f(fd);
}
ssize_t read(int fd, void* buf, size_t n) {
  noteFd("read", fd);
  static auto f = real<ssize_t (*)(int, void*, size_t)>("read");
  return f(fd, buf, n);
}
ssize_t write(int fd, const void* buf, size_t n) {
  noteFd("write", fd);
  static auto f = real<ssize_t (*)(int, const void*, size_t)>("write");
  return f(fd, buf, n);
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
  noteFd("read", fd);
  static auto f = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return f(fd, buf, n, at);
}
ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
  noteFd("read", fd);
  static auto f = real<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  return f(fd, buf, n, at);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  noteFd("write", fd);
  static auto f = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return f(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  noteFd("write", fd);
  static auto f = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  return f(fd, buf, n, at);
}
int fsync(int fd) {
  noteFd("fsync", fd);
  // The refused sync has already been reported to note, but the real one is not called.
  if (failSync(fd)) return errno = EIO, -1;
  static auto f = real<int (*)(int)>("fsync");
  return f(fd);
}
int fdatasync(int fd) {
  // Logged as fsync, so a test need not know which of the two calls was made.
  noteFd("fsync", fd);
  if (failSync(fd)) return errno = EIO, -1;
  static auto f = real<int (*)(int)>("fdatasync");
  return f(fd);
}
int ftruncate(int fd, off_t length) noexcept {
  noteFd("truncate", fd);
  static auto f = real<int (*)(int, off_t)>("ftruncate");
  return f(fd, length);
}
int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  // Just the commands that set or release a lock are reported; queries and flag changes pass
  // unlogged.
  if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_SETLK || cmd == F_SETLKW) noteFd("lock", fd);
  static auto f = real<int (*)(int, int, ...)>("fcntl");
  return f(fd, cmd, arg);
}
int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_SETLK || cmd == F_SETLKW) noteFd("lock", fd);
  static auto f = real<int (*)(int, int, ...)>("fcntl64");
  return f(fd, cmd, arg);
}
int rename(const char* from, const char* to) noexcept {
  // One matching path is enough, and the log names the target, which is how a test finds the
  // replacement of AUFTRLT.DAT.
  if (matches(from) || matches(to)) note("rename", to);
  static auto f = real<int (*)(const char*, const char*)>("rename");
  return f(from, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
  if (matches(from) || matches(to)) note("rename", to);
  static auto f = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return f(fromDir, from, toDir, to, flags);
}
int unlink(const char* path) noexcept {
  if (matches(path)) note("unlink", path);
  static auto f = real<int (*)(const char*)>("unlink");
  return f(path);
}

}  // extern "C"
