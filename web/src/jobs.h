// Writing actions run as q6aft's own commands in a child process of this
// binary (with --no: a question the module asks, such as whether to try a
// locked entry again, is answered no and reported). So the web stores only
// what the command line accepts, every action has position blocks and locks
// of its own, and a long run (the booking run) reports progress while the
// page polls its job. A job lives in <home>/web-jobs/<id>/ (what it is, its
// output, its exit status), so that every worker of the server can show it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace q6web {

struct Job {
  std::string id, title, user;
  std::vector<std::string> args;  // after "q6aft --home HOME --no"
  bool done = false;
  int exitCode = -1;               // -1: ended without leaving its status
  std::string out;                 // standard output (JSON with --json)
  std::vector<std::string> lines;  // standard error, line by line: messages and progress
};

class Jobs {
 public:
  Jobs(std::filesystem::path program, std::filesystem::path home)
      : program_(std::move(program)), dir_(home / "web-jobs") {}
  // Starts a job; throws std::runtime_error when too many run or it cannot start.
  std::string start(const std::string& title, const std::string& user, const std::vector<std::string>& args);
  // The job's state now; false when unknown (or long finished).
  bool find(const std::string& id, Job& out) const;
  // Waits until the job has finished, at most `bound`.
  bool wait(const std::string& id, std::chrono::seconds bound) const;

  static constexpr size_t kMaxRunning = 4;

 private:
  std::filesystem::path program_, dir_;
};

}  // namespace q6web
