/*
 * Runs each action as a child process and keeps what is known of it in a folder of its own, which
 * is how the server's processes share jobs without common memory. start() makes the folder, spawns
 * the child with its output going to files there, and leaves a thread behind that writes the exit
 * status. find() builds its answer from these files alone, and wait() repeats find(). An exit file
 * marks a job as finished; without one, the recorded process id decides.
 */
#include "jobs.h"

#include "auth.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace q6web {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A missing file gives an empty string, which find() takes as unknown or not yet finished. Content
// beyond the limit is cut off.
std::string slurp(const fs::path& file, size_t limit = 8u << 20) {
  std::ifstream in(file, std::ios::binary);
  std::string s;
  if (!in) return s;
  s.resize(limit);
  in.read(s.data(), static_cast<std::streamsize>(limit));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

// Written beside and renamed into place: a reader sees all of it or nothing.
void writeWhole(const fs::path& file, const std::string& text) {
  fs::path tmp = file;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::rename(tmp, file);
}

// The id becomes part of a path, so only hex digits pass and neither a slash nor ".." can occur.
// The ids start() makes have 24 digits.
bool validId(const std::string& id) {
  return !id.empty() && id.size() <= 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Signal 0 only tests whether the process exists; EPERM means it does but belongs to another user.
// The test for pid > 0 matters because kill gives 0 and -1 a wider meaning, and -1 stands here for
// a missing pid.
bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string Jobs::start(const std::string& title, const std::string& user, const std::vector<std::string>& args) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  ::chmod(dir_.c_str(), 0700);
  size_t running = 0;
  auto now = fs::file_time_type::clock::now();
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    if (fs::exists(e.path() / "exit")) {
      // Finished jobs are cleared when a later one starts, 30 minutes after their exit file was
      // written.
      if (now - fs::last_write_time(e.path() / "exit", ec) > std::chrono::minutes(30)) fs::remove_all(e.path(), ec);
      continue;
    }
    // Parsed without exceptions: a folder whose job.json is missing or unreadable is not counted
    // as running.
    json meta = json::parse(slurp(e.path() / "job.json"), nullptr, false);
    if (!meta.is_discarded() && alive(meta.value("pid", -1))) ++running;
  }
  if (running >= kMaxRunning) throw std::runtime_error("too many actions are running: try again in a moment");

  std::string id = randomToken().substr(0, 24);
  fs::path job = dir_ / id;
  fs::create_directory(job);
  json meta{{"title", title}, {"user", user}, {"args", args}};
  // Written before the child exists. Until the pid is added below, find() reports the job as not
  // done.
  writeWhole(job / "job.json", meta.dump());

  std::vector<std::string> argv{program_.string(), "--home", dir_.parent_path().string(), "--no"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers lead into the strings of argv, which must not change until the spawn is over.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // With no input to read, the child cannot hang waiting for an answer.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (job / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, (job / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawn returns the error itself and does not search PATH, so program_ has to be a usable
  // path.
  int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    // A folder without an exit file would not be cleared by later starts.
    fs::remove_all(job, ec);
    throw std::runtime_error("cannot start the action");
  }
  meta["pid"] = pid;
  writeWhole(job / "job.json", meta.dump());
  // The worker that started the child collects its exit status.
  std::thread([pid, job] {
    // Runs after start() may have returned, hence the copies of pid and job. A wait interrupted by
    // a signal is repeated.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The shell's convention: exit 3 gives 3, an end by signal 9 gives 137.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    writeWhole(job / "exit", std::to_string(code));
  }).detach();
  return id;
}

bool Jobs::find(const std::string& id, Job& out) const {
  if (!validId(id)) return false;
  fs::path job = dir_ / id;
  json meta = json::parse(slurp(job / "job.json"), nullptr, false);
  if (meta.is_discarded()) return false;
  // Cleared first, because wait() passes the same Job again and the lines would pile up.
  out = Job{};
  out.id = id;
  out.title = meta.value("title", "");
  out.user = meta.value("user", "");
  out.args = meta.value("args", std::vector<std::string>{});
  std::string exit = slurp(job / "exit");
  if (!exit.empty()) {
    out.done = true;
    out.exitCode = std::stoi(exit);
  } else if (meta.contains("pid") && !alive(meta["pid"].get<pid_t>())) {
    out.done = true;  // its worker went before it could write the status
  }
  out.out = slurp(job / "out");
  std::string err = slurp(job / "err", 1u << 20), line;
  // A progress line that rewrites itself ends in "\r": each state is a line.
  for (char c : err) {
    if (c == '\n' || c == '\r') {
      // Drops the 7 characters of the prefix. Empty lines are left out, so "10%\r20%\r\n" gives
      // just "10%" and "20%".
      if (line.rfind("q6aft: ", 0) == 0) line.erase(0, 7);
      if (!line.empty()) out.lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // The last line may still lack its end while the job runs, and is shown as it stands.
  if (!line.empty()) out.lines.push_back(line);
  return true;
}

bool Jobs::wait(const std::string& id, std::chrono::seconds bound) const {
  auto until = std::chrono::steady_clock::now() + bound;
  Job j;
  // The job is looked up before the time is, so even a bound of 0 sees one that has finished. An
  // unknown id gives false, just as running out of time does.
  while (find(id, j)) {
    if (j.done) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    // The status is a file another worker may write: looked at again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace q6web
