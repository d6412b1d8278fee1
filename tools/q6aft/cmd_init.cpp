// init: writes a complete installation, optionally with demo documents; on a
// server it joins the shop the server holds, or creates it.
#include "cli.h"

#include <Q6Host/installation.h>
#include <Pevra/B_String.h>
#include <Q6Host/input_checks.h>

#include <recman/shop.h>

#include <iostream>

namespace q6cli {
namespace {

// Filled by CLI11 and passed on to runInit. An empty string means that the option was not given,
// and a bookingMode of -1 means the same, since the option's range starts at 0.
struct InitArgs {
  std::string dir, server, workstation, user;
  bool demo = false, force = false;
  int bookingMode = -1;
};

// What an installation folder holds, in a few words, for the refusal.
std::string describe(const fs::path& dir) {
  // The folder may hold a host.json that cannot be loaded. This function is called while a refusal
  // is being put together, so the load error becomes part of that text instead of replacing it.
  try {
    q6host::Installation inst = q6host::loadInstallation(dir);
    std::string who = "user " + B_String(inst.user).utf8();
    if (!inst.server.empty())
      return "workstation " + inst.workstation + " (" + who + ") of the shop on " + recman::shownConninfo(inst.server);
    return "an installation with its files in its folders (" + who + ")";
  } catch (const q6host::InstallationError& e) {
    return std::string("a broken installation (") + e.what() + ")";
  }
}

void runInit(Session& s, const InitArgs& a) {
  // Made absolute because the path later becomes the session's home and appears in messages, where
  // it should not depend on the current folder. "./a/../demo" under /home/x becomes
  // "/home/x/demo".
  fs::path dir = fs::absolute(a.dir).lexically_normal();
  if (fs::exists(dir) && !fs::is_directory(dir)) throw UserError(dir.string() + " exists and is not a folder");
  // host.json is what marks a folder as an installation. A folder with other files but without
  // host.json is accepted even without --force.
  if (fs::exists(dir / "host.json") && !a.force)
    throw UserError(dir.string() + " already holds " + describe(dir) +
                    ": nothing written; --force writes it again (change one setting with 'q6aft config set')");
  q6host::InstallOptions options;
  options.kapaBookingMode = a.bookingMode;
  options.server = a.server;
  // Demo documents may go only into a shop that this call creates, so joining an existing one is
  // ruled out when --demo and --server come together. Without a server there is no shop to protect
  // and the flag stays false.
  options.newShopOnly = a.demo && !a.server.empty();
  // Workstation and user are checked and set only when given; otherwise the defaults in
  // InstallOptions stand.
  if (!a.workstation.empty()) options.workstation = checkWorkstationName(a.workstation);
  if (!a.user.empty()) options.user = checkUserName(a.user);
  int demoDocuments = 0;
  q6host::InstallResult result;
  try {
    // The lambda is called by writeInstallation and imports the demo documents from there. The
    // home has to be set before s.open(), so that the session opens the new folder and not the one
    // it would find otherwise. demoDocuments is captured by reference to bring the count out.
    result = q6host::writeInstallation(dir, options, [&](const q6host::Installation&) {
      if (!a.demo) return;
      s.opt.home = dir.string();
      s.open();
      demoDocuments = importDemoDocuments(s);
    });
  } catch (const q6host::InstallationError& e) {
    throw UserError(e.what());  // it names the file and the reason
  } catch (const fs::filesystem_error& e) {
    throw UserError(std::string("cannot write the installation: ") + e.what());
  }
  // Loaded again from disk, so the report shows what was stored, including values the user did not
  // give, such as the default workstation name.
  const q6host::Installation inst = q6host::loadInstallation(dir);
  // Also serves as the flag below: an empty shop means a folder installation, and neither "joined"
  // nor "created" is reported. The text is the displayable form of the connection string, not the
  // string as typed.
  const std::string shop = a.server.empty() ? "" : recman::shownConninfo(a.server);
  if (s.opt.json) {
    nlohmann::json j{{"folder", dir.string()}, {"workstation", inst.workstation}, {"user", B_String(inst.user).utf8()}};
    if (!shop.empty()) {
      j["server"] = shop;
      j["shop"] = result.joined ? "joined" : "created";
    }
    if (result.joined) j["shopFiles"] = result.shopFiles;
    if (a.demo) j["demoDocuments"] = demoDocuments;
    printJson(j);
    return;
  }
  std::cout << "installation written to " << dir.string() << "\n";
  if (result.joined)
    std::cout << "joined shop " << shop << " with " << result.shopFiles << " files as workstation " << inst.workstation
              << " (nothing changed on the server)\n";
  else if (!shop.empty())
    std::cout << "created shop " << shop << " as workstation " << inst.workstation << "\n";
  if (a.demo) std::cout << demoDocuments << " demo documents imported into " << (dir / "AUF").string() << "\n";
}

}  // namespace

void addInitCommand(CLI::App& app, Session& s) {
  // Static because the callback reads it during parsing, when this function has long returned.
  static InitArgs a;
  auto* c = app.add_subcommand("init", "Write a complete installation into DIR, or join a shop on a server");
  c->add_option("DIR", a.dir, "Folder of the new installation (created if missing)")->required();
  c->add_flag("--demo", a.demo, "Add demo documents of a window manufacturer (orders, quotations, invoices)");
  // The lower bound of 0 keeps the user from entering -1, the value that means "not given". The
  // upper bound of 32767 is the largest signed 16-bit number.
  c->add_option("--booking-mode", a.bookingMode,
                "Write KAPA.INI for the booking run: 1 orders not printed as original, 2 every order")
      ->type_name("N")
      ->check(CLI::Range(0, 32767));
  c->add_option("--server", a.server,
                "Keep the record-manager files on this PostgreSQL server (libpq connection string, no password)")
      ->type_name("CONNINFO");
  c->add_option("--workstation", a.workstation, "This workstation's name in its shop (default: the host name)")
      ->type_name("NAME");
  c->add_option("--user", a.user, "The user whose settings the module reads (default BENUTZER)")->type_name("NAME");
  c->add_flag("--force", a.force, "Write over an installation that DIR already holds");
  c->add_flag("--json", s.opt.json, "Say what was written as JSON");
  c->footer(
      "Writes host.json, DEUTSCH.ALT and the folders the area paths name. A folder that already holds an\n"
      "installation is refused unless --force is given.\n\n"
      "With --server the order management, documents and other record-manager files live on the database\n"
      "server: the shop, shared by every workstation whose installation names it. When the server already\n"
      "holds a shop, init joins it: it writes only DIR and changes nothing on the server (--demo and\n"
      "--booking-mode are then refused). Otherwise it creates the shop; two workstations that start at\n"
      "once are taken in turn, one creates and the other joins.\n\n"
      "Example:\n  q6aft init ./demo --demo\n"
      "  q6aft init ./ws1 --demo --server 'host=db1 dbname=q6 user=q6ws'\n"
      "  q6aft init ./ws2 --server 'host=db1 dbname=q6 user=q6ws' --workstation ws2 --user MEIER");
  // a is static and needs no capture; s is held by reference and has to outlive app.
  c->callback([&s] { runInit(s, a); });
}

}  // namespace q6cli
