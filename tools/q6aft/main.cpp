// q6aft: the reference host on the command line.
#include "cli.h"

#include <Q6Host/input_checks.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// The command named on the line (global options and their values skipped);
// empty when there is none.
std::string commandWord(int argc, char** argv) {
  // Runs before the real parse and knows just enough of the options to step over them: in "--home
  // ./demo list 02" it skips two words and gives "list". "--home=./demo" is one word and needs no
  // extra step. A global option that takes a separate value must be added to the test below, or
  // its value would be taken for the command.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") return i + 1 < argc ? argv[i + 1] : "";
    if (a.rfind('-', 0) != 0) return a;
    if ((a == "--home" || a == "--answers") && i + 1 < argc) ++i;
  }
  return "";
}

// The help of `names` (a command and its subcommands), as --help shows it.
std::string helpOf(CLI::App& app, const std::vector<std::string>& names) {
  // Walks down one name at a time. `prefix` gathers the parents only, as help() adds the last name
  // itself: for "delivery-dates add" it is "q6aft delivery-dates".
  CLI::App* at = &app;
  std::string prefix;  // the usage line names the command as typed
  for (const auto& n : names) {
    prefix += (prefix.empty() ? "" : " ") + at->get_name();
    auto subs = at->get_subcommands([&](CLI::App* c) { return c->get_name() == n; });
    // The suggestion is drawn from the commands at this level, so a mistyped subcommand is
    // compared with its own family.
    if (subs.empty()) {
      std::vector<std::string> known;
      for (auto* c : at->get_subcommands([](CLI::App*) { return true; })) known.push_back(c->get_name());
      std::string near = q6host::nearestName(n, known);
      throw q6cli::UserError("unknown command '" + q6host::printable(n) + "'" +
                                 (at == &app ? "" : " of " + at->get_name()) +
                                 (near.empty() ? "" : ": did you mean '" + near + "'?") + " (see q6aft --help)",
                             2);
    }
    at = subs.front();
  }
  return at->help(prefix);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace q6cli;
  Options opt;
  Session session(opt);

  CLI::App app{"q6aft: order processing for window manufacturers, on the command line."};
  app.name("q6aft");
  // Exactly one command; a line without any ends as a ParseError below.
  app.require_subcommand(1);
  app.fallthrough();  // global options may follow the command
  app.footer(
      "The installation is --home DIR, else $Q6AFT_HOME, else the current folder.\n"
      "Run 'q6aft COMMAND --help' for a command's options and an example.\n\n"
      "Example:\n  q6aft init ./demo --demo && q6aft --home ./demo list 02");
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", "q6aft " Q6AFT_VERSION);
  app.add_option("--home", opt.home, "Installation folder")->type_name("DIR");
  auto* yes = app.add_flag("--yes,-y", opt.yes, "Answer every question of the module with yes");
  auto* no = app.add_flag("--no,-n", opt.no, "Answer every question of the module with no");
  auto* answers = app.add_option("--answers", opt.answers, "Answers to the module's questions, one a line")
                      ->type_name("FILE");
  // Together with the next line this leaves at most one of --yes, --no and --answers on a line.
  yes->excludes(no)->excludes(answers);
  no->excludes(answers);

  // Commands are added after the settings above, because a subcommand takes over fallthrough and
  // the option defaults when it is created.
  addInitCommand(app, session);
  addDocCommands(app, session);
  addCaptureCommands(app, session);
  addListCommand(app, session);
  addAreaCommand(app, session);
  addNumberCommands(app, session);
  addAdoptCommands(app, session);
  addDunningCommands(app, session);
  addSettingsCommands(app, session);
  addDeliveryCommands(app, session);
  addBiCommands(app, session);
  addKapaCommands(app, session);
  addTransferCommand(app, session);
  addConfigCommands(app, session);
  addShopCommands(app, session);
  addBackupCommand(app, session);
  addServeCommand(app, session);

  // Static, so it outlives the setup and the callback can use it without capturing it.
  static std::vector<std::string> helpFor;
  auto* help = app.add_subcommand("help", "Show the help of a command (the same as COMMAND --help)");
  help->add_option("COMMAND", helpFor, "A command and, for a family, its subcommand");
  help->footer("Example:\n  q6aft help delivery-dates add");
  // Runs inside app.parse, so an unknown name thrown by helpOf reaches the handlers below.
  help->callback([&app] { std::cout << (helpFor.empty() ? app.help() : helpOf(app, helpFor)); });

  try {
    if (std::string word = commandWord(argc, argv); !word.empty()) {
      std::vector<std::string> known;
      for (auto* c : app.get_subcommands([](CLI::App*) { return true; })) known.push_back(c->get_name());
      // Called for its error alone: an unknown first word gets the message with a suggestion
      // instead of the parser's own.
      if (std::find(known.begin(), known.end(), word) == known.end()) helpOf(app, {word});
    }
    // Also runs the chosen command. The help and version cases derive from ParseError, so their
    // handlers must stay ahead of it, or --help would end as an error with code 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();  // delegates to the chosen command
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << "q6aft: " << q6host::printable(e.what()) << " (see q6aft --help)\n";
    return 2;
  } catch (const UserError& e) {
    // Whatever a message echoes, it stays one line.
    std::cerr << "q6aft: " << q6host::printable(e.what()) << "\n";
    // The error brings its own code, such as 2 for wrong usage; other exceptions give 1.
    return e.code;
  } catch (const std::exception& e) {
    std::cerr << "q6aft: " << q6host::printable(e.what()) << "\n";
    return 1;
  }
  std::fflush(stdout);
  return 0;
}
