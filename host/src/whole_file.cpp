#include "whole_file.h"

#include <Q6Host/installation.h>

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
