// kapa: the capacity change mark of an order, the capacity setting, the
// planning program, and the planner that answers queued requests.
#include "cli.h"
#include "documents.h"
#include "kapa_planner.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/capacity_planning.h>
#include <Q6Host/installation.h>

#include <iostream>
#include <unistd.h>

namespace q6cli {
namespace {

// Without a value in set the status is just shown. An empty string in set is a real value and
// stores a blank, which is why the parameter is an optional and not a plain string.
void runStatus(Session& s, const std::string& docnrIn, const std::optional<std::string>& set) {
  std::string docnr = checkDocNr(docnrIn);
  s.open();
  if (!documentExists(docnr, "02")) throw UserError("no order " + docnr + " (" + q6host::shownFileName(documentPath(docnr, "02")) + ")");
  if (set && displayWidth(*set) > 1) throw UserError("the status is one character (or \"\" for a blank)", 2);
  B_String status;
  {
    // The two module calls name no order: they work on the document that is open at the time, so
    // both have to stay inside the lifetime of doc. The block ends that lifetime before anything
    // is printed, and status is declared outside to outlast it.
    OpenDocument doc(docnr, "02");
    if (set) {
      B_String wert = B_String::fromUtf8(*set);
      runOperation([&] { P_aufteabs_kapaaenderungsstatussetzen(wert); });
    }
    // Read back after setting too, so the output shows what the order now holds and not what was
    // asked for.
    runOperation([&] { P_aufteabs_kapaaenderungsstatuslesen(status); });
  }
  // An empty result means that the order has no clerk record, so the length decides here and not
  // whether the status looks blank. In JSON this case becomes null.
  const bool clerk = status.len() > 0;
  if (s.opt.json) {
    printJson({{"belegnr", docnr}, {"kapastatus", clerk ? nlohmann::json(status.utf8()) : nlohmann::json()}});
  } else if (!clerk) {
    std::cout << "order " << docnr << " has no clerk record: no capacity change status\n";
  } else {
    std::cout << "order " << docnr << ": capacity change status \"" << status.utf8() << "\""
              << (status == B_String(u"1") ? " (changed, will be transferred)" : "") << "\n";
  }
  // Comes after the output, so a --set that had no effect still shows the state of the order and
  // then fails.
  if (set && !clerk) throw UserError("nothing set: order " + docnr + " has no clerk record");
}

void runPlanner(Session& s, const std::string& program, double timeout, bool none) {
  s.open();
  // A copy, so the changes below stay local until saveInstallation writes them.
  q6host::Installation inst = *q6host::activeInstallation();
  if (!program.empty() && none) throw UserError("give a program or --none, not both", 2);
  if (timeout < 0) throw UserError("--timeout must be above 0", 2);
  // Without any option nothing is saved and the command just shows the setting. A timeout of 0
  // counts as not given, so naming a program alone keeps the stored timeout.
  if (!program.empty() || none || timeout > 0) {
    if (none) inst.planningProgram.clear();
    if (!program.empty()) {
      // Stored as an absolute path, because the program may later be started from another working
      // folder. "./planner.sh" given in /home/x is saved as "/home/x/planner.sh".
      fs::path p = fs::absolute(program).lexically_normal();
      // Both tests are needed: access with X_OK also succeeds for a folder that may be entered,
      // and a regular file need not be executable.
      if (!fs::is_regular_file(p) || access(p.c_str(), X_OK) != 0)
        throw UserError(p.string() + " is not an executable file");
      inst.planningProgram = p;
    }
    if (timeout > 0) inst.planningTimeoutSeconds = timeout;
    q6host::saveInstallation(inst, inst.home);
  }
  const bool shop = !inst.server.empty();
  // inst already carries the changes made above, so the same output serves for showing and for
  // setting. In a shop the requests wait in the shop's queue, otherwise in a local folder.
  if (inst.planningProgram.empty())
    std::cout << "no planning program: requests wait in "
              << (shop ? std::string("the shop's planning queue") : q6host::planningQueue(inst).string())
              << (shop ? "; 'q6aft kapa serve' answers them with the simulator" : "") << "\n";
  else
    std::cout << "planning program " << inst.planningProgram.string() << " (stopped after "
              << nlohmann::json(inst.planningTimeoutSeconds).dump() << " s)"
              << (shop ? "; it answers the shop's requests while 'q6aft kapa serve' runs on this workstation" : "")
              << "\n";
}

}  // namespace

void addKapaCommands(CLI::App& app, Session& s) {
  // Static, like the other option variables here, because the callbacks use them during parsing,
  // after this function has returned.
  static std::string docnr, set;
  auto* kapa = app.add_subcommand("kapa", "Capacity planning: change status, setting, planner");
  kapa->require_subcommand(1);
  kapa->footer("Example:\n  q6aft kapa status 24000311 --set 1 && q6aft transfer 24000311 && q6aft kapa simulate");

  auto* st = kapa->add_subcommand("status", "Show or set the capacity change status of an order");
  st->add_option("DOCNR", docnr, "Order number")->required();
  auto* setOpt = st->add_option("--set", set, "Store C (one character; \"\" for a blank)")->type_name("C");
  st->add_flag("--json", s.opt.json, "Output as JSON");
  st->footer("Status \"1\" marks an order as changed: the next transfer sends it.\n\n"
             "Example:\n  q6aft kapa status 24000311 --set 1");
  // The count tells --set "" from no --set at all; the string set is empty in both cases. Testing
  // the string instead would make it impossible to store a blank.
  st->callback([&s, setOpt] { runStatus(s, docnr, setOpt->count() ? std::optional<std::string>(set) : std::nullopt); });

  auto* setting = kapa->add_subcommand("setting", "Show the capacity setting (general settings record 29, character 22)");
  setting->callback([&s] {
    s.open();
    short wert = 0;
    runOperation([&] { P_aufteabs_kapaausallgstat(wert); });
    std::cout << "capacity setting: " << wert << "\n";
  });

  static std::string program;
  // 0 stands for "not given"; runPlanner then leaves the stored timeout as it is.
  static double timeout = 0;
  static bool none = false;
  auto* pl = kapa->add_subcommand("planner", "Show or name the planning program (callkapa's, or the shop planner's)");
  pl->add_option("PROGRAM", program, "Executable run with each request file as its only argument");
  pl->add_option("--timeout", timeout, "Seconds before a run is stopped (default 30)")->type_name("S");
  pl->add_flag("--none", none, "Name no program: requests only wait in the queue");
  pl->footer("Stored in host.json under capacityPlanning. A folder installation runs it on each request;\n"
             "in a shop 'q6aft kapa serve' on this workstation runs it on the shop's requests. See docs/capacity.md.\n\n"
             "Example:\n  q6aft kapa planner ./planner.sh --timeout 10");
  pl->callback([&s] { runPlanner(s, program, timeout, none); });

  // Shared by simulate and serve. That works because kapa takes exactly one subcommand, so the two
  // never fill it in the same run.
  static PlannerOptions po;
  // Adds the date options to both planner commands, so that they read alike and write into the
  // same fields. It captures nothing, since po is static.
  auto plannerDates = [](CLI::App* c) {
    c->add_option("--days", po.days, "Working days from the start date to the delivery date (default 10)")
        ->type_name("N");
    c->add_option("--from", po.from, "Start date (default today)")->type_name("YYYY-MM-DD");
  };
  auto* sim = kapa->add_subcommand("simulate", "Answer the queued planning requests with delivery dates");
  plannerDates(sim);
  sim->add_flag("--json", s.opt.json, "Output as JSON");
  sim->footer(
      "Each request in the queue (kapa/queue, or the shop's on a server) gets one record in AUF/AUFTRLT.DAT\n"
      "(week and date, both fillable) and moves to the answered ones; the next booking run books the dates\n"
      "into the orders. A request another planner is answering is left to it.\n\n"
      "Example:\n  q6aft kapa simulate --days 15");
  sim->callback([&s] { runSimulate(s, po); });

  auto* serve = kapa->add_subcommand("serve", "Answer planning requests as they come, until stopped");
  plannerDates(serve);
  // The bounds by number and by time belong to serve alone; simulate gets just the date options
  // and --json.
  serve->add_option("--requests", po.requests, "Stop after answering N requests (default: no bound)")->type_name("N");
  serve->add_option("--for", po.seconds, "Stop after S seconds (default: no bound)")->type_name("S");
  serve->add_option("--interval", po.interval, "Seconds between looks at an empty queue (default 1)")->type_name("S");
  serve->footer(
      "The shop's planner: run it on one machine of the shop (more than one is safe: each request is\n"
      "answered once). With a planning program in this workstation's host.json ('q6aft kapa planner') each\n"
      "request is handed to it as a file; without one the simulator answers. Workstations whose transfer\n"
      "finds a planner serving wait for its answer and book it at once. Ctrl-C or SIGTERM stops it after the\n"
      "request in hand. See docs/capacity.md.\n\n"
      "Example:\n  q6aft kapa serve --days 10");
  serve->callback([&s] { runServe(s, po); });
}

}  // namespace q6cli
