#include "whole_file.h"

#include <Q6Host/installation.h>

#include <cerrno>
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

}  // namespace q6host
