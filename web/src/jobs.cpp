#include "jobs.h"

#include "auth.h"

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace q6web {

struct Jobs::Entry {
  Job job;
  pid_t pid = -1;
  std::thread reader;
  std::condition_variable finished;
};

Jobs::~Jobs() {
  std::map<std::string, std::shared_ptr<Entry>> all;
  {
    std::lock_guard l(m_);
    all.swap(jobs_);
  }
  for (auto& [id, e] : all) {
    if (e->pid > 0) ::kill(e->pid, SIGTERM);
    if (e->reader.joinable()) e->reader.join();
  }
}

std::string Jobs::start(const std::string& title, const std::string& user, std::vector<std::string> args) {
  std::lock_guard l(m_);
  size_t running = 0;
  auto now = std::chrono::system_clock::now();
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    bool old = it->second->job.done && now - it->second->job.started > std::chrono::minutes(30);
    if (old) {
      if (it->second->reader.joinable()) it->second->reader.join();
      it = jobs_.erase(it);
      continue;
    }
    if (!it->second->job.done) ++running;
    ++it;
  }
  if (running >= kMaxRunning) throw std::runtime_error("too many actions are running: try again in a moment");

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot start the action");
  if (pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("cannot start the action");
  }
  std::vector<std::string> argv{program_.string(), "--home", home_.string(), "--no"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("cannot start the action");
  }
  auto e = std::make_shared<Entry>();
  e->pid = pid;
  e->job.id = randomToken().substr(0, 24);
  e->job.title = title;
  e->job.user = user;
  e->job.args = std::move(args);
  e->job.started = now;
  jobs_[e->job.id] = e;
  e->reader = std::thread([this, e, o = out[0], r = err[0]] { collect(e, o, r); });
  return e->job.id;
}

void Jobs::collect(std::shared_ptr<Entry> e, int outFd, int errFd) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string partial;
  char buf[4096];
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (auto& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(f.fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(f.fd);
        f.fd = -1;
        --open;
        continue;
      }
      std::lock_guard l(m_);
      if (f.fd == outFd) {
        if (e->job.out.size() < (8u << 20)) e->job.out.append(buf, static_cast<size_t>(n));
        continue;
      }
      partial.append(buf, static_cast<size_t>(n));
      size_t nl;
      // A progress line that rewrites itself ends in "\r": the last one counts.
      while ((nl = partial.find_first_of("\n\r")) != std::string::npos) {
        std::string line = partial.substr(0, nl);
        partial.erase(0, nl + 1);
        if (line.rfind("q6aft: ", 0) == 0) line.erase(0, 7);
        if (!line.empty() && e->job.lines.size() < 10000) e->job.lines.push_back(line);
      }
    }
  }
  int status = 0;
  while (::waitpid(e->pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard l(m_);
  if (!partial.empty()) e->job.lines.push_back(partial);
  e->job.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  e->job.done = true;
  e->pid = -1;
  e->finished.notify_all();
}

bool Jobs::find(const std::string& id, Job& out) {
  std::lock_guard l(m_);
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return false;
  out = it->second->job;
  return true;
}

bool Jobs::wait(const std::string& id, std::chrono::seconds bound) {
  std::unique_lock l(m_);
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return false;
  auto e = it->second;
  return e->finished.wait_for(l, bound, [&] { return e->job.done; });
}

}  // namespace q6web
