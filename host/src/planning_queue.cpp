// The planning queues: a folder installation's request files, and a shop's
// requests on the server. A planner claims a request before it answers it,
// so two planners at once never answer one request twice; a claim ends with
// the process that holds it.
#include <Q6Host/capacity_planning.h>
#include <Q6Host/installation.h>

#include "host_state.h"
#include "planning_detail.h"

#include <recman/shared.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace q6host {
namespace {

// One count for both kinds of queue, so names made by one process differ even under the same time
// stamp.
std::atomic<unsigned>& counter() {
  static std::atomic<unsigned> n{0};
  return n;
}

// ---- the folder: kapa/queue, answered/, rejected/ --------------------------

struct FileClaim final : PlanningClaim {
  int fd = -1;
  fs::path path;
  ~FileClaim() override {
    if (fd >= 0) ::close(fd);  // ends the flock
  }
};

class FolderQueue final : public PlanningQueue {
 public:
  explicit FolderQueue(const Installation& inst)
      : queue_(planningQueue(inst)), answered_(planningAnswered(inst)), rejected_(planningRejected(inst)) {}

  bool shop() const override { return false; }
  std::string where() const override { return queue_.string(); }

  // Written under a name the readers skip, then renamed into place, so a
  // reader sees a request whole or not at all.
  std::string enqueue(const std::string& line) override {
    std::error_code ec;
    fs::create_directories(queue_, ec);
    if (ec) return {};
    // The time stamp comes first and has a fixed width, so sorting the names in waiting() gives
    // the order of asking; process id and count keep equal stamps apart.
    const std::string name = detail::utcStamp(true) + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter()) + ".json";
    const fs::path temp = queue_ / ("." + name + ".tmp"), final = queue_ / name;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return {};
    // Flushed before the rename, so the final name does not appear for text that is not yet on the
    // disk.
    bool ok = detail::writeAll(fd, line + "\n") && ::fsync(fd) == 0;
    // The close is tested first so that it runs even when the write failed.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), final.c_str()) == 0;
    if (!ok) {
      ::unlink(temp.c_str());
      return {};
    }
    // The rename is an entry in the folder, so it needs a flush of its own; a failure here is not
    // reported, as the request is already in place.
    syncFolder(queue_);
    return final.string();
  }

  std::vector<std::string> waiting() override {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(queue_, ec))
      if (e.is_regular_file() && e.path().extension() == ".json" && e.path().filename().string()[0] != '.')
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // An exclusive flock on the file; it must still be the queue's file once
  // held, since another planner may have moved it on meanwhile.
  std::unique_ptr<PlanningClaim> claim(const std::string& name) override {
    // From here on each early return drops the claim, whose destructor closes the file and with it
    // ends the lock. Null means that the request is gone, cannot be opened or is in another
    // planner's hands.
    auto c = std::make_unique<FileClaim>();
    c->path = queue_ / name;
    c->name = name;
    c->fd = ::open(c->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (c->fd < 0) return nullptr;
    if (::flock(c->fd, LOCK_EX | LOCK_NB) != 0) return nullptr;
    // Planner A may open the file, then B move it to answered/ and let go: A now gets the lock,
    // but the queue path no longer leads to the file it holds. Comparing inode and device shows
    // this.
    struct stat held {}, now {};
    if (::fstat(c->fd, &held) != 0 || ::stat(c->path.c_str(), &now) != 0 || held.st_ino != now.st_ino ||
        held.st_dev != now.st_dev)
      return nullptr;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(c->fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      c->line.append(buf, static_cast<size_t>(n));
    }
    if (auto nl = c->line.find('\n'); nl != std::string::npos) c->line.resize(nl);
    return c;
  }

  // Takes only claims made by this kind of queue. The claim lives to the end of the call, so the
  // file is moved while still locked; if moving fails, the lock goes but the request stays in the
  // queue.
  void settle(std::unique_ptr<PlanningClaim> claim, State to) override {
    auto& c = static_cast<FileClaim&>(*claim);
    const fs::path& folder = to == State::Answered ? answered_ : rejected_;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || ::rename(c.path.c_str(), (folder / c.name).c_str()) != 0)
      throw std::runtime_error("cannot move " + c.path.string() + " to " + folder.string() + ": " +
                               std::strerror(ec ? ec.value() : errno));
  }

  // Asked in the order a request moves, so one that is moved between two tests is found in the
  // later folder.
  State state(const std::string& name) override {
    std::error_code ec;
    if (fs::exists(queue_ / name, ec)) return State::Waiting;
    if (fs::exists(answered_ / name, ec)) return State::Answered;
    if (fs::exists(rejected_ / name, ec)) return State::Rejected;
    return State::Unknown;
  }

  // A folder queue keeps no record of planners, so null here is no failure.
  std::unique_ptr<PlanningHold> announcePlanner(const std::string&) override { return nullptr; }
  bool plannerServing() override { return false; }

 private:
  static void syncFolder(const fs::path& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  fs::path queue_, answered_, rejected_;
};

// ---- the shop: space "kapa" on the server ----------------------------------
//   queue/NAME, answered/NAME, rejected/NAME   the requests
//   planners/WHO                               a serving planner, held while it runs

constexpr const char* kSpace = "kapa";
constexpr const char* kPlanners = "planners/";

const char* folderOf(PlanningQueue::State s) {
  return s == PlanningQueue::State::Answered ? "answered/" : s == PlanningQueue::State::Rejected ? "rejected/" : "queue/";
}

// A name part made of what any file system and any log shows plainly.
std::string plain(const std::string& s) {
  // '-' is replaced too, as it separates the parts of a name: "pc-7 a" gives "pc_7_a", and an
  // empty text gives "ws".
  std::string out;
  for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ? c : '_';
  return out.empty() ? "ws" : out;
}

struct ShopClaim final : PlanningClaim {
  std::unique_ptr<recman::SharedStore::Hold> hold;
};

struct ShopHold final : PlanningHold {
  // Not owned: the store must outlive this hold, whose destructor still uses it.
  recman::SharedStore* store = nullptr;
  std::string name;
  std::unique_ptr<recman::SharedStore::Hold> hold;
  ~ShopHold() override {
    // The lock is let go before the entry is removed; plannerServing() keeps the same order.
    hold.reset();
    store->remove(kSpace, name);
  }
};

class ShopQueue final : public PlanningQueue {
 public:
  // Through the active shop's server session, or a session of its own for
  // another installation.
  ShopQueue(const Installation& inst, recman::SharedStore* shared)
      : own_(shared ? nullptr : std::make_unique<recman::SharedStore>(detail::recordManagerOptions(inst))),
        store_(shared ? *shared : *own_),
        workstation_(plain(inst.workstation)) {}

  bool shop() const override { return true; }
  std::string where() const override { return "the shop's planning queue on the server"; }

  std::string enqueue(const std::string& line) override {
    const std::string name = detail::utcStamp(true) + "-" + workstation_ + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter()) + ".json";
    const std::string text = line + "\n";
    check(store_.write(kSpace, std::string("queue/") + name, text.data(), text.size()), "queue " + name);
    return name;
  }

  std::vector<std::string> waiting() override {
    std::vector<std::string> names;
    check(store_.list(kSpace, "queue/", names), "list the queue");
    // Drops the six characters of "queue/", since claim() and state() put the folder before the
    // name themselves.
    for (auto& n : names) n.erase(0, 6);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<PlanningClaim> claim(const std::string& name) override {
    auto c = std::make_unique<ShopClaim>();
    c->name = name;
    const std::string key = std::string("queue/") + name;
    // Another planner's hold gives null, like a request that is gone by the time it is read; any
    // other failing status throws.
    recman::Status st = store_.hold(kSpace, key, true, c->hold);
    if (st == recman::status::fileLocked) return nullptr;
    check(st, "claim " + name);
    // Held now; another planner may have answered it just before.
    std::vector<uint8_t> data;
    st = store_.read(kSpace, key, data);
    if (st == recman::status::fileNotFound) return nullptr;
    check(st, "read " + name);
    c->line.assign(data.begin(), data.end());
    if (auto nl = c->line.find('\n'); nl != std::string::npos) c->line.resize(nl);
    return c;
  }

  // The hold ends with the parameter, after the rename, so the request is still held while it
  // moves.
  void settle(std::unique_ptr<PlanningClaim> claim, State to) override {
    check(store_.rename(kSpace, std::string("queue/") + claim->name, kSpace, folderOf(to) + claim->name, true),
          "move " + claim->name + " on");
  }

  State state(const std::string& name) override {
    for (State s : {State::Waiting, State::Answered, State::Rejected})
      if (store_.exists(kSpace, folderOf(s) + name)) return s;
    return State::Unknown;
  }

  std::unique_ptr<PlanningHold> announcePlanner(const std::string& who) override {
    auto h = std::make_unique<ShopHold>();
    // Store and name are set before the calls below that can throw, since the destructor needs
    // both.
    h->store = &store_;
    h->name = kPlanners + plain(who) + "-" + std::to_string(::getpid());
    check(store_.hold(kSpace, h->name, true, h->hold), "announce the planner");
    check(store_.write(kSpace, h->name, who.data(), who.size()), "announce the planner");
    return h;
  }

  // A planner's entry whose hold is gone was left by a planner that died.
  bool plannerServing() override {
    std::vector<std::string> names;
    if (store_.list(kSpace, kPlanners, names) != recman::status::ok) return false;
    for (const auto& n : names) {
      std::unique_ptr<recman::SharedStore::Hold> probe;
      // Refused as locked means a running planner; if granted, the entry is stale, and the probe
      // is let go before the entry is removed.
      recman::Status st = store_.hold(kSpace, n, false, probe);
      if (st == recman::status::fileLocked) return true;
      if (st == recman::status::ok) {
        probe.reset();
        store_.remove(kSpace, n);
      }
    }
    return false;
  }

 private:
  void check(recman::Status st, const std::string& what) {
    if (st != recman::status::ok)
      throw std::runtime_error("cannot " + what + " in the shop's planning queue: " + store_.lastError() +
                               " (status " + std::to_string(st) + ")");
  }
  // Declared before store_, which may be bound to *own_ and so must be set up after it.
  std::unique_ptr<recman::SharedStore> own_;
  recman::SharedStore& store_;
  std::string workstation_;
};

}  // namespace

std::unique_ptr<PlanningQueue> PlanningQueue::open(const Installation& installation) {
  if (installation.server.empty()) return std::make_unique<FolderQueue>(installation);
  const Installation* active = activeInstallation();
  // The active shop's session is shared only when folder and server both match; otherwise, or when
  // shopStore() gives null, the queue opens its own. A queue on the shared session must not
  // outlive it.
  const bool isActive = active && active->home == installation.home && active->server == installation.server;
  return std::make_unique<ShopQueue>(installation, isActive ? detail::shopStore() : nullptr);
}

}  // namespace q6host
