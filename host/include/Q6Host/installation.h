// The installation folder the reference host runs on: host.json with the
// context values and the host's stores, and the data folders the area paths
// name. Schema: docs/installation.md.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class Q_Global;

namespace q6host {

// A missing or broken installation; what() says what is wrong and where.
class InstallationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One text of a text block: `width` characters at byte offset `at`.
struct BlockText {
  int at = 0;
  int width = 0;
  std::u16string text;
};

// A record of fixed texts as the text store hands it out; bytes not covered
// by a text are blanks.
struct TextBlock {
  int length = 0;  // bytes
  std::vector<BlockText> texts;
};

struct VatRate {
  std::u16string code;
  std::u16string rate;  // numeric text, "." as decimal point
  std::u16string text;
};

// One entry of the host's currency table, by the fields of `waehrungtype`
// (texts are cut or blank-padded to the record's widths).
struct Currency {
  std::u16string schluessel;  // key, e.g. "EUR"
  std::u16string schluessel2;
  std::u16string text30;
  std::u16string text15;
  std::u16string nachkommastellen;  // one digit
  std::u16string merkmal;           // five flag characters
  std::u16string zeichen1;
  std::u16string zeichen2;
  std::u16string text34;
};

struct Installation {
  std::filesystem::path home;  // absolute folder holding host.json
  std::u16string program = u"AUFTSTEU";
  std::u16string user;
  std::u16string display;
  std::array<std::filesystem::path, 3> areas;  // absolute folders
  std::map<int, std::u16string> generalSettings;
  std::array<std::u16string, 6> systemData;
  std::map<std::string, TextBlock> textBlocks;  // by canonical key, e.g. "AUFVWBTR1"
  std::vector<VatRate> vat;
  std::filesystem::path settingsDatabase;  // absolute
  std::vector<Currency> currencies;        // the currency table
  // The capacity planning program that callkapa runs on each queued request
  // (absolute; empty: requests are only queued), and its time bound.
  std::filesystem::path planningProgram;
  double planningTimeoutSeconds = 30;
  // A libpq connection string naming the database server that holds the
  // record-manager files; empty: they are files in the area folders. Never a
  // password (libpq's password file or PGPASSWORD supply it).
  std::string server;
  // The workstation's name in its shop (host.json "workstation"; the host
  // name when absent): lock holders and the shop's list of workstations
  // name it.
  std::string workstation;
};

// The name of this machine, as a workstation name defaults to it.
std::string defaultWorkstationName();

// Reads dir/host.json; throws InstallationError naming the fault.
Installation loadInstallation(const std::filesystem::path& dir);

// Makes `installation` the one the host services of this process read, and
// fills `context` from it (area paths, program name, display text, fresh
// position blocks). The context is also made the active one.
void activate(const Installation& installation, Q_Global& context);
// Loads and activates in one step.
const Installation& activate(const std::filesystem::path& dir, Q_Global& context);
// The active installation, nullptr before activate.
const Installation* activeInstallation();
void deactivate();

// Whether the record manager of the active installation can reach its
// files; false with one line saying why (cannot reach the server, refused:
// authentication or a missing grant named, a schema of another version).
bool recordManagerReady(std::string& why);

// A record-manager file as a message names it: its path, or on a server
// installation its name there ("AUFVW/AUFTVE02.DTA on the shop's server"),
// never a local path that holds nothing.
std::string shownFileName(const std::filesystem::path& path);

// A record-manager status for a message: "record-manager status 46" and,
// where the record manager knows it, the cause (the server's words for 20,
// 46, 2 and 18 on a server, who holds the lock for 84 and 85).
std::string recordManagerTrouble(short status);

// The last lock conflict (status 84 or 85) a record-manager call of this
// process met: how many there were so far, and who held the lock, e.g.
// "workstation ws2 (user MEIER) since 10:42:07" (empty when unknown).
struct LockConflict {
  unsigned long count = 0;
  std::string holder;
};
LockConflict lastLockConflict();

// Names of the record-manager files directly in `folder`: files of the
// folder, or those the active installation's server holds under it.
std::vector<std::string> recordManagerFiles(const std::filesystem::path& folder);

// An area path as the module uses it: the folder's absolute path with "\" as
// separator and a trailing "\" ("/srv/q6/AUF" gives "\srv\q6\AUF\").
std::u16string areaPathText(const std::filesystem::path& folder);

// The canonical text-block key: the eight-character module name followed by
// the block number; blanks dropped, upper case, leading zeros of the number
// dropped ("aufvwbtr 01" gives "AUFVWBTR1", "AUFTE004 2" "AUFTE0042").
std::string textBlockKey(std::u16string_view key);

struct InstallOptions {
  std::string program = "AUFTSTEU";
  std::string user = "BENUTZER";
  // Area paths relative to the installation folder (or absolute).
  std::array<std::string, 3> areas = {".", "AUFVW", "SYSTEM"};
  // Written as KAPA.INI (section Norvik6Liefertermin, key UebergebeLT) when >= 0.
  int kapaBookingMode = -1;
  // The record-manager files on this database server (libpq connection
  // string, no password) instead of in the folders.
  std::string server;
};

// Writes a complete installation into `dir` (created if missing): host.json
// with German default texts, the folders the area paths name (with "AUF"
// below area 1), DEUTSCH.ALT in area 3 and an empty settings database.
// Existing files are overwritten.
void writeInstallation(const std::filesystem::path& dir, const InstallOptions& options = {});

// The default installation description as writeInstallation stores it.
Installation defaultInstallation(const std::filesystem::path& dir, const InstallOptions& options = {});
// Writes `installation` as dir/host.json (paths stored relative to dir where
// they lie below it).
void saveInstallation(const Installation& installation, const std::filesystem::path& dir);

}  // namespace q6host
