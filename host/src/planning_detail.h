// What callkapa and the planning queues share.
#pragma once

#include <filesystem>
#include <string>

namespace q6host::detail {

// UTC now: "20260302T091500.123456789Z" for names, else
// "2026-03-02T09:15:00.123456789Z".
std::string utcStamp(bool forName);
// Writes all of `s` to `fd`; false on an error.
bool writeAll(int fd, const std::string& s);
// Appends one line to the planning log.
void appendLog(const std::filesystem::path& log, const std::string& line);

}  // namespace q6host::detail
