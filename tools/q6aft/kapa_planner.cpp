// kapa simulate and kapa serve: the planning side, answering queued requests
// with delivery dates. Each request is claimed before it is answered, so
// planners running at once on the workstations of a shop answer it once.
#include "kapa_planner.h"

#include "delivery_file.h"
#include "documents.h"

#include <Q6Aft/frame/host.h>
#include <Q6Host/capacity_planning.h>
#include <Q6Host/installation.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>

namespace q6cli {
namespace {

namespace chr = std::chrono;
using Claims = std::vector<std::unique_ptr<q6host::PlanningClaim>>;

// Week and date may both be filled into an order without a delivery date.
constexpr int32_t kWocheUndDatum = 7;
// Passed along with every append, but it becomes the header only when the delivery file is new or
// empty.
constexpr int32_t kDateiversion = 1;
// Requests one pass of the planner loop answers at most.
constexpr long kBatch = 100;

// Working days are Monday to Friday. A week belongs to the year its date is
// in, so days whose ISO week lies in the other year are passed over.
struct Termin {
  // The week is the ISO week, and the year is valid for both the week and the date.
  int year, month, day, week;
};
// Counts `days` working days on from `from`; the start day itself is not counted. Monday
// 2026-03-02 plus 10 gives Monday 2026-03-16, week 12. Public holidays are not known here and
// count as working days.
Termin terminNach(chr::sys_days from, int days) {
  // The Thursday of a date's Monday-to-Sunday week decides which year the ISO week belongs to.
  auto thursdayOf = [](chr::sys_days d) { return d + chr::days{4 - static_cast<int>(chr::weekday{d}.iso_encoding())}; };
  auto weekend = [](chr::sys_days d) { return chr::weekday{d} == chr::Saturday || chr::weekday{d} == chr::Sunday; };
  chr::sys_days d = from;
  // Each counted day ends on a weekday, so one day from a Saturday is Monday. With 0 days the loop
  // is skipped and the next one moves a weekend start. That loop also passes over year ends: from
  // Monday 2025-12-29, whose Thursday is 2026-01-01, it goes on to 2026-01-01 itself, week 1.
  for (int i = 0; i < days; ++i) {
    d += chr::days{1};
    while (weekend(d)) d += chr::days{1};
  }
  while (weekend(d) || chr::year_month_day{thursdayOf(d)}.year() != chr::year_month_day{d}.year()) d += chr::days{1};
  chr::year_month_day ymd{d};
  chr::sys_days jan1 = chr::sys_days{ymd.year() / chr::January / 1};
  chr::sys_days thursday = thursdayOf(d);
  // Full weeks between 1 January and the Thursday, plus one: for 2026-03-16 the Thursday is 03-19,
  // 77 days on, so 77 / 7 + 1 = 12.
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>((thursday - jan1).count() / 7 + 1)};
}

// Dashes are dropped wherever they stand, so 20260302 is taken as well. The ok() test turns away
// days the calendar lacks, such as 2026-02-30.
chr::sys_days parseDate(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != '-') digits += c;
  int y = 0, m = 0, d = 0;
  if (digits.size() == 8 && digits.find_first_not_of("0123456789") == std::string::npos) {
    y = std::stoi(digits.substr(0, 4)), m = std::stoi(digits.substr(4, 2)), d = std::stoi(digits.substr(6, 2));
    chr::year_month_day ymd{chr::year{y}, chr::month{static_cast<unsigned>(m)}, chr::day{static_cast<unsigned>(d)}};
    if (ymd.ok()) return chr::sys_days{ymd};
  }
  throw UserError("date '" + text + "' is not a date like 2026-03-02", 2);
}

// The local calendar date, not the UTC one, since the two differ for some hours around midnight.
chr::sys_days today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return chr::sys_days{chr::year{tm.tm_year + 1900} / chr::month{static_cast<unsigned>(tm.tm_mon + 1)} /
                       chr::day{static_cast<unsigned>(tm.tm_mday)}};
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The order a request names: its document file, "<number>.AUF".
std::string orderOf(const nlohmann::json& request) {
  // Failures leave here as std::runtime_error, which simulate catches for each request, so one bad
  // line does not stop the others.
  if (!request.is_object() || !request.contains("belegdatei") || !request["belegdatei"].is_string())
    throw std::runtime_error("no \"belegdatei\"");
  std::string file = request["belegdatei"].get<std::string>();
  // Both kinds of slash end the folder part, as the path may be in Windows style: "AUF\1234.AUF"
  // gives "1234". At least one character must stand before ".AUF", and the capitals count.
  size_t slash = file.find_last_of("\\/");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (name.size() < 5 || name.substr(name.size() - 4) != ".AUF") throw std::runtime_error("not an order's file: " + file);
  std::string nr = name.substr(0, name.size() - 4);
  try {
    return checkDocNr(nr);
  } catch (const UserError& e) {
    throw std::runtime_error(e.what());
  }
}

std::string rejectedPlace(const q6host::PlanningQueue& queue) {
  return queue.shop() ? "the shop's rejected requests" : q6host::planningRejected(*q6host::activeInstallation()).string();
}

// Answers the claimed requests with one delivery date each, appended in one
// go; only then do they leave the queue. What could not be read is rejected.
struct Answered {
  // One object per answered request, in the order the claims came.
  nlohmann::ordered_json report = nlohmann::ordered_json::array();
  size_t rejected = 0;
};
// Takes over the claims and works in three steps: read all requests, append all dates, settle all
// claims. A bad start date throws before any request is touched, and all requests of one call get
// the same date.
Answered simulate(q6host::PlanningQueue& queue, Claims claims, const PlannerOptions& o) {
  const Termin t = terminNach(o.from.empty() ? today() : parseDate(o.from), o.days);
  std::vector<auftrlt> saetze;
  Claims answered, rejected;
  Answered out;
  for (auto& c : claims) {
    try {
      std::string order = orderOf(nlohmann::json::parse(c->line));
      // For 2026-03-16 the record gets year "2026", month and day "0316" and week "12". The zeros
      // from two() keep these texts at a fixed width.
      saetze.push_back(deliveryRecord(order, std::to_string(t.year), two(t.month) + two(t.day), two(t.week),
                                      kWocheUndDatum));
      out.report.push_back({{"request", c->name}, {"auftragsnr", order},
                            {"woche", std::to_string(t.year) + two(t.week)},
                            {"datum", std::to_string(t.year) + two(t.month) + two(t.day)}});
      // The claim is moved last, because the handler below still needs c->name and the claim
      // itself when an earlier step throws.
      answered.push_back(std::move(c));
    } catch (const std::exception& e) {
      // Goes to stderr, so that --json output on stdout holds nothing but the report.
      std::cerr << "q6aft: " << c->name << ": not a request the simulator can answer (" << e.what() << "); moved to "
                << rejectedPlace(queue) << "\n";
      rejected.push_back(std::move(c));
    }
  }
  // With no readable request there is nothing to append, and the file is left alone.
  if (!saetze.empty()) {
    try {
      appendDeliveryRecords(saetze, kDateiversion);
    } catch (const UserError& e) {
      // Nothing has been settled at this point, so no request counts as answered without its date.
      // The exit code of the first error is kept.
      throw UserError(std::string(e.what()) + "; the requests stay queued", e.code);
    }
  }
  auto settle = [&](Claims& list, q6host::PlanningQueue::State to) {
    for (auto& c : list) {
      try {
        queue.settle(std::move(c), to);
      } catch (const std::runtime_error& e) {
        throw UserError(e.what());
      }
    }
  };
  settle(answered, q6host::PlanningQueue::State::Answered);
  settle(rejected, q6host::PlanningQueue::State::Rejected);
  // Settling moved the claims out but left the list its length, so the size still is the number
  // rejected.
  out.rejected = rejected.size();
  return out;
}

std::unique_ptr<q6host::PlanningQueue> openQueue() {
  try {
    return q6host::PlanningQueue::open(*q6host::activeInstallation());
  } catch (const std::runtime_error& e) {
    throw UserError(e.what());
  }
}

// Claims what waits, up to `most`, skipping what another planner holds (and
// `passOver`).
Claims claimWaiting(q6host::PlanningQueue& queue, size_t& held, size_t most, const std::set<std::string>& passOver = {}) {
  // `held` counts just the requests met before the limit was reached, and those in `passOver` are
  // not part of it. The names come from one look at the queue, so a request may be claimed by
  // another planner in between; claim() then gives nothing and it is counted as held.
  Claims claims;
  held = 0;
  try {
    for (const auto& name : queue.waiting()) {
      if (claims.size() >= most) break;
      if (passOver.count(name)) continue;
      if (auto c = queue.claim(name))
        claims.push_back(std::move(c));
      else
        ++held;
    }
  } catch (const std::runtime_error& e) {
    throw UserError(e.what());
  }
  return claims;
}

// std::endl flushes each line, so a serving planner's answers show at once even through a pipe.
void printAnswers(const nlohmann::ordered_json& report) {
  for (const auto& r : report)
    std::cout << padRight(r["auftragsnr"].get<std::string>(), 8) << "  week " << r["woche"].get<std::string>()
              << "  date " << r["datum"].get<std::string>() << std::endl;
}

// The one thing the signal handler touches. It just sets the flag; the serving loop and pause()
// read it and do the actual stopping.
std::atomic<bool> stopRequested{false};
extern "C" void onStop(int) { stopRequested = true; }

// Sleeps up to `seconds`; a stop signal ends it early.
void pause(double seconds) {
  // Splits the time into whole seconds and nanoseconds: 1.5 becomes 1 s and 500000000 ns. A
  // negative time, when the bound passed just before the call, is refused by nanosleep and returns
  // at once.
  timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
  if (!stopRequested) ::nanosleep(&t, nullptr);
}

}  // namespace

void runSimulate(Session& s, const PlannerOptions& o) {
  if (o.days < 0 || o.days > 3650) throw UserError("--days must lie between 0 and 3650", 2);
  // Parsed for its error alone, before the installation is opened and requests are claimed;
  // simulate parses it again for use.
  if (!o.from.empty()) parseDate(o.from);
  s.open();
  auto queue = openQueue();
  size_t held = 0;
  Claims claims = claimWaiting(*queue, held, SIZE_MAX);
  // Taken now, since the next line moves the claims away.
  const size_t count = claims.size();
  Answered a = simulate(*queue, std::move(claims), o);

  if (s.opt.json) {
    printJson({{"answered", a.report}, {"rejected", a.rejected}, {"held", held}, {"file", deliveryFilePath().string()}});
  } else if (count == 0) {
    std::cout << "no requests in " << queue->where() << (held ? " (" + std::to_string(held) + " being answered by another planner)" : "") << "\n";
  } else {
    printAnswers(a.report);
    std::cout << "answered " << a.report.size() << " of " << count << " requests; delivery dates in "
              << deliveryFilePath().string() << "\n";
    if (held) std::cout << held << " more being answered by another planner\n";
  }
  // Thrown after the report is out, so the user sees the answers given and the command still ends
  // with an error.
  if (a.rejected) throw UserError(std::to_string(a.rejected) + " requests could not be answered");
}

void runServe(Session& s, const PlannerOptions& o) {
  if (o.days < 0 || o.days > 3650) throw UserError("--days must lie between 0 and 3650", 2);
  if (!o.from.empty()) parseDate(o.from);
  if (o.requests < 0) throw UserError("--requests must be 0 (no bound) or more", 2);
  if (o.seconds < 0) throw UserError("--for must be 0 (no bound) or more", 2);
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(o.interval > 0 && o.interval <= 3600)) throw UserError("--interval must lie above 0 and up to 3600 seconds", 2);
  s.open();
  const q6host::Installation& inst = *q6host::activeInstallation();
  auto queue = openQueue();
  std::unique_ptr<q6host::PlanningHold> serving;
  try {
    // The hold is kept in a local until runServe returns, so it lasts as long as the loop does.
    serving = queue->announcePlanner(inst.workstation);
  } catch (const std::runtime_error& e) {
    throw UserError(e.what());
  }
  // Cleared before the handlers are set; the other way round, an early signal would be wiped out.
  stopRequested = false;
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  const bool program = !inst.planningProgram.empty();
  std::cerr << "q6aft: serving " << queue->where() << " with "
            << (program ? "the planning program " + inst.planningProgram.string() : std::string("the simulator"))
            << "; stop with Ctrl-C" << std::endl;
  // The steady clock keeps the bound right when the system time is changed. With 0 seconds the
  // value is not used.
  const auto until = chr::steady_clock::now() + chr::duration_cast<chr::steady_clock::duration>(chr::duration<double>(o.seconds));
  std::set<std::string> failed;  // passed over for the rest of this run
  long served = 0;
  const fs::path work = inst.home / "kapa" / "serving";
  while (!stopRequested && (o.requests == 0 || served < o.requests) &&
         (o.seconds == 0 || chr::steady_clock::now() < until)) {
    size_t held = 0;
    // A pass takes a bounded batch, so its progress shows and planners beside it get their share.
    const size_t most = o.requests ? static_cast<size_t>(std::min<long>(o.requests - served, kBatch)) : kBatch;
    // With --requests 250 and 200 served, this pass takes 50 at most; without a bound it takes
    // 100. Requests the planning program failed on earlier are left out.
    Claims claims = claimWaiting(*queue, held, most, failed);
    if (claims.empty()) {
      // Waits no longer than the time left, so --for ends the run on time even with a long
      // interval.
      pause(o.seconds == 0 ? o.interval
                           : std::min(o.interval, chr::duration<double>(until - chr::steady_clock::now()).count()));
      continue;
    }
    if (!program) {
      try {
        Answered a = simulate(*queue, std::move(claims), o);
        printAnswers(a.report);
        // Rejected requests count as served too, since they have left the queue.
        served += static_cast<long>(a.report.size() + a.rejected);
      } catch (const UserError& e) {
        // For example when the delivery file stays held: the planner keeps running and tries again
        // after the interval, with `served` unchanged.
        std::cerr << "q6aft: " << e.what() << std::endl;
        pause(o.interval);
      }
      continue;
    }
    // The program gets each request as a file of its own, as callkapa hands it.
    fs::create_directories(work);
    for (auto& c : claims) {
      const fs::path file = work / c->name;
      // The stream is a temporary that closes at the end of this statement, so the file is
      // complete before the program starts.
      std::ofstream(file) << c->line << "\n";
      q6host::PlanningCall call = q6host::runPlanningProgram(inst, file);
      fs::remove(file);
      if (call.program == q6host::PlanningCall::Program::Finished) {
        // Copied first, because settle takes the claim away and the message still needs the name.
        std::string name = c->name;
        try {
          queue->settle(std::move(c), q6host::PlanningQueue::State::Answered);
        } catch (const std::runtime_error& e) {
          throw UserError(e.what());
        }
        std::cout << name << "  answered by the planning program" << std::endl;
        ++served;
      } else {
        std::cerr << "q6aft: " << c->name << ": the planning program did not answer (see "
                  << q6host::planningLog(inst).string() << "); it stays queued" << std::endl;
        // The claim is not settled, so without this entry the next pass would pick the same
        // request again and run the program on it without end.
        failed.insert(c->name);
      }
      // The request in hand is finished first; the claims not yet reached are dropped unsettled.
      if (stopRequested) break;
    }
  }
  std::cout << "served " << served << " request" << (served == 1 ? "" : "s") << std::endl;
}

}  // namespace q6cli
