// Who holds a lock, in words other workstations are shown: the identity a
// process publishes with its locks, and the text of a holder found.
#pragma once

#include <recman/engine.h>

#include <cstdint>
#include <string>

namespace recman::detail {

// The user a process runs for: Options::user, else its login name.
std::string processUser(const Options& o);
// "workstation ws2 (user MEIER)" / "process 4711 (user MEIER)".
std::string workstationHolder(const std::string& workstation, const std::string& user);
std::string processHolder(long pid, const std::string& user);
// " since 10:42:07" in local time; empty for a time not known (0).
std::string sinceText(int64_t epochSeconds);

}  // namespace recman::detail
