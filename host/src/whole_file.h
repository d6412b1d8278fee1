// Writing a small file whole, with a failure that says why (a full disk
// above all), found at the close where a buffered write would report it.
#pragma once

#include <filesystem>
#include <string_view>

namespace q6host {

// Throws InstallationError "cannot write FILE: the disk is full" (or the
// system's reason).
void writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace q6host
