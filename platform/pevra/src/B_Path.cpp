// Windows-style names at the file-system boundary, and the whole-file
// operations that need no open file.
#include "FileSystem.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Pevra/B_FileStore.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

std::string B_HostPath(std::u16string_view name) {
  if (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  std::u16string u(name);
  for (char16_t& c : u)
    if (c == u'\\') c = u'/';
  return B_String(std::move(u)).utf8();
}

std::string B_HostPath(const B_String& name) { return B_HostPath(std::u16string_view(name.str())); }

namespace pevra {

std::string hostPathOrRaise(const B_String& name) {
  std::string p = B_HostPath(name);
  if (p.empty()) B_raise(B_Errors::BadFileNumber);
  return p;
}

bool parentMissing(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return false;
  struct stat st {};
  return ::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

int errorFor(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      return parentMissing(path) ? B_Errors::PathNotFound : B_Errors::FileNotFound;
    case ENOTDIR:
      return B_Errors::PathNotFound;
    case ENOSPC:
    case EDQUOT:
      return B_Errors::DiskFull;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
      return B_Errors::PermissionDenied;
    case ENAMETOOLONG:
      return B_Errors::BadFileName;
    case EMFILE:
    case ENFILE:
      return 67;
    case EIO:
      return 57;
    default:  // EACCES, EPERM, EROFS, EISDIR and the rest
      return B_Errors::PathFileAccess;
  }
}

[[noreturn]] void raiseFor(int err, const std::string& path) { B_raiseFile(errorFor(err, path), path); }

// Another open of the file (ours or another process's) holds a share lock,
// as Windows refuses to delete or rename a file that is open.
bool heldOpen(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

void syncFolder(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseFor(errno, path);
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL) raiseFor(err, path);  // EINVAL: a folder that cannot be synced
}

// A file that may be deleted or renamed: there, no folder, open nowhere.
void checkClosedFile(const std::string& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) raiseFor(errno, p);
  if (S_ISDIR(st.st_mode)) B_raise(B_Errors::PathFileAccess);
  if (openHere(st.st_dev, st.st_ino)) B_raise(B_Errors::FileAlreadyOpen);
  if (heldOpen(p)) B_raise(B_Errors::PermissionDenied);
}

namespace {
B_DurableBarrier durableBarrier = nullptr;
}

void beforeReplace() {
  if (durableBarrier && !durableBarrier()) B_raise(B_Errors::DeviceIO);
}

}  // namespace pevra

namespace pevra {

// Both names in the host's store, or neither: a file is not moved between
// the store and the file system.
std::shared_ptr<B_FileStore> storeOfBoth(const std::string& a, const std::string& b) {
  auto sa = storeFor(a), sb = storeFor(b);
  if (!sa != !sb) B_raiseFile(B_Errors::PathFileAccess, sa ? b : a);
  return sa;
}

void checkClosedStored(const std::string& p) {
  if (storedOpenHere(p)) B_raiseFile(B_Errors::FileAlreadyOpen, p);
}

}  // namespace pevra

void B_setDurableBarrier(B_DurableBarrier barrier) { pevra::durableBarrier = barrier; }

void B_kill(const B_String& name) {
  std::string p = pevra::hostPathOrRaise(name);
  if (auto store = pevra::storeFor(p)) {
    pevra::checkClosedStored(p);
    if (int err = store->remove(p)) pevra::raiseStored(err, p);
    return;
  }
  pevra::checkClosedFile(p);
  pevra::beforeReplace();
  if (::unlink(p.c_str()) != 0) pevra::raiseFor(errno, p);
}

void B_name(const B_String& from, const B_String& to) {
  std::string a = pevra::hostPathOrRaise(from);
  std::string b = pevra::hostPathOrRaise(to);
  if (auto store = pevra::storeOfBoth(a, b)) {
    pevra::checkClosedStored(a);
    if (int err = store->rename(a, b, false)) pevra::raiseStored(err, err == B_Errors::FileAlreadyExists ? b : a);
    return;
  }
  pevra::checkClosedFile(a);
  pevra::beforeReplace();
  // Never replace an existing target, also not in a race with another process.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {  // file system without no-replace renames
    struct stat target {};
    if (::lstat(b.c_str(), &target) == 0) B_raise(B_Errors::FileAlreadyExists);
    if (::rename(a.c_str(), b.c_str()) == 0) return;
    err = errno;
  }
  if (err == EEXIST) B_raise(B_Errors::FileAlreadyExists);
  if (err == EXDEV) {  // another device: copy, then remove the source
    std::error_code ec;
    if (!std::filesystem::copy_file(a, b, std::filesystem::copy_options::none, ec)) {
      if (ec == std::errc::file_exists) B_raise(B_Errors::FileAlreadyExists);
      pevra::raiseFor(ec.value(), b);
    }
    if (::unlink(a.c_str()) != 0) pevra::raiseFor(errno, a);
    return;
  }
  pevra::raiseFor(err, b);
}

namespace pevra {

void replacePath(const std::string& a, const std::string& b) {
  if (auto store = storeOfBoth(a, b)) {
    checkClosedStored(a);
    if (int err = store->rename(a, b, true)) raiseStored(err, err == B_Errors::FileNotFound ? a : b);
    // An open of `to` here keeps what it read, as an open file description
    // keeps the replaced file.
    storedGone(b);
    return;
  }
  checkClosedFile(a);
  struct stat target {};
  if (::lstat(b.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) B_raise(B_Errors::PathFileAccess);
    // Our own open (a run holding the file it replaces) is no obstacle.
    if (!openHere(target.st_dev, target.st_ino) && heldOpen(b)) B_raise(B_Errors::PermissionDenied);
  }
  beforeReplace();
  if (::rename(a.c_str(), b.c_str()) != 0) raiseFor(errno, b);
  syncFolder(b);
}

}  // namespace pevra

void B_replace(const B_String& from, const B_String& to) {
  pevra::replacePath(pevra::hostPathOrRaise(from), pevra::hostPathOrRaise(to));
}


namespace {
B_FileLookup fileLookup = nullptr;
}

void B_setFileLookup(B_FileLookup lookup) { fileLookup = lookup; }

B_String B_dpath(const B_String& name, bool) {
  std::string p = B_HostPath(name);
  if (p.empty()) return {};
  bool found = false;
  if (auto store = pevra::storeFor(p)) {
    if (int err = store->exists(p, found)) pevra::raiseStored(err, p);
  } else {
    struct stat st {};
    found = ::stat(p.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : fileLookup && fileLookup(p);
  }
  if (!found) return {};
  return B_String::fromUtf8(std::filesystem::path(p).filename().string());
}

bool B_loadFile(const std::string& hostPath, std::string& bytes) {
  B_String name = B_String::fromUtf8(hostPath);
  short nr = B_freefile();
  try {
    B_open(B_String(u"BINARY |ACCESS |READ"), nr, name, -1, false);
  } catch (const B_RuntimeError& e) {
    if (e.number() == B_Errors::FileNotFound || e.number() == B_Errors::PathNotFound) return false;
    throw;
  }
  try {
    bytes.assign(static_cast<size_t>(B_lof(nr)), '\0');
    if (!bytes.empty()) B_getk(nr, 1, static_cast<long>(bytes.size()), bytes.data());
  } catch (...) {
    B_close(nr);
    throw;
  }
  B_close(nr);
  return true;
}

void B_saveFile(const std::string& hostPath, std::string_view bytes) {
  const std::string& p = hostPath;
  if (p.empty()) B_raise(B_Errors::BadFileNumber);
  if (auto store = pevra::storeFor(p)) {
    std::unique_ptr<B_FileStore::Hold> hold;
    if (int err = store->hold(p, true, hold)) pevra::raiseStored(err, p);
    if (int err = store->write(p, std::vector<unsigned char>(bytes.begin(), bytes.end()))) pevra::raiseStored(err, p);
    pevra::storedGone(p);
    return;
  }
  // A temporary file beside it, made durable, then renamed into place.
  std::string temp = p + ".~" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) pevra::raiseFor(errno, p);
  struct stat before {};
  if (::stat(p.c_str(), &before) == 0) ::fchmod(fd, before.st_mode & 07777);  // the file keeps its rights
  size_t done = 0;
  int err = 0;
  while (done < bytes.size() && !err) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) err = w == 0 ? ENOSPC : errno;
    else done += static_cast<size_t>(w);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  ::close(fd);
  if (err) {
    ::unlink(temp.c_str());
    pevra::raiseFor(err, p);
  }
  try {
    pevra::replacePath(temp, p);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}
