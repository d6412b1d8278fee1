// callkapa: requests to the capacity planning, queued in the installation's
// planning queue and handed to the planning program that host.json names
// (a folder installation), or to the shop's planner (on a server).
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/capacity.h>
#include <Q6Host/capacity_planning.h>

#include "host_state.h"
#include "planning_detail.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace q6host {
namespace {

// Outcome of the latest callkapa, kept for lastPlanningCall(). Empty before the first call and
// after one made without an active installation.
std::optional<PlanningCall>& last() {
  static std::optional<PlanningCall> call;
  return call;
}

template <int N>
std::string trimmed(const FixedText<N>& field) {
  std::u16string s = field.str().str();
  // Blanks and NUL characters are both padding and go from both ends; those inside the text stay.
  // In a field of padding only, a reaches e and the result is empty.
  auto skip = [](char16_t c) { return c == u' ' || c == u'\0'; };
  size_t a = 0, e = s.size();
  while (a < e && skip(s[a])) ++a;
  while (e > a && skip(s[e - 1])) --e;
  return B_String(s.substr(a, e - a)).utf8();
}

// Waits for the child until the deadline; true when it ended (status set).
bool waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  // A process descriptor becomes readable when the child ends, so poll() below wakes at once
  // instead of at the next look. A negative value selects the short sleeps.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    // Looked at before the deadline, so a child that has already ended is not taken for a timeout.
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (pidfd >= 0) ::close(pidfd);
      return false;
    }
    if (pidfd >= 0) {
      // The remaining time was cut to whole milliseconds, hence the one added. One wait lasts at
      // most a minute, and the loop goes round for longer limits: 90 seconds take two waits.
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000 * 60)));
    } else {
      // Kernels without process descriptors: look again shortly.
      timespec pause{0, 10'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return true;
}

// Runs the program with the request path as its only argument and blocks until it ends or the
// limit passes. Input comes from /dev/null; output and errors are appended to the log.
PlanningCall runProgram(const fs::path& program, const fs::path& request, const fs::path& home, const fs::path& log,
                        double timeoutSeconds) {
  PlanningCall call;
  call.request = request;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The child carries these actions out in order: descriptor 1 must be the log before it is copied
  // to 2, and the log is opened before the change of directory.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
  // A group of its own, so a timeout ends whatever the program started;
  // default signal handling and an empty mask whatever the host had.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // The group, mask and default signals set above take effect only through these flags.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "Q6AFT_HOME=", 11) != 0) env.emplace_back(*e);
  // Any inherited Q6AFT_HOME was left out of the copy, so the program finds just this one value.
  env.push_back("Q6AFT_HOME=" + home.string());
  std::vector<char*> envp;
  // The pointers refer to the strings in env, which must therefore not grow or change from here
  // until the spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string programText = program.string(), argument = request.string();
  char* argv[] = {programText.data(), argument.data(), nullptr};

  pid_t pid = 0;
  int err = posix_spawn(&pid, programText.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself rather than setting errno.
  if (err != 0) {
    call.program = PlanningCall::Program::NotStarted;
    call.detail = std::strerror(err);
    return call;
  }
  // Going through a double keeps fractions of a second: a limit of 2.5 waits 2500 ms.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  int status = 0;
  if (!waitUntil(pid, deadline, status)) {
    ::kill(-pid, SIGKILL);
    // Collects the killed child so that it does not remain as a zombie; the wait is repeated when
    // a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    call.program = PlanningCall::Program::TimedOut;
    return call;
  }
  // Follows the shell's convention: an exit code is kept as it is, and death by signal 9 gives
  // 137. Only 0 counts as finished.
  call.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  call.program = call.exitStatus == 0 ? PlanningCall::Program::Finished : PlanningCall::Program::Failed;
  return call;
}

std::string outcomeText(const PlanningCall& c, double timeoutSeconds) {
  switch (c.program) {
    case PlanningCall::Program::None: return "queued, no planning program";
    case PlanningCall::Program::Finished: return "planning program finished";
    case PlanningCall::Program::Failed: return "planning program failed with status " + std::to_string(c.exitStatus);
    case PlanningCall::Program::TimedOut:
      // The JSON text of the number is short, "2.5" where std::to_string would give "2.500000".
      return "planning program killed after " + nlohmann::json(timeoutSeconds).dump() + " s";
    case PlanningCall::Program::NotStarted: return "planning program not started: " + c.detail;
    case PlanningCall::Program::Shop: return "queued in the shop: " + c.detail;
  }
  return {};
}

}  // namespace

std::string detail::utcStamp(bool forName) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Taken from the same instant as the seconds. The nine padded digits keep the width fixed, so
  // stamps of one form sort as text in order of time.
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1000000000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, forName ? "%Y%m%dT%H%M%S" : "%Y-%m-%dT%H:%M:%S", &tm);
  char frac[16];
  std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(ns));
  return std::string(buf) + frac + "Z";
}

bool detail::writeAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    // write() may take only part: if 60 of 100 bytes went out, the next round sends the 40 from
    // offset 60. A result of 0 ends the loop as a failure, so it cannot spin.
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void detail::appendLog(const fs::path& log, const std::string& line) {
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // Logging is best effort: a log that cannot be opened drops the line and does not change the
  // outcome of the planning call.
  if (fd < 0) return;
  // The line and its newline go out in one buffer in append mode, so that other writers to the log
  // are less likely to split them.
  writeAll(fd, line + "\n");
  ::close(fd);
}

fs::path planningQueue(const Installation& i) { return i.home / "kapa" / "queue"; }
fs::path planningAnswered(const Installation& i) { return i.home / "kapa" / "answered"; }
fs::path planningRejected(const Installation& i) { return i.home / "kapa" / "rejected"; }
fs::path planningLog(const Installation& i) { return i.home / "kapa" / "planning.log"; }

namespace {

// The ordered JSON type keeps the fields in the order they are added here; the plain one would
// sort them by name.
nlohmann::ordered_json requestObject(const uebcallkapaaufruf& r) {
  nlohmann::ordered_json j;
  j["aufrufart"] = trimmed(r.aufrufart);
  j["kapaauftragsnr"] = trimmed(r.kapaauftragsnr);
  j["zahl"] = r.zahl.get();
  j["fueller1"] = trimmed(r.fueller1);
  j["fueller2"] = trimmed(r.fueller2);
  j["fueller3"] = trimmed(r.fueller3);
  j["fueller4"] = trimmed(r.fueller4);
  j["fueller5"] = trimmed(r.fueller5);
  j["fueller6"] = trimmed(r.fueller6);
  j["belegdatei"] = trimmed(r.belegdatei);
  j["fueller7"] = trimmed(r.fueller7);
  j["fueller8"] = trimmed(r.fueller8);
  return j;
}

std::string oneLine(const nlohmann::ordered_json& j) {
  // Indent -1 keeps everything on one line. Invalid UTF-8 in a field is replaced, whereas the
  // default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string planningRequestJson(const uebcallkapaaufruf& r) { return oneLine(requestObject(r)); }

const std::optional<PlanningCall>& lastPlanningCall() { return last(); }

PlanningCall runPlanningProgram(const Installation& inst, const fs::path& requestFile) {
  const fs::path log = planningLog(inst);
  std::error_code ec;
  // The child opens its log in this folder, and without it the program could not be started. An
  // error here is not thrown; it shows up as NotStarted.
  fs::create_directories(log.parent_path(), ec);
  PlanningCall call = runProgram(inst.planningProgram, requestFile, inst.home, log, inst.planningTimeoutSeconds);
  detail::appendLog(log, detail::utcStamp(false) + " " + requestFile.filename().string() + ": " +
                             outcomeText(call, inst.planningTimeoutSeconds));
  return call;
}

namespace {

// A shop's request is answered by its planner elsewhere: while one serves,
// wait (bounded by the planning time limit) so that the booking run right
// after the transfer can book the answer.
void awaitShopPlanner(PlanningQueue& queue, PlanningCall& call, double timeoutSeconds) {
  // Set before the first return, so that callkapa does not start a local program for a shop's
  // request, whether or not a planner serves it.
  call.program = PlanningCall::Program::Shop;
  if (!queue.plannerServing()) {
    call.detail = "no planner serves the shop now";
    return;
  }
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                           std::chrono::duration<double>(timeoutSeconds));
  auto pause = std::chrono::milliseconds(5);
  const std::string name = call.request.string();
  for (;;) {
    // The state is read before the deadline is checked, so an answer that arrives during the last
    // sleep still counts.
    auto state = queue.state(name);
    if (state == PlanningQueue::State::Answered) {
      call.detail = "answered";
      return;
    }
    if (state == PlanningQueue::State::Rejected) {
      call.detail = "rejected";
      return;
    }
    if (clock::now() >= deadline) {
      call.detail = "not answered within " + nlohmann::json(timeoutSeconds).dump() + " s";
      return;
    }
    // The sleeps grow from 5 ms through 10, 20, 40, 80 and 160 to 200 ms, and the last one is cut
    // to the time left.
    std::this_thread::sleep_for(std::min<clock::duration>(pause, deadline - clock::now()));
    pause = std::min(pause * 2, std::chrono::milliseconds(200));
  }
}

}  // namespace

}  // namespace q6host

// True means that the request was queued, not that it was planned: a program that failed or a
// request the shop rejected also gives true. lastPlanningCall() holds the details.
bool callkapa(B_Array<uebcallkapaaufruf, B_ArrayChecked>& request) {
  using namespace q6host;
  // Cleared first, so that the early return below does not leave the outcome of an older call
  // behind.
  last().reset();
  const Installation* inst = detail::installation();
  if (!inst) return false;
  nlohmann::ordered_json line = requestObject(request.gA(1, 1));
  // Where the host finds the document, and when the request was made.
  line["pfad"] = B_HostPath(B_String::fromUtf8(line["belegdatei"].get<std::string>()));
  line["zeit"] = detail::utcStamp(false);
  PlanningCall call;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&request.gA(1, 1));
  call.image.assign(bytes, bytes + sizeof(uebcallkapaaufruf));
  try {
    auto queue = PlanningQueue::open(*inst);
    call.request = queue->enqueue(oneLine(line));
    if (!call.request.empty() && queue->shop()) awaitShopPlanner(*queue, call, inst->planningTimeoutSeconds);
  } catch (const std::runtime_error& e) {
    call.request.clear();
    call.detail = e.what();
  }
  // An empty request path marks a request that was not queued; the outcome is still stored, with
  // the reason if an exception gave one.
  if (call.request.empty()) {
    last() = call;
    return false;
  }
  // None is left only when no shop took the request, so the local program runs just for a folder
  // installation that names one.
  if (call.program == PlanningCall::Program::None && !inst->planningProgram.empty()) {
    PlanningCall run = runPlanningProgram(*inst, call.request);
    // runPlanningProgram() returns a new record without the image, which has to be carried over
    // before call is replaced.
    run.image = std::move(call.image);
    call = std::move(run);
  }
  last() = call;
  return true;
}
