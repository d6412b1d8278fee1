// q6aft: the reference host on the command line.
#include "cli.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  using namespace q6cli;
  Options opt;
  Session session(opt);

  CLI::App app{"q6aft: order processing for window manufacturers, on the command line."};
  app.name("q6aft");
  app.require_subcommand(1);
  app.fallthrough();  // global options may follow the command
  app.footer(
      "The installation is --home DIR, else $Q6AFT_HOME, else the current folder.\n"
      "Run 'q6aft COMMAND --help' for a command's options and an example.\n\n"
      "Example:\n  q6aft init ./demo --demo && cd demo && q6aft capture --all 02 && q6aft list 02");
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", "q6aft " Q6AFT_VERSION);
  app.add_option("--home", opt.home, "Installation folder")->type_name("DIR");
  auto* yes = app.add_flag("--yes,-y", opt.yes, "Answer every question of the module with yes");
  auto* no = app.add_flag("--no,-n", opt.no, "Answer every question of the module with no");
  auto* answers = app.add_option("--answers", opt.answers, "Answers to the module's questions, one a line")
                      ->type_name("FILE");
  yes->excludes(no)->excludes(answers);
  no->excludes(answers);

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
  addServeCommand(app, session);

  try {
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
    std::cerr << "q6aft: " << e.what() << " (see q6aft --help)\n";
    return 2;
  } catch (const UserError& e) {
    std::cerr << "q6aft: " << e.what() << "\n";
    return e.code;
  } catch (const std::exception& e) {
    std::cerr << "q6aft: " << e.what() << "\n";
    return 1;
  }
  std::fflush(stdout);
  return 0;
}
