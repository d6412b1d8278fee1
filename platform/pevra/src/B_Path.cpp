// Windows-style names at the file-system boundary, and the whole-file
// operations that need no open file.
#include "FileSystem.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>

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
  if (durableBarrier) durableBarrier();
}

}  // namespace pevra

void B_setDurableBarrier(B_DurableBarrier barrier) { pevra::durableBarrier = barrier; }

void B_kill(const B_String& name) {
  std::string p = pevra::hostPathOrRaise(name);
  pevra::checkClosedFile(p);
  pevra::beforeReplace();
  if (::unlink(p.c_str()) != 0) pevra::raiseFor(errno, p);
}

void B_name(const B_String& from, const B_String& to) {
  std::string a = pevra::hostPathOrRaise(from);
  std::string b = pevra::hostPathOrRaise(to);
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

void B_replace(const B_String& from, const B_String& to) {
  std::string a = pevra::hostPathOrRaise(from);
  std::string b = pevra::hostPathOrRaise(to);
  pevra::checkClosedFile(a);
  struct stat target {};
  if (::lstat(b.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) B_raise(B_Errors::PathFileAccess);
    // Our own open (a run holding the file it replaces) is no obstacle.
    if (!pevra::openHere(target.st_dev, target.st_ino) && pevra::heldOpen(b)) B_raise(B_Errors::PermissionDenied);
  }
  pevra::beforeReplace();
  if (::rename(a.c_str(), b.c_str()) != 0) pevra::raiseFor(errno, b);
  pevra::syncFolder(b);
}


namespace {
B_FileLookup fileLookup = nullptr;
}

void B_setFileLookup(B_FileLookup lookup) { fileLookup = lookup; }

B_String B_dpath(const B_String& name, bool) {
  std::string p = B_HostPath(name);
  if (p.empty()) return {};
  struct stat st {};
  bool found = ::stat(p.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : fileLookup && fileLookup(p);
  if (!found) return {};
  return B_String::fromUtf8(std::filesystem::path(p).filename().string());
}
