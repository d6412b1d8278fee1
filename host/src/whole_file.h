// Writing a small file whole, with a failure that says why (a full disk
// above all), found at the close where a buffered write would report it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace q6host {

// Throws InstallationError "cannot write FILE: the disk is full" (or the
// system's reason).
void writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

// "WHAT FILE: record-manager status N", with "the disk is full" said when it
// is (status 18, or a create that failed with no room left on the disk).
std::string recordManagerFailure(const std::string& what, const std::filesystem::path& file, int status);

}  // namespace q6host

namespace q6host {

// A whole plain file through the runtime's file layer (from the shop's
// server when it keeps it there): its bytes, or nothing when it is missing.
// Throws InstallationError naming the file when it cannot be read.
std::optional<std::string> readPlainFile(const std::filesystem::path& file);

}  // namespace q6host
