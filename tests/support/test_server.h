// The throwaway database server of the test run (started by the ctest
// fixture recman_server): each call makes a fresh database on it and
// returns a connection string to that database.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace recman_test {

// Where a test's files live: the embedded files, or the test run's server.
enum class Storage { Files, Server };
inline std::string storageName(const ::testing::TestParamInfo<Storage>& i) {
  return i.param == Storage::Files ? "Files" : "Server";
}

}  // namespace recman_test

namespace q6test {

// Empty when this run has no server (the test then says so and skips).
std::optional<std::string> freshServerDatabase();

}  // namespace q6test
