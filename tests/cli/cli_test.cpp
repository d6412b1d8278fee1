// q6aft driven as a user drives it: the real binary in a fresh folder.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string toolPath() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/tools/q6aft/q6aft";
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "q6cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs q6aft in the temp folder with no Q6AFT_HOME of the caller.
  ToolResult q6(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), toolPath());
    env.push_back("Q6AFT_HOME=");
    return runTool(args, dir_.string(), env);
  }
  // Every file below the folder with its size and time, to see that nothing changed.
  std::set<std::string> snapshot() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      std::ostringstream s;
      s << e.path().string();
      if (e.is_regular_file()) s << " " << e.file_size() << " " << e.last_write_time().time_since_epoch().count();
      out.insert(s.str());
    }
    return out;
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  fs::path dir_;
};

size_t lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST_F(Cli, EveryCommandHasHelpWithAnExample) {
  auto top = q6({"--help"});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  for (std::string cmd : {"init", "format", "round"}) {
    auto r = q6({cmd, "--help"});
    EXPECT_EQ(r.exitCode, 0) << cmd;
    EXPECT_NE(r.out.find("Example:"), std::string::npos) << cmd << ":\n" << r.out;
    EXPECT_NE(top.out.find(cmd), std::string::npos) << cmd;
  }
}

TEST_F(Cli, UnknownCommandIsOneLineAndExitTwo) {
  auto r = q6({"frobnicate"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(lines(r.err), 1u) << r.err;
}

}  // namespace
