// shop status: what the shop on the server holds and who uses it now.
#include "cli.h"

#include <Q6Host/installation.h>

#include <recman/shop.h>

#include <iostream>

namespace q6cli {
namespace {

// Turns a status into the object that `--json` prints. Lock fields are passed on as raw values, so
// an empty file name or holder stays empty here, whereas lockText puts words in its place.
nlohmann::json asJson(const recman::ShopStatus& st) {
  nlohmann::json ws = nlohmann::json::array(), locks = nlohmann::json::array();
  for (const auto& w : st.workstations) ws.push_back({{"name", w.name}, {"user", w.user}, {"lastSeen", w.lastSeen}});
  for (const auto& l : st.locks)
    locks.push_back({{"file", l.file}, {"record", l.record}, {"exclusive", l.exclusive}, {"holder", l.holder},
                     {"client", l.client}, {"pid", l.pid}, {"since", l.since}});
  nlohmann::json j{{"server", st.server}, {"schemaVersion", st.schemaVersion}, {"files", st.files},
                   {"sessions", st.sessions}, {"sharedOpens", st.sharedOpens}, {"locks", locks}};
  // Null and an empty array differ: null means the server's schema does not record workstations,
  // [] that it does and none is listed.
  j["workstations"] = st.workstationsRecorded ? ws : nlohmann::json();
  // The key is left out when there is nothing to tell, so a reader of the JSON must test for it.
  if (!st.moved.empty()) j["moved"] = st.moved;
  return j;
}

// Builds one line of the text output. File "file A.DAT", record 12 and holder "ws1/eva" give
// "A.DAT record 12  held by ws1/eva (...)"; record 0 is worded as an exclusive open.
std::string lockText(const recman::ShopLock& l) {
  std::string what = l.file.empty() ? "a file no longer there" : l.file;
  // Searching backwards from position 0 tests the prefix alone. The substitute text above starts
  // with "a file", so it is not cut.
  if (what.rfind("file ", 0) == 0) what = what.substr(5);  // a plain file of the shop
  what += l.record ? " record " + std::to_string(l.record) : " (opened exclusively)";
  std::string holder = l.holder.empty() ? "a session without a name" : l.holder;
  return what + "  held by " + holder + " (" + l.client + ", server process " + std::to_string(l.pid) +
         ", connected " + l.since + ")";
}

void runStatus(Session& s) {
  s.open();
  // The pointer is used unchecked, which is why open() has to run first.
  const q6host::Installation& inst = *q6host::activeInstallation();
  if (inst.server.empty())
    throw UserError("the installation in " + inst.home.string() +
                    " keeps its files in its folders: it is no workstation of a shop on a server");
  recman::Options o = recman::Options::fromEnvironment();
  // Set after the environment was read, so the installation's server wins over one named there.
  o.server = inst.server;
  recman::Shop shop(o);
  recman::ShopStatus st;
  // A true result means failure; lastError() then holds the reason.
  if (shop.status(st)) throw UserError("cannot read the shop's status: " + shop.lastError());
  // Replaced before either output, so JSON and text both show this form and not the raw connection
  // string.
  st.server = recman::shownConninfo(inst.server);
  if (s.opt.json) {
    printJson(asJson(st));
    return;
  }
  std::cout << "server        " << st.server << "\n"
            << "schema        version " << st.schemaVersion << "\n"
            << "files         " << st.files << "\n"
            << "sessions      " << st.sessions << " on the shop's database now\n";
  if (!st.moved.empty()) std::cout << "moved         " << st.moved << "\n";
  // The same case that the JSON shows as null; a count of 0 would wrongly say that no workstation
  // ever connected.
  if (!st.workstationsRecorded) {
    std::cout << "workstations  not recorded: the server's schema is older than this program's\n";
  } else {
    std::cout << "workstations  " << st.workstations.size() << "\n";
    for (const auto& w : st.workstations)
      std::cout << "  " << padRight(w.name, 20) << padRight(w.user, 16) << "last seen " << w.lastSeen << "\n";
  }
  std::cout << "locks         " << st.locks.size() << " held now\n";
  for (const auto& l : st.locks) std::cout << "  " << lockText(l) << "\n";
  std::cout << "files open    " << st.sharedOpens << " (shared opens, by all sessions)\n";
}

}  // namespace

// The callback keeps a reference to the session, so `s` must live until the command line has been
// parsed and run.
void addShopCommands(CLI::App& app, Session& s) {
  auto* shop = app.add_subcommand("shop", "The shop on the database server: its workstations and locks");
  // Plain `q6aft shop` is refused: a subcommand has to follow.
  shop->require_subcommand(1);
  auto* status = shop->add_subcommand("status", "Show the server, schema, workstations, files and locks held now");
  status->add_flag("--json", s.opt.json, "Output as JSON");
  status->footer(
      "A workstation is listed once it has connected (any command run on it); its last activity is when it\n"
      "last connected. Locks are the record locks and exclusive opens held now, each with the holding\n"
      "session's name (workstation/user) and address.\n\n"
      "Example:\n  q6aft init ./ws1 --server 'host=db1 dbname=q6 user=q6ws'\n  q6aft --home ./ws1 shop status --json");
  status->callback([&s] { runStatus(s); });
  shop->footer("Example:\n  q6aft init ./ws2 --server 'host=db1 dbname=q6 user=q6ws' --workstation ws2\n"
               "  q6aft --home ./ws2 shop status");
}

}  // namespace q6cli
