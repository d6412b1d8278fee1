// rmutil: the record-manager file utility.
#include "rmutil.h"

#include <CLI/CLI.hpp>
#include <recman/shop.h>

#include <filesystem>
#include <iostream>

// One run parses exactly one command, so the subcommands can share the same few locals: file,
// path, json and replace are bound several times. Parsing only fills them. After it the file name
// is resolved for a server, folders that were moved away are refused, and the chosen command's
// result becomes the exit code.
int main(int argc, char** argv) {
  CLI::App app{"rmutil: inspect, dump, save, load, check and migrate record-manager files"};
  app.name("rmutil");
  app.require_subcommand(1);
  // Set before the subcommands are added, because they inherit it when they are created. It lets
  // --server and --root stand after the command name too, as in the migrate example.
  app.fallthrough();
  app.set_version_flag("--version", "rmutil " Q6AFT_VERSION);
  app.footer(
      "FILE is a record-manager file: in an installation the documents (AUF/24000311.AUF) and, once\n"
      "captured, the order management (AUFVW/AUFTVE02.DTA for orders).\n"
      "Run 'rmutil COMMAND --help' for a command's options and an example.\n\n"
      "Example:\n  rmutil stat AUF/24000311.AUF && rmutil check AUF/24000311.AUF");
  // A reference, so --server is stored in the very options the commands read later; without the
  // option, the value already there stays.
  recman::Options& options = rmutil::engineOptions();
  app.add_option("--server", options.server,
                 "Files on this PostgreSQL server (libpq connection string; default $RECMAN_SERVER)")
      ->type_name("CONNINFO");
  std::string root = ".";
  app.add_option("--root", root, "On a server, FILE names are taken relative to this installation folder")
      ->type_name("DIR");
  std::string file, spec, path;
  int key = 0;
  bool json = false, replace = false;

  auto* stat = app.add_subcommand("stat", "Show the file's specification, keys and record count")
                   ->footer("Example:\n  rmutil stat AUF/24000311.AUF --json");
  stat->add_option("FILE", file, "record-manager file")->required();
  stat->add_flag("--json", json, "print the specification as JSON (the form create reads)");

  auto* dump = app.add_subcommand("dump", "Print the records in key order")
                   ->footer("Example:\n  rmutil dump AUF/24000311.AUF --key 0 --json");
  dump->add_option("FILE", file, "record-manager file")->required();
  dump->add_option("--key", key, "key number to order by (default 0)");
  dump->add_flag("--json", json, "one JSON object per record");

  auto* create = app.add_subcommand("create", "Create an empty file from a JSON specification")
                     ->footer("The specification is the form 'rmutil stat --json' prints.\n\n"
                             "Example:\n  rmutil stat AUF/24000311.AUF --json > spec.json && rmutil create new.dta --spec spec.json");
  create->add_option("FILE", file, "file to create")->required();
  create->add_option("--spec", spec, "JSON specification")->required();
  create->add_flag("--replace", replace, "replace an existing file");

  auto* save = app.add_subcommand("save", "Write the specification and every record to a JSON-lines file")
                   ->footer("Example:\n  rmutil save AUF/24000311.AUF order.jsonl");
  save->add_option("FILE", file, "record-manager file")->required();
  save->add_option("OUT", path, "output file")->required();

  auto* load = app.add_subcommand("load", "Create a file from a save file, records byte for byte")
                   ->footer("Example:\n  rmutil save AUF/24000311.AUF order.jsonl && rmutil load copy.dta - --replace < order.jsonl");
  load->add_option("FILE", file, "file to create")->required();
  load->add_option("IN", path, "save file written by rmutil save; - reads standard input")->required();
  load->add_flag("--replace", replace, "replace an existing file");

  auto* check = app.add_subcommand("check", "Check the file's integrity and its key indexes")
                    ->footer("Exit codes: 0 clean, 1 problems found (each printed), 2 the file cannot be opened.\n"
                            "Example:\n  rmutil check AUF/24000311.AUF");
  check->add_option("FILE", file, "record-manager file")->required();

  auto* migrate = app.add_subcommand("migrate", "Copy an installation's record-manager files to --server or back")
                      ->footer("Example:\n  rmutil migrate . --to-server --server 'host=db1 dbname=q6'\n"
                               "  rmutil migrate . --to-folders --replace --server 'host=db1 dbname=q6'");
  migrate->add_option("DIR", path, "installation folder")->required();
  bool toServer = false, toFolders = false;
  auto* ts = migrate->add_flag("--to-server", toServer, "from the folders to the server");
  auto* tf = migrate->add_flag("--to-folders", toFolders, "from the server into the folders");
  // Giving both flags is already a parse error. Giving neither is not, and is caught only before
  // cmdMigrate is called.
  ts->excludes(tf);
  migrate->add_flag("--replace", replace, "replace files that exist at the target");

  try {
    // CLI11 reports help and version as exceptions derived from ParseError. Their handlers must
    // therefore come before the one for ParseError, or --help would end as an error with exit code
    // 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // help() hands over to the subcommand that was parsed, so 'rmutil stat --help' shows the
    // options and the example of stat.
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    // One line, as every other error.
    std::cerr << "rmutil: " << e.what() << " (see rmutil --help)\n";
    return 2;
  }
  // Done after parsing, since root is known only then. Run in /srv/q6, --root ../plant gives
  // /srv/plant, and with a server the FILE AUF/24000311.AUF becomes /srv/plant/AUF/24000311.AUF.
  // An absolute FILE is left as it is.
  options.serverRoot = std::filesystem::absolute(root).lexically_normal().string();
  // On a server a relative FILE names the file of the installation folder.
  if (!options.server.empty() && !file.empty() && std::filesystem::path(file).is_relative())
    file = (std::filesystem::path(options.serverRoot) / file).string();
  try {
    // Files moved to a server are not opened where they were.
    if (options.server.empty() && !file.empty())
      for (auto p = std::filesystem::absolute(file).parent_path(); !p.empty(); p = p.parent_path()) {
        // Looks in the file's own folder and then in each one above it, so a note in the
        // installation folder also covers its subfolders: for /srv/q6/AUF/x.AUF the folders are
        // /srv/q6/AUF, /srv/q6, /srv and /. It applies to files about to be created as well.
        if (std::filesystem::exists(p / recman::kMovedNote))
          throw rmutil::Failure("the record-manager files of " + p.string() + " were moved to a server (" +
                                    recman::kMovedNote + "): name it with --server CONNINFO --root " + p.string(),
                                2);
        // The parent of the root is the root itself, so the loop's test for an empty path would
        // not end the walk.
        if (p == p.root_path()) break;
      }
    // A subcommand converts to true when it was the one parsed.
    if (*stat) return rmutil::cmdStat(file, json);
    if (*dump) return rmutil::cmdDump(file, key, json);
    if (*create) return rmutil::cmdCreate(file, spec, replace);
    if (*save) return rmutil::cmdSave(file, path);
    if (*load) return rmutil::cmdLoad(file, path, replace);
    if (*check) return rmutil::cmdCheck(file);
    if (*migrate) {
      // With both flags ruled out by the parser, toServer alone is enough to pass on: false then
      // means into the folders.
      if (!toServer && !toFolders) throw rmutil::Failure("migrate needs --to-server or --to-folders", 2);
      return rmutil::cmdMigrate(path, toServer, replace);
    }
  } catch (const rmutil::Failure& f) {
    // Failure is itself a std::exception and has to be caught first, or its own exit code, such as
    // 2 for a wrong call, would turn into 1.
    std::cerr << "rmutil: " << f.what() << "\n";
    return f.exitCode;
  } catch (const std::exception& e) {
    std::cerr << "rmutil: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
