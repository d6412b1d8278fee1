// Plain files by number. Sharing works as on Windows: an open that locks
// others out holds an exclusive open-file-description lock on the whole file,
// every other open a shared one, so a conflicting open fails at once with 70,
// between processes and within one. A file that the host's store claims is
// held by the store's holds instead and kept in memory while open.
#include "FileSystem.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxNumber = 255;
constexpr long kDefaultRecordLength = 128;

struct OpenFile {
  int fd = -1;
  int lockFd = -1;  // a second descriptor when the access does not allow the lock
  bool random = false;
  long recordLength = 0;
  bool canRead = false, canWrite = false;
  off_t pos = 0;  // where the next transfer with position -1 starts
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;
  std::shared_ptr<pevra::Stored> stored;  // a file of the host's store
  std::shared_ptr<B_FileStore::Hold> hold;
};

struct Table {
  std::mutex m;
  std::array<std::optional<OpenFile>, kMaxNumber + 1> files;
};

Table& table() {
  static Table* t = new Table;  // usable from other statics' destructors
  return *t;
}

void closeFds(OpenFile& f) {
  if (f.lockFd >= 0) ::close(f.lockFd);
  if (f.fd >= 0) ::close(f.fd);
  f.fd = f.lockFd = -1;
}

// Closes one open; a stored file it wrote to is saved first. Returns the
// error number of a save that failed (the number is closed all the same).
int closeOpen(std::optional<OpenFile>& slot) {
  int err = 0;
  if (slot->stored && slot->canWrite) {
    try {
      pevra::saveStored(*slot->stored);
    } catch (const B_RuntimeError& e) {
      err = e.number();
    }
  }
  closeFds(*slot);
  slot.reset();
  return err;
}

struct Mode {
  bool random = false;
  bool read = false, write = false;  // both false: access not given
  bool exclusive = false;
};

// "BINARY |ACCESS |READ |WRITE |LOCK |READ |WRITE", "R", ...: words between
// "|" with blanks around them. Any LOCK other than SHARED locks others out.
Mode parseMode(const B_String& text) {
  std::vector<std::u16string> words;
  std::u16string w;
  for (char16_t c : text.uCase().str() + u"|") {
    if (c == u'|' || c == u' ') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  Mode m;
  size_t i = 0;
  if (i < words.size() && words[i] == u"BINARY") ++i;
  else if (i < words.size() && (words[i] == u"R" || words[i] == u"RANDOM")) m.random = true, ++i;
  else B_raise(B_Errors::BadFileMode);
  enum { None, Access, Lock } part = None;
  for (; i < words.size(); ++i) {
    const auto& x = words[i];
    if (x == u"ACCESS") part = Access;
    else if (x == u"LOCK") part = Lock;
    else if (x == u"SHARED") part = None;
    else if ((x == u"READ" || x == u"WRITE") && part == Access) (x == u"READ" ? m.read : m.write) = true;
    else if ((x == u"READ" || x == u"WRITE") && part == Lock) m.exclusive = true;
    else B_raise(B_Errors::BadFileMode);
  }
  return m;
}

void checkNumber(short number) {
  if (number < 1 || number > kMaxNumber) B_raise(B_Errors::BadFileNumber);
}

OpenFile& lookup(short number) {
  checkNumber(number);
  auto& f = table().files[static_cast<size_t>(number)];
  if (!f) B_raise(B_Errors::BadFileNumber);
  return *f;
}

bool takeLock(int fd, bool exclusive) {
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;  // whole file, also beyond its end
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

off_t startOf(const OpenFile& f, long position) {
  if (position == -1) return f.pos;
  if (position < 1) B_raise(B_Errors::BadRecordNumber);
  long long unit = f.random ? f.recordLength : 1;
  if (position - 1 > (static_cast<long long>(1) << 62) / unit) B_raise(B_Errors::BadRecordNumber);
  return static_cast<off_t>((position - 1) * unit);
}

// Transfers of a stored file, on its content in memory.
size_t readStored(const pevra::Stored& s, void* buf, size_t n, off_t at) {
  if (static_cast<size_t>(at) >= s.data.size()) return 0;
  size_t got = std::min(n, s.data.size() - static_cast<size_t>(at));
  std::memcpy(buf, s.data.data() + at, got);
  return got;
}

void writeStored(pevra::Stored& s, const void* buf, size_t n, off_t at) {
  size_t end = static_cast<size_t>(at) + n;
  if (end > s.data.size()) s.data.resize(end);  // a gap reads as zero bytes, as in a sparse file
  if (n) std::memcpy(s.data.data() + at, buf, n);
  s.dirty = true;
}

size_t readAt(int fd, void* buf, size_t n, off_t at) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, static_cast<char*>(buf) + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) B_raise(57);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void writeAt(int fd, const void* buf, size_t n, off_t at) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, at + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) B_raise(r == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? B_Errors::DiskFull : 57);
    done += static_cast<size_t>(r);
  }
}

OpenFile openStored(const Mode& m, const std::shared_ptr<B_FileStore>& store, const std::string& path,
                    long recordLength, bool create) {
  OpenFile f;
  f.random = m.random;
  f.recordLength = m.random ? (recordLength > 0 ? recordLength : kDefaultRecordLength) : 1;
  f.canRead = m.read || !m.write;
  f.canWrite = m.write || !m.read;
  f.path = path;
  std::unique_ptr<B_FileStore::Hold> hold;
  f.stored = pevra::openStored(store, path, create && !m.random && f.canWrite, m.exclusive, hold);
  f.hold = std::move(hold);
  return f;
}

OpenFile openAndLock(const Mode& m, const std::string& path, long recordLength, bool create) {
  OpenFile f;
  f.random = m.random;
  f.recordLength = m.random ? (recordLength > 0 ? recordLength : kDefaultRecordLength) : 1;
  // A random file must exist; a binary one is created unless only read.
  int flags = O_CLOEXEC | (create && !m.random && (m.write || !m.read) ? O_CREAT : 0);
  int access = m.read && !m.write ? O_RDONLY : m.write && !m.read ? O_WRONLY : O_RDWR;
  f.fd = ::open(path.c_str(), flags | access, 0666);
  if (f.fd < 0 && !m.read && !m.write && (errno == EACCES || errno == EROFS)) {
    access = O_RDONLY;  // no access asked for: settle for reading
    f.fd = ::open(path.c_str(), flags | access, 0666);
  }
  if (f.fd < 0) pevra::raiseFor(errno, path);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    closeFds(f);
    B_raise(B_Errors::PathFileAccess);
  }
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.path = path;
  f.canRead = access != O_WRONLY;
  f.canWrite = access != O_RDONLY;

  // An exclusive lock needs a writable descriptor, a shared one a readable.
  int lockOn = f.fd;
  if (m.exclusive ? !f.canWrite : !f.canRead) {
    f.lockFd = ::open(path.c_str(), O_CLOEXEC | (m.exclusive ? O_RDWR : O_RDONLY));
    if (f.lockFd < 0) {
      int err = errno;
      closeFds(f);
      pevra::raiseFor(err, path);
    }
    lockOn = f.lockFd;
  }
  if (!takeLock(lockOn, m.exclusive)) {
    int err = errno;
    closeFds(f);
    B_raise(err == EAGAIN || err == EACCES ? B_Errors::PermissionDenied : B_Errors::PathFileAccess);
  }
  return f;
}

}  // namespace

bool pevra::openHere(dev_t dev, ino_t ino) {
  auto& t = table();
  std::lock_guard lock(t.m);
  for (auto& f : t.files)
    if (f && f->dev == dev && f->ino == ino) return true;
  return false;
}

short B_freefile() {
  auto& t = table();
  std::lock_guard lock(t.m);
  for (int n = 1; n <= kMaxNumber; ++n)
    if (!t.files[static_cast<size_t>(n)]) return static_cast<short>(n);
  B_raise(67);  // too many files
}

void B_open(const B_String& modeText, short number, const B_String& name, long recordLength, bool create) {
  Mode m = parseMode(modeText);
  checkNumber(number);
  std::string path = pevra::hostPathOrRaise(name);
  auto& t = table();
  std::lock_guard lock(t.m);
  auto& slot = t.files[static_cast<size_t>(number)];
  if (slot) B_raise(B_Errors::FileAlreadyOpen);
  if (auto store = pevra::storeFor(path)) {
    slot = openStored(m, store, path, recordLength, create);
    return;
  }

  // A file replaced or deleted by the holder of the lock while this open
  // waited for it would be locked as a ghost: lock the file at the name.
  for (int attempt = 0;; ++attempt) {
    OpenFile f = openAndLock(m, path, recordLength, create);
    struct stat now {};
    if (!m.exclusive || (::stat(path.c_str(), &now) == 0 && now.st_dev == f.dev && now.st_ino == f.ino)) {
      slot = std::move(f);
      return;
    }
    closeFds(f);
    if (attempt == 8) B_raise(B_Errors::PermissionDenied);
  }
}

void B_getk(short number, long position, long bytes, void* buffer) {
  auto& t = table();
  std::lock_guard lock(t.m);
  OpenFile& f = lookup(number);
  if (!f.canRead) B_raise(B_Errors::BadFileMode);
  if (bytes < 0) B_raise(B_Errors::IllegalCall);
  off_t at = startOf(f, position);
  auto n = static_cast<size_t>(bytes);
  if (f.random) {
    // One record at most; what the file does not hold reads as zero bytes.
    size_t want = std::min(n, static_cast<size_t>(f.recordLength));
    size_t got = f.stored ? readStored(*f.stored, buffer, want, at) : readAt(f.fd, buffer, want, at);
    std::memset(static_cast<char*>(buffer) + got, 0, n - got);
    f.pos = at + f.recordLength;
    return;
  }
  if ((f.stored ? readStored(*f.stored, buffer, n, at) : readAt(f.fd, buffer, n, at)) < n)
    B_raise(B_Errors::InputPastEnd);
  f.pos = at + static_cast<off_t>(n);
}

void B_getk(short number, long position, B_String& buffer) {
  std::vector<unsigned char> bytes(buffer.str().size());
  B_getk(number, position, static_cast<long>(bytes.size()), bytes.data());
  for (size_t i = 0; i < bytes.size(); ++i) buffer.str()[i] = bytes[i];
}

void B_putk(short number, long position, long bytes, const void* buffer) {
  auto& t = table();
  std::lock_guard lock(t.m);
  OpenFile& f = lookup(number);
  if (!f.canWrite) B_raise(B_Errors::BadFileMode);
  if (bytes < 0) B_raise(B_Errors::IllegalCall);
  off_t at = startOf(f, position);
  auto n = static_cast<size_t>(bytes);
  if (f.random) n = std::min(n, static_cast<size_t>(f.recordLength));
  if (f.stored) writeStored(*f.stored, buffer, n, at);
  else writeAt(f.fd, buffer, n, at);
  f.pos = at + (f.random ? f.recordLength : static_cast<off_t>(n));
}

long B_lof(short number) {
  auto& t = table();
  std::lock_guard lock(t.m);
  OpenFile& f = lookup(number);
  if (f.stored) return static_cast<long>(f.stored->data.size());
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) B_raise(57);
  return static_cast<long>(st.st_size);
}

void B_flush(short number) {
  auto& t = table();
  std::lock_guard lock(t.m);
  OpenFile& f = lookup(number);
  if (f.stored) return pevra::saveStored(*f.stored);
  if (::fsync(f.fd) != 0) B_raise(errno == ENOSPC || errno == EDQUOT ? B_Errors::DiskFull : 57);
}

void B_killopen(short number) {
  auto& t = table();
  std::lock_guard lock(t.m);
  OpenFile& f = lookup(number);
  if (f.path.empty()) B_raise(B_Errors::BadFileNumber);
  if (f.stored) {
    // The hold stays with the number until its close.
    if (f.stored->gone) B_raise(B_Errors::FileNotFound);
    if (int err = f.stored->store->remove(f.path)) pevra::raiseStored(err, f.path);
    pevra::storedGone(f.path);
    return;
  }
  struct stat st {};
  // Only the file this number holds, not one put at its name since.
  if (::stat(f.path.c_str(), &st) != 0 || st.st_dev != f.dev || st.st_ino != f.ino) B_raise(B_Errors::FileNotFound);
  if (::unlink(f.path.c_str()) != 0) pevra::raiseFor(errno, f.path);
  pevra::syncFolder(f.path);
}

void B_close(short number) {
  checkNumber(number);
  auto& t = table();
  std::lock_guard lock(t.m);
  auto& slot = t.files[static_cast<size_t>(number)];
  if (!slot) return;  // closing a number that is not open is no error
  std::string path = slot->path;
  if (int err = closeOpen(slot)) B_raiseFile(err, path);
}

void B_closeall() {
  auto& t = table();
  std::lock_guard lock(t.m);
  int first = 0;
  std::string path;
  for (auto& slot : t.files)
    if (slot) {
      std::string p = slot->path;
      if (int err = closeOpen(slot); err && !first) first = err, path = p;
    }
  if (first) B_raiseFile(first, path);
}
