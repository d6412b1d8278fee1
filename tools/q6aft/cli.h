// Shared pieces of the q6aft command families: global options, finding the
// installation, input checks, output helpers and error reporting.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

class B_String;

namespace q6cli {

namespace fs = std::filesystem;

// A failure the user can act on: printed as one line, no stack of detail.
struct UserError : std::runtime_error {
  explicit UserError(const std::string& what, int exitCode = 1) : std::runtime_error(what), code(exitCode) {}
  int code;
};

struct Options {
  std::string home;     // --home
  bool yes = false;     // answer every question with yes
  bool no = false;      // answer every question with no
  std::string answers;  // file of answers, one a line
  bool json = false;    // data as JSON (per command)
};

// What a command runs against: the options and, once loaded, the installation.
class Session {
 public:
  explicit Session(Options& o) : opt(o) {}
  Options& opt;

  // The installation folder: --home, else Q6AFT_HOME, else the current folder.
  fs::path homeDir() const;
  // Loads the installation and installs the host context and message port.
  // Throws UserError with one line saying what is wrong and how to fix it.
  void open();
  // Like open() but only when an installation is there; never fails.
  void openIfPresent();
  bool isOpen() const { return open_; }
  // Messages the module showed so far: notices, and questions answered no.
  size_t notices() const;
  size_t declines() const;

 private:
  bool open_ = false;
};

// Document kinds "01" to "06"; anything else is a UserError.
std::string checkKind(const std::string& kind);
// Document numbers: 1 to 8 characters, no blank-only, no separators.
std::string checkDocNr(const std::string& docnr);

// Refuses (exit 2) a text that holds a control character, naming `what`.
const std::string& plainText(const std::string& what, const std::string& text);
// A whole number in [low, high] from a command line, else a UserError (exit 2).
long wholeNumber(const std::string& what, const std::string& text, long low, long high);
// A workstation's name (letters, digits, "-", "_", ".", at most 40) and a
// user's (no control character, not blank, at most 40 characters); a name
// that is neither is a UserError saying why.
std::string checkWorkstationName(const std::string& name);
std::string checkUserName(const std::string& name);

// A read-only installation or medium: requireWritable throws a UserError that
// says so, for `what` the command would write into `folder`. storageNote is
// ": the installation is read-only (..)" when `folder` cannot be written,
// ": the disk holding .. is full" when its disk is, else "".
// Neither applies to a server installation (onServer), whose record-manager
// files are on the server.
void requireWritable(const fs::path& folder, const std::string& what);
bool onServer();
std::string storageNote(const fs::path& folder);

// "1 invoice", "3 invoices": a count with its noun in the right number
// (`many` when the plural is not `one` + "s").
std::string counted(size_t n, const std::string& one, const std::string& many = "");
// A stored text for a text row on a terminal: control characters escaped
// (\x1b); JSON output carries the text as it is.
std::string shownText(const std::string& utf8);

// Prints JSON (two-space indent) to stdout.
void printJson(const nlohmann::json& j);
// The same, keeping the order the fields were put in.
void printOrderedJson(const nlohmann::ordered_json& j);
// Pads or cuts a UTF-8 text to a display width in characters.
std::string padRight(const std::string& s, size_t width);
size_t displayWidth(const std::string& s);

// Reads a JSON file ("-": standard input); a missing or malformed file is
// one UserError line.
nlohmann::json readJsonFile(const fs::path& file);

// Runs one operation of the module; an escaping runtime error becomes a
// UserError carrying the one-line report (name, number, source and line,
// the operation's error-line code and its last step line).
void runOperation(const std::function<void()>& op);

// Imports the demo documents into the open installation; returns their count.
int importDemoDocuments(Session& s);

// Family registration: each adds its subcommands to the app.
void addNumberCommands(CLI::App& app, Session& s);
void addInitCommand(CLI::App& app, Session& s);
void addDocCommands(CLI::App& app, Session& s);
void addCaptureCommands(CLI::App& app, Session& s);
void addListCommand(CLI::App& app, Session& s);
void addAreaCommand(CLI::App& app, Session& s);
void addAdoptCommands(CLI::App& app, Session& s);
void addDunningCommands(CLI::App& app, Session& s);
void addSettingsCommands(CLI::App& app, Session& s);
void addDeliveryCommands(CLI::App& app, Session& s);
void addBiCommands(CLI::App& app, Session& s);
void addKapaCommands(CLI::App& app, Session& s);
void addTransferCommand(CLI::App& app, Session& s);
void addConfigCommands(CLI::App& app, Session& s);
void addShopCommands(CLI::App& app, Session& s);
void addBackupCommand(CLI::App& app, Session& s);
void addServeCommand(CLI::App& app, Session& s);

}  // namespace q6cli
