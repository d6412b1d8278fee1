#include "whole_file.h"

#include <Q6Host/installation.h>

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace q6host {

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int error = errno;
  if (f && std::fclose(f) != 0 && ok) ok = false, error = errno;
  if (ok) return;
  std::string why = error == ENOSPC || error == EDQUOT ? "the disk is full" : error ? std::strerror(error) : "write failed";
  throw InstallationError("cannot write " + file.string() + ": " + why);
}

std::string recordManagerFailure(const std::string& what, const std::filesystem::path& file, int status) {
  bool full = status == 18;
  if (status == 25) {
    // A new database needs a few pages at once: a create that failed with
    // less room than that left failed for the room.
    struct statvfs v {};
    full = statvfs(file.parent_path().c_str(), &v) == 0 && uint64_t(v.f_bavail) * v.f_frsize < 256 * 1024;
  }
  std::string text = what + " " + file.string() + ": ";
  if (full) return text + "the disk is full (record-manager status " + std::to_string(status) + ")";
  return text + "record-manager status " + std::to_string(status);
}

}  // namespace q6host

namespace q6host {
namespace {

// After a failed transfer the number may or may not be open.
void closeQuietly(short nr) {
  try {
    B_close(nr);
  } catch (const B_RuntimeError&) {
  }
}

B_String runtimeName(const std::filesystem::path& file) { return B_String::fromUtf8(file.string()); }

[[noreturn]] void plainFileFailed(const std::string& what, const std::filesystem::path& file, const B_RuntimeError& e) {
  std::string why = e.number() == B_Errors::DiskFull ? "the disk is full" : B_ErrorText(e.number());
  throw InstallationError("cannot " + what + " " + file.string() + ": " + why);
}

}  // namespace

std::optional<std::string> readPlainFile(const std::filesystem::path& file) {
  if (B_dpath(runtimeName(file)).len() == 0) return std::nullopt;
  short nr = B_freefile();
  try {
    B_open(B_String(u"BINARY |ACCESS |READ"), nr, runtimeName(file), -1, false);
    std::string bytes(static_cast<size_t>(B_lof(nr)), '\0');
    if (!bytes.empty()) B_getk(nr, 1, static_cast<long>(bytes.size()), bytes.data());
    B_close(nr);
    return bytes;
  } catch (const B_RuntimeError& e) {
    closeQuietly(nr);
    if (e.number() == B_Errors::FileNotFound) return std::nullopt;
    plainFileFailed("read", file, e);
  }
}

void replacePlainFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path fresh = file;
  fresh += ".new";
  short nr = B_freefile();
  try {
    if (B_dpath(runtimeName(fresh)).len() != 0) B_kill(runtimeName(fresh));  // left by a run that died
    B_open(B_String(u"BINARY |ACCESS |WRITE |LOCK |READ |WRITE"), nr, runtimeName(fresh), -1, true);
    if (!bytes.empty()) B_putk(nr, 1, static_cast<long>(bytes.size()), bytes.data());
    B_flush(nr);
    B_close(nr);
    B_replace(runtimeName(fresh), runtimeName(file));
  } catch (const B_RuntimeError& e) {
    closeQuietly(nr);
    plainFileFailed("write", file, e);
  }
}

}  // namespace q6host
