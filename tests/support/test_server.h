// The throwaway database server of the test run (started by the ctest
// fixture recman_server): each call makes a fresh schema on it and returns
// a connection string that works in that schema only.
#pragma once

#include <optional>
#include <string>

namespace q6test {

// Empty when this run has no server (the test then says so and skips).
std::optional<std::string> freshServerSchema();

}  // namespace q6test
