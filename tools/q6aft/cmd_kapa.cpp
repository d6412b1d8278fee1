// kapa: the capacity change mark of an order, the capacity setting, and a
// small planning simulator that answers queued requests with delivery dates.
#include "cli.h"
#include "delivery_file.h"
#include "documents.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/capacity_planning.h>
#include <Q6Host/installation.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace q6cli {
namespace {

namespace chr = std::chrono;

// Week and date may both be filled into an order without a delivery date.
constexpr int32_t kWocheUndDatum = 7;
constexpr int32_t kDateiversion = 1;

void runStatus(Session& s, const std::string& docnrIn, const std::optional<std::string>& set) {
  std::string docnr = checkDocNr(docnrIn);
  s.open();
  if (!documentExists(docnr, "02")) throw UserError("no order " + docnr + " (" + q6host::shownFileName(documentPath(docnr, "02")) + ")");
  if (set && displayWidth(*set) > 1) throw UserError("the status is one character (or \"\" for a blank)", 2);
  if (set) plainText("the status", *set);
  B_String status;
  {
    OpenDocument doc(docnr, "02");
    if (set) {
      B_String wert = B_String::fromUtf8(*set);
      runOperation([&] { P_aufteabs_kapaaenderungsstatussetzen(wert); });
    }
    runOperation([&] { P_aufteabs_kapaaenderungsstatuslesen(status); });
  }
  const bool clerk = status.len() > 0;
  if (s.opt.json) {
    printJson({{"belegnr", docnr}, {"kapastatus", clerk ? nlohmann::json(status.utf8()) : nlohmann::json()}});
  } else if (!clerk) {
    std::cout << "order " << docnr << " has no clerk record: no capacity change status\n";
  } else {
    std::cout << "order " << docnr << ": capacity change status \"" << shownText(status.utf8()) << "\""
              << (status == B_String(u"1") ? " (changed, will be transferred)" : "") << "\n";
  }
  if (set && !clerk) throw UserError("nothing set: order " + docnr + " has no clerk record");
}

// Working days are Monday to Friday. A week belongs to the year its date is
// in, so days whose ISO week lies in the other year are passed over.
struct Termin {
  int year, month, day, week;
};
Termin terminNach(chr::sys_days from, int days) {
  auto thursdayOf = [](chr::sys_days d) { return d + chr::days{4 - static_cast<int>(chr::weekday{d}.iso_encoding())}; };
  auto weekend = [](chr::sys_days d) { return chr::weekday{d} == chr::Saturday || chr::weekday{d} == chr::Sunday; };
  chr::sys_days d = from;
  for (int i = 0; i < days; ++i) {
    d += chr::days{1};
    while (weekend(d)) d += chr::days{1};
  }
  while (weekend(d) || chr::year_month_day{thursdayOf(d)}.year() != chr::year_month_day{d}.year()) d += chr::days{1};
  chr::year_month_day ymd{d};
  chr::sys_days jan1 = chr::sys_days{ymd.year() / chr::January / 1};
  chr::sys_days thursday = thursdayOf(d);
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>((thursday - jan1).count() / 7 + 1)};
}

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
  if (!request.is_object() || !request.contains("belegdatei") || !request["belegdatei"].is_string())
    throw std::runtime_error("no \"belegdatei\"");
  std::string file = request["belegdatei"].get<std::string>();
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

void runSimulate(Session& s, int days, const std::string& from) {
  if (days < 0 || days > 3650) throw UserError("--days must lie between 0 and 3650", 2);
  chr::sys_days start = from.empty() ? today() : parseDate(from);
  s.open();
  const q6host::Installation& inst = *q6host::activeInstallation();
  const fs::path queue = q6host::planningQueue(inst);
  std::vector<fs::path> requests;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(queue, ec))
    if (e.is_regular_file() && e.path().extension() == ".json" && e.path().filename().string()[0] != '.')
      requests.push_back(e.path());
  std::sort(requests.begin(), requests.end());

  const Termin t = terminNach(start, days);
  std::vector<auftrlt> saetze;
  std::vector<fs::path> answered, rejected;
  nlohmann::ordered_json report = nlohmann::ordered_json::array();
  for (const auto& r : requests) {
    std::ifstream in(r);
    std::string line;
    std::getline(in, line);
    try {
      std::string order = orderOf(nlohmann::json::parse(line));
      saetze.push_back(deliveryRecord(order, std::to_string(t.year), two(t.month) + two(t.day), two(t.week),
                                      kWocheUndDatum));
      answered.push_back(r);
      report.push_back({{"request", r.filename().string()}, {"auftragsnr", order},
                        {"woche", std::to_string(t.year) + two(t.week)},
                        {"datum", std::to_string(t.year) + two(t.month) + two(t.day)}});
    } catch (const std::exception& e) {
      std::cerr << "q6aft: " << r.filename().string() << ": not a request the simulator can answer (" << e.what()
                << "); moved to " << q6host::planningRejected(inst).string() << "\n";
      rejected.push_back(r);
    }
  }
  if (!saetze.empty()) {
    try {
      appendDeliveryRecords(saetze, kDateiversion);
    } catch (const UserError& e) {
      throw UserError(std::string(e.what()) + "; the requests stay queued", e.code);
    }
  }
  // Only once the dates are in the file do the requests leave the queue.
  auto move = [&](const std::vector<fs::path>& files, const fs::path& to) {
    if (files.empty()) return;
    fs::create_directories(to);
    for (const auto& f : files) fs::rename(f, to / f.filename());
  };
  move(answered, q6host::planningAnswered(inst));
  move(rejected, q6host::planningRejected(inst));

  if (s.opt.json) {
    printJson({{"answered", report}, {"rejected", rejected.size()}, {"file", deliveryFilePath().string()}});
  } else if (requests.empty()) {
    std::cout << "no requests in " << queue.string() << "\n";
  } else {
    for (const auto& r : report)
      std::cout << padRight(r["auftragsnr"].get<std::string>(), 8) << "  week " << r["woche"].get<std::string>()
                << "  date " << r["datum"].get<std::string>() << "\n";
    std::cout << "answered " << answered.size() << " of " << counted(requests.size(), "request") << "; delivery dates in "
              << deliveryFilePath().string() << "\n";
  }
  if (!rejected.empty())
    throw UserError(counted(rejected.size(), "request") + " could not be answered");
}

void runPlanner(Session& s, const std::string& program, double timeout, bool none) {
  s.open();
  q6host::Installation inst = *q6host::activeInstallation();
  if (!program.empty() && none) throw UserError("give a program or --none, not both", 2);
  if (timeout < 0) throw UserError("--timeout must be above 0", 2);
  if (!program.empty() || none || timeout > 0) {
    if (none) inst.planningProgram.clear();
    if (!program.empty()) {
      fs::path p = fs::absolute(program).lexically_normal();
      if (!fs::is_regular_file(p) || access(p.c_str(), X_OK) != 0)
        throw UserError(p.string() + " is not an executable file");
      inst.planningProgram = p;
    }
    if (timeout > 0) inst.planningTimeoutSeconds = timeout;
    q6host::saveInstallation(inst, inst.home);
  }
  if (s.opt.json) {
    printJson({{"program", inst.planningProgram.empty() ? nlohmann::json() : nlohmann::json(inst.planningProgram.string())},
               {"timeout_seconds", inst.planningTimeoutSeconds},
               {"queue", q6host::planningQueue(inst).string()}});
  } else if (inst.planningProgram.empty()) {
    std::cout << "no planning program: requests wait in " << q6host::planningQueue(inst).string() << "\n";
  } else {
    std::cout << "planning program " << inst.planningProgram.string() << " (a run still going after "
              << nlohmann::json(inst.planningTimeoutSeconds).dump()
              << " s is stopped; its request waits in the queue)\n";
  }
}

}  // namespace

void addKapaCommands(CLI::App& app, Session& s) {
  static std::string docnr, set, from;
  static int days = 10;
  auto* kapa = app.add_subcommand("kapa", "Capacity planning: change status, setting, planning simulator");
  kapa->require_subcommand(1);
  kapa->footer("Example:\n  q6aft kapa status 24000311 --set 1 && q6aft kapa setting");

  auto* st = kapa->add_subcommand("status", "Show or set the capacity change status of an order");
  st->add_option("DOCNR", docnr, "Order number")->required();
  auto* setOpt = st->add_option("--set", set, "Store C (one character; \"\" for a blank)")->type_name("C");
  st->add_flag("--json", s.opt.json, "Output as JSON");
  st->footer("Status \"1\" marks an order as changed: the next transfer sends it.\n\n"
             "Example:\n  q6aft kapa status 24000311 --set 1");
  st->callback([&s, setOpt] { runStatus(s, docnr, setOpt->count() ? std::optional<std::string>(set) : std::nullopt); });

  auto* setting = kapa->add_subcommand("setting", "Show the capacity setting (general settings record 29, character 22)");
  setting->add_flag("--json", s.opt.json, "Output as JSON");
  setting->footer("Example:\n  q6aft kapa setting --json");
  setting->callback([&s] {
    s.open();
    short wert = 0;
    runOperation([&] { P_aufteabs_kapaausallgstat(wert); });
    if (s.opt.json) printJson({{"kapasetting", wert}});
    else std::cout << "capacity setting: " << wert << "\n";
  });

  static std::string program;
  static double timeout = 0;
  static bool none = false;
  auto* pl = kapa->add_subcommand("planner", "Show or name the planning program that callkapa runs");
  pl->add_option("PROGRAM", program, "Executable run with each request file as its only argument");
  pl->add_option("--timeout", timeout, "Seconds before a run is stopped (default 30)")->type_name("S");
  pl->add_flag("--none", none, "Name no program: requests only wait in the queue");
  pl->add_flag("--json", s.opt.json, "Output as JSON");
  pl->footer("Stored in host.json under capacityPlanning (the capacity notes of the documentation say more).\n\n"
             "Example:\n  printf '#!/bin/sh\\nexec q6aft kapa simulate --from 2024-04-02\\n' > planner.sh && chmod +x planner.sh\n"
             "  q6aft kapa planner ./planner.sh --timeout 10");
  pl->callback([&s] { runPlanner(s, program, timeout, none); });

  auto* sim = kapa->add_subcommand("simulate", "Answer the queued planning requests with delivery dates");
  sim->add_option("--days", days, "Working days from the start date to the delivery date")->type_name("N");
  sim->add_option("--from", from, "Start date (default today)")->type_name("YYYY-MM-DD");
  sim->add_flag("--json", s.opt.json, "Output as JSON");
  sim->footer(
      "Each request in kapa/queue gets one record in AUF/AUFTRLT.DAT (week and date, both fillable) and moves\n"
      "to kapa/answered; the next booking run books the dates into the orders.\n\n"
      "Example:\n  q6aft kapa status 24000312 --set 1 && q6aft transfer 24000312 && q6aft kapa simulate --days 15 --from 2024-04-02");
  sim->callback([&s] { runSimulate(s, days, from); });
}

}  // namespace q6cli
