// Runs a program as a child process and collects what it printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ToolResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs `argv[0]` with `argv` in folder `cwd`; `env` entries ("NAME=value")
// are added to (or replace those of) the environment, "NAME=" removes one.
// `onCue`, when given, runs once as soon as standard error holds `cue`, while
// the program goes on running: a test acts at a point the program shows.
ToolResult runTool(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::vector<std::string>& env = {}, const std::string& input = "",
                   const std::string& cue = "", const std::function<void()>& onCue = {});
