#include "whole_file.h"

#include <Q6Host/installation.h>

#include <Pevra/B_Error.h>
#include <Pevra/B_FileStore.h>

#include <sys/statvfs.h>

#include <cstdint>

namespace q6host {

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  // Through the runtime's file layer: a file the shop shares goes to its
  // server, and a crash leaves the old or the new content either way.
  try {
    B_saveFile(file.string(), bytes);
  } catch (const B_RuntimeError& e) {
    std::string why = e.number() == B_Errors::DiskFull ? "the disk is full" : B_ErrorText(e.number());
    throw InstallationError("cannot write " + file.string() + ": " + why);
  }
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
