// The reference host's side of the capacity planning. callkapa (declared in
// the module's host.h) writes each request as one JSON line into a queue:
// a folder installation's own, where it runs the planning program that
// host.json names on it, or the shop's on the server, which one planner of
// the shop answers (q6aft kapa serve). Formats: docs/capacity.md.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct uebcallkapaaufruf;

namespace q6host {

struct Installation;

// <home>/kapa/queue: one file per request, "<UTC time>-<pid>-<n>.json";
// files whose names start with "." are requests still being written.
std::filesystem::path planningQueue(const Installation& installation);
// <home>/kapa/answered and <home>/kapa/rejected: where the simulator moves
// requests it has answered or could not read.
std::filesystem::path planningAnswered(const Installation& installation);
std::filesystem::path planningRejected(const Installation& installation);
// <home>/kapa/planning.log: what the planning program printed, and one line
// per run with its outcome.
std::filesystem::path planningLog(const Installation& installation);

// The request as one JSON object on one line: every field by name, texts
// without leading and trailing blanks and NULs, the number as a number.
std::string planningRequestJson(const uebcallkapaaufruf& request);

// What became of the last callkapa of this process.
struct PlanningCall {
  // Shop: queued in the shop's queue; detail says whether its planner
  // answered within the time bound.
  enum class Program { None, Finished, Failed, TimedOut, NotStarted, Shop };
  std::filesystem::path request;  // the queued file (a shop: the request's name); empty when queueing failed
  Program program = Program::None;
  int exitStatus = 0;             // Finished/Failed: exit code, or 128 + signal
  std::string detail;             // NotStarted: why; Shop: what became of it
  std::vector<unsigned char> image;  // the request record as the module handed it
};
const std::optional<PlanningCall>& lastPlanningCall();

// Runs the planning program `installation` names on a request file, bounded
// by its time limit, its output and one outcome line in the planning log.
PlanningCall runPlanningProgram(const Installation& installation, const std::filesystem::path& requestFile);

// Something this process holds in a planning queue until it is destroyed or
// the process ends.
struct PlanningHold {
  virtual ~PlanningHold() = default;
};
// A request claimed by this process: no other planner gets it meanwhile.
struct PlanningClaim : PlanningHold {
  std::string name;  // "<UTC time>-...-<n>.json"
  std::string line;  // the request, one JSON line
};

// The planning requests of an installation: the folder's (kapa/queue, answered/,
// rejected/) or, on a server, the shop's, which every workstation shares.
// Claims and holds end before the queue that gave them.
class PlanningQueue {
 public:
  enum class State { Waiting, Answered, Rejected, Unknown };

  // Throws std::runtime_error when the store cannot be reached.
  static std::unique_ptr<PlanningQueue> open(const Installation& installation);
  virtual ~PlanningQueue() = default;

  virtual bool shop() const = 0;
  // Where the requests wait, for messages.
  virtual std::string where() const = 0;
  // Queues one request; its name, or empty (or std::runtime_error saying
  // why) when it could not be queued.
  virtual std::string enqueue(const std::string& line) = 0;
  // The waiting requests, oldest first.
  virtual std::vector<std::string> waiting() = 0;
  // Claims a waiting request: nullptr while another planner holds it or
  // once it has left the queue.
  virtual std::unique_ptr<PlanningClaim> claim(const std::string& name) = 0;
  // Moves a claimed request to the answered or the rejected ones (throws
  // std::runtime_error when it cannot; the request then stays queued).
  virtual void settle(std::unique_ptr<PlanningClaim> claim, State to) = 0;
  virtual State state(const std::string& name) = 0;
  // A shop's planner says that it serves while the hold lives; whether one
  // does. A folder has no planner of its own (its program runs per request).
  virtual std::unique_ptr<PlanningHold> announcePlanner(const std::string& who) = 0;
  virtual bool plannerServing() = 0;
};

}  // namespace q6host
