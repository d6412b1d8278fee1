// init: writes a complete installation, optionally with demo documents.
#include "cli.h"

#include <Q6Host/installation.h>

#include <iostream>

namespace q6cli {
namespace {

void runInit(Session& s, const std::string& dirText, bool demo) {
  fs::path dir = fs::absolute(dirText);
  if (fs::exists(dir) && !fs::is_directory(dir)) throw UserError(dir.string() + " exists and is not a folder");
  try {
    q6host::writeInstallation(dir);
  } catch (const q6host::InstallationError& e) {
    throw UserError(e.what());  // it names the file and the reason
  } catch (const fs::filesystem_error& e) {
    throw UserError(std::string("cannot write the installation: ") + e.what());
  }
  std::cout << "installation written to " << dir.string() << "\n";
  if (demo) {
    s.opt.home = dir.string();
    s.open();
    int n = importDemoDocuments(s);
    std::cout << n << " demo documents imported into " << (dir / "AUF").string() << "\n";
  }
}

}  // namespace

void addInitCommand(CLI::App& app, Session& s) {
  static std::string dir;
  static bool demo = false;
  auto* c = app.add_subcommand("init", "Write a complete installation into DIR");
  c->add_option("DIR", dir, "Folder of the new installation (created if missing)")->required();
  c->add_flag("--demo", demo, "Add demo documents of a window manufacturer (orders, quotations, invoices)");
  c->footer(
      "Writes host.json, DEUTSCH.ALT and the folders the area paths name; files already there are replaced.\n\n"
      "Example:\n  q6aft init ./demo --demo");
  c->callback([&s] { runInit(s, dir, demo); });
}

}  // namespace q6cli
