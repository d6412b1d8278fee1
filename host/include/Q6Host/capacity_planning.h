// The reference host's side of the capacity planning. callkapa (declared in
// the module's host.h) writes each request as one JSON line into a queue in
// the installation and runs the planning program that host.json names on it.
// Formats: docs/capacity.md.
#pragma once

#include <filesystem>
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
  enum class Program { None, Finished, Failed, TimedOut, NotStarted };
  std::filesystem::path request;  // the queued file; empty when queueing failed
  Program program = Program::None;
  int exitStatus = 0;             // Finished/Failed: exit code, or 128 + signal
  std::string detail;             // NotStarted: why
  std::vector<unsigned char> image;  // the request record as the module handed it
};
const std::optional<PlanningCall>& lastPlanningCall();

}  // namespace q6host
