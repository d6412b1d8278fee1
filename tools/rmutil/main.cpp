// rmutil: the record-manager file utility.
#include "rmutil.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"rmutil: inspect, dump, save, load and check record-manager files"};
  app.require_subcommand(1);
  std::string file, spec, path;
  int key = 0;
  bool json = false, replace = false;

  auto* stat = app.add_subcommand("stat", "Show the file's specification, keys and record count")
                   ->footer("Example: rmutil stat data/AUFTVE02.DTA");
  stat->add_option("FILE", file, "record-manager file")->required();
  stat->add_flag("--json", json, "print the specification as JSON (the form create reads)");

  auto* dump = app.add_subcommand("dump", "Print the records in key order")
                   ->footer("Example: rmutil dump data/AUFTVE02.DTA --key 1 --json");
  dump->add_option("FILE", file, "record-manager file")->required();
  dump->add_option("--key", key, "key number to order by (default 0)");
  dump->add_flag("--json", json, "one JSON object per record");

  auto* create = app.add_subcommand("create", "Create an empty file from a JSON specification")
                     ->footer("Example: rmutil create new.dta --spec spec.json   (see rmutil stat --json)");
  create->add_option("FILE", file, "file to create")->required();
  create->add_option("--spec", spec, "JSON specification")->required();
  create->add_flag("--replace", replace, "replace an existing file");

  auto* save = app.add_subcommand("save", "Write the specification and every record to a JSON-lines file")
                   ->footer("Example: rmutil save data/AUFTVE02.DTA orders.jsonl");
  save->add_option("FILE", file, "record-manager file")->required();
  save->add_option("OUT", path, "output file")->required();

  auto* load = app.add_subcommand("load", "Create a file from a save file, records byte for byte")
                   ->footer("Example: rmutil load copy.dta orders.jsonl --replace");
  load->add_option("FILE", file, "file to create")->required();
  load->add_option("IN", path, "save file written by rmutil save")->required();
  load->add_flag("--replace", replace, "replace an existing file");

  auto* check = app.add_subcommand("check", "Check the file's integrity and its key indexes")
                    ->footer("Exit codes: 0 clean, 1 problems found (each printed), 2 the file cannot be opened.\n"
                            "Example: rmutil check data/AUFTVE02.DTA");
  check->add_option("FILE", file, "record-manager file")->required();

  CLI11_PARSE(app, argc, argv);
  try {
    if (*stat) return rmutil::cmdStat(file, json);
    if (*dump) return rmutil::cmdDump(file, key, json);
    if (*create) return rmutil::cmdCreate(file, spec, replace);
    if (*save) return rmutil::cmdSave(file, path);
    if (*load) return rmutil::cmdLoad(file, path, replace);
    if (*check) return rmutil::cmdCheck(file);
  } catch (const rmutil::Failure& f) {
    std::cerr << "rmutil: " << f.what() << "\n";
    return f.exitCode;
  } catch (const std::exception& e) {
    std::cerr << "rmutil: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
