// Writing actions run as q6aft's own commands in a child process of this
// binary (with --no: a question the module asks, such as whether to try a
// locked entry again, is answered no and reported). So the web stores only
// what the command line accepts, every action has position blocks and locks
// of its own, and a long run (the booking run) reports progress while the
// page polls its job.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace q6web {

struct Job {
  std::string id, title, user;
  std::vector<std::string> args;  // after "q6aft --home HOME --no"
  bool done = false;
  int exitCode = -1;
  std::string out;                 // standard output (JSON with --json)
  std::vector<std::string> lines;  // standard error, line by line: messages and progress
  std::chrono::system_clock::time_point started;
};

class Jobs {
 public:
  Jobs(std::filesystem::path program, std::filesystem::path home) : program_(std::move(program)), home_(std::move(home)) {}
  ~Jobs();
  // Starts a job; throws std::runtime_error when too many run or it cannot start.
  std::string start(const std::string& title, const std::string& user, std::vector<std::string> args);
  // A copy of the job's state now; false when unknown (or long finished).
  bool find(const std::string& id, Job& out);
  // Waits until the job has finished (bounded); for tests and API callers
  // that ask for the result at once.
  bool wait(const std::string& id, std::chrono::seconds bound);

  static constexpr size_t kMaxRunning = 4;

 private:
  struct Entry;
  void collect(std::shared_ptr<Entry> e, int outFd, int errFd);
  std::filesystem::path program_, home_;
  std::mutex m_;
  std::map<std::string, std::shared_ptr<Entry>> jobs_;
};

}  // namespace q6web
