// init: writes a complete installation, optionally with demo documents.
#include "cli.h"

#include <Q6Host/installation.h>

#include <iostream>

namespace q6cli {
namespace {

void runInit(Session& s, const std::string& dirText, bool demo, int bookingMode, const std::string& server) {
  fs::path dir = fs::absolute(dirText);
  if (fs::exists(dir) && !fs::is_directory(dir)) throw UserError(dir.string() + " exists and is not a folder");
  try {
    q6host::InstallOptions options;
    options.kapaBookingMode = bookingMode;
    options.server = server;
    q6host::writeInstallation(dir, options);
  } catch (const q6host::InstallationError& e) {
    throw UserError(e.what());  // it names the file and the reason
  } catch (const fs::filesystem_error& e) {
    throw UserError(std::string("cannot write the installation: ") + e.what());
  }
  if (!s.opt.json) {
    std::cout << "installation written to " << dir.string() << "\n";
    if (!server.empty()) std::cout << "record-manager files on the server " << server << "\n";
  }
  int n = 0;
  if (demo) {
    s.opt.home = dir.string();
    s.open();
    n = importDemoDocuments(s);
    if (!s.opt.json) std::cout << n << " demo documents imported into " << (dir / "AUF").string() << "\n";
  }
  if (s.opt.json) printJson({{"installation", dir.string()}, {"server", server}, {"demo_documents", n}});
}

}  // namespace

void addInitCommand(CLI::App& app, Session& s) {
  static std::string dir;
  static bool demo = false;
  static int bookingMode = -1;
  static std::string server;
  auto* c = app.add_subcommand("init", "Write a complete installation into DIR");
  c->add_option("DIR", dir, "Folder of the new installation (created if missing)")->required();
  c->add_flag("--demo", demo, "Add demo documents of a window manufacturer (orders, quotations, invoices)");
  c->add_option("--booking-mode", bookingMode,
                "Write KAPA.INI for the booking run: 1 orders not printed as original, 2 every order")
      ->type_name("N")
      ->check(CLI::Range(0, 32767));
  c->add_option("--server", server,
                "Keep the record-manager files on this PostgreSQL server (libpq connection string, no password)")
      ->type_name("CONNINFO");
  c->add_flag("--json", s.opt.json, "What was written, as JSON");
  c->footer(
      "Writes host.json, DEUTSCH.ALT and the folders the area paths name; files already there are replaced.\n\n"
      "With --server the order management, documents and other record-manager files live on the database\n"
      "server, shared by every workstation whose installation names it; each workstation keeps its own folder.\n\n"
      "Example:\n  q6aft init ./demo --demo\n  q6aft init ./ws1 --demo --server 'host=db1 dbname=q6 user=q6'");
  c->callback([&s] { runInit(s, dir, demo, bookingMode, server); });
}

}  // namespace q6cli
