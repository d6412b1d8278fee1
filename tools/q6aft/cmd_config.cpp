// config show | set: the settings of a workstation (its host.json) and of
// its shop (KAPA.INI), without writing the installation again.
#include "cli.h"

#include <Pevra/B_String.h>
#include <Q6Host/input_checks.h>
#include <Q6Host/installation.h>
#include <Q6Host/shop_files.h>

#include <recman/engine.h>
#include <recman/shop.h>

#include <iostream>

namespace q6cli {
namespace {

using q6host::Installation;

// The settings hold user and display as UTF-16, while the command line, the checks and the output
// use UTF-8, so the get and set of those two keys pass through this pair.
std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }
std::u16string u16(const std::string& s) { return B_String::fromUtf8(s).str(); }

// Whose a key is: the workstation's own folder, or the whole shop's. A
// folder installation is its own shop.
std::string scopeOf(bool shopKey, const Installation& inst) {
  // An empty server marks a folder installation. It is tested first, so booking-mode and user are
  // both shown as "installation" there.
  if (inst.server.empty()) return "installation";
  return shopKey ? "shop" : "workstation";
}

// runShow calls get for each key; runSet calls set and then uses the shop flag to decide about
// saving. With shop false, set only changes inst in memory and runSet saves it. With shop true,
// set must write its value itself: a shop key that merely changed inst would report success and
// lose the change.
struct Key {
  const char* name;
  bool shop;
  const char* help;
  std::string (*get)(const Installation&);
  // Changes `inst` (saved afterwards) or the shop; returns what to say.
  std::string (*set)(Installation& inst, const std::string& value);  // null: shown only
};

std::string setServer(Installation& inst, const std::string& value) {
  if (value.empty())
    throw UserError("a workstation leaves its shop by moving the files: rmutil --server CONNINFO migrate DIR --to-folders", 2);
  // Refused before any connection is tried, because the accepted text is stored unchanged in the
  // settings.
  if (recman::namesPassword(value))
    throw UserError("the server connection must not hold a password: put it in ~/.pgpass or PGPASSWORD", 2);
  Installation probe = inst;
  probe.server = value;
  recman::Options o = recman::Options::fromEnvironment();
  o.server = value;
  recman::Shop shop(o);
  uint64_t files = 0;
  // Both calls return nonzero on failure. fileCount is asked only once ready has succeeded, so
  // lastError belongs to the call that failed, and files counts only after both returned zero.
  if (shop.ready() || shop.fileCount(files))
    throw UserError("cannot reach the record-manager server " + recman::shownConninfo(value) + ": " + shop.lastError());
  if (files == 0)
    throw UserError("the server " + recman::shownConninfo(value) + " holds no shop: create it with q6aft init DIR --server");
  // Assigned only after every check has passed; a throw above leaves inst as it was, and runSet
  // does not reach its save.
  inst.server = value;
  return "server set to " + recman::shownConninfo(value) + " (a shop with " + std::to_string(files) + " files)";
}

// The value must be a number to its last character: "2" uses 1 of 1 characters and passes, "2x"
// uses 1 of 2 and is refused. For empty, non-numeric or overflowing text stoi throws and mode
// stays -1, which the range test then refuses, so one message covers all cases.
int bookingModeValue(const std::string& value) {
  size_t used = 0;
  int mode = -1;
  try {
    mode = std::stoi(value, &used);
  } catch (const std::exception&) {
  }
  // The upper bound is the largest signed 16-bit number; the book command holds the mode in a
  // short.
  if (used != value.size() || mode < 0 || mode > 32767)
    throw UserError("booking-mode '" + q6host::printable(value) + "' is not a number from 0 to 32767", 2);
  return mode;
}

// The order here is the order of config show and of the list in keyNamed's error. Names must be
// unique, since keyNamed returns the first match.
const Key kKeys[] = {
    {"workstation", false, "this workstation's name in its shop",
     [](const Installation& i) { return i.workstation; },
     [](Installation& i, const std::string& v) {
       i.workstation = checkWorkstationName(v);
       return "workstation name set to " + v;
     }},
    {"user", false, "the user whose settings the module reads and writes",
     [](const Installation& i) { return utf8(i.user); },
     [](Installation& i, const std::string& v) {
       i.user = u16(checkUserName(v));
       return "user set to " + v;
     }},
    {"display", false, "the display text the module may show",
     [](const Installation& i) { return utf8(i.display); },
     [](Installation& i, const std::string& v) {
       // The bytes are taken as unsigned; as signed chars, the bytes of an umlaut (0xC3 0xBC for
       // ü) would be negative and count as below 0x20. An empty text passes and clears the display
       // text.
       for (unsigned char c : v)
         if (c < 0x20 || c == 0x7F) throw UserError("display text contains a control character", 2);
       i.display = u16(v);
       return "display text set to " + v;
     }},
    {"server", false, "the shop's database server (libpq connection string, shown without a password)",
     [](const Installation& i) { return i.server.empty() ? std::string() : recman::shownConninfo(i.server); },
     setServer},
    {"planning-program", false, "the planning program callkapa runs (set with q6aft kapa planner)",
     [](const Installation& i) { return i.planningProgram.string(); }, nullptr},
    {"booking-mode", true, "KAPA.INI, section Norvik6Liefertermin, key UebergebeLT: 0 no booking run, 1 orders not "
                           "printed as original, 2 every order, 3 or more books nothing",
     [](const Installation& i) {
       // A missing setting is shown as an empty text, which keeps it apart from a mode of 0.
       std::optional<int> mode = q6host::readBookingMode(i);
       return mode ? std::to_string(*mode) : std::string();
     },
     [](Installation& i, const std::string& v) {
       // Parsed before anything is written, so a bad value leaves KAPA.INI untouched.
       int mode = bookingModeValue(v);
       q6host::writeBookingMode(i, mode);
       const fs::path file = q6host::kapaIniPath(i);
       if (!q6host::onShopServer(i, file)) return "booking mode set to " + std::to_string(mode) + " in " + file.string();
       return "booking mode set to " + std::to_string(mode) +
              " for the whole shop: every workstation's booking run uses it (KAPA.INI on the shop's server)";
     }},
};

// The match is exact, including case. The reference points into the constant table and stays valid
// for the whole program.
const Key& keyNamed(const std::string& name) {
  for (const Key& k : kKeys)
    if (name == k.name) return k;
  std::string known;
  for (const Key& k : kKeys) known += std::string(known.empty() ? "" : ", ") + k.name;
  throw UserError("no setting '" + q6host::printable(name) + "': the settings are " + known, 2);
}

// open() has to come first, as the active installation is dereferenced right after it without a
// test.
const Installation& openInstallation(Session& s) {
  s.open();
  return *q6host::activeInstallation();
}

void runShow(Session& s) {
  const Installation& inst = openInstallation(s);
  // All values are gathered before anything is printed, so a setting that cannot be read gives an
  // error and not half a table. Both output forms are made from this array.
  nlohmann::json keys = nlohmann::json::array();
  for (const Key& k : kKeys) {
    std::string value;
    try {
      value = k.get(inst);
    } catch (const q6host::InstallationError& e) {
      throw UserError(e.what());
    }
    keys.push_back({{"key", k.name}, {"value", value}, {"of", scopeOf(k.shop, inst)}, {"settable", k.set != nullptr}});
  }
  if (s.opt.json) {
    printJson({{"folder", inst.home.string()}, {"keys", keys}});
    return;
  }
  // The widths leave one blank after the longest entries: "planning-program" has 16 characters,
  // "installation" 12.
  for (const auto& k : keys)
    std::cout << padRight(k["key"].get<std::string>(), 17) << padRight(k["of"].get<std::string>(), 13)
              << k["value"].get<std::string>() << "\n";
}

void runSet(Session& s, const std::string& name, const std::string& value) {
  const Key& k = keyNamed(name);
  if (!k.set) throw UserError(std::string(name) + " is not set here: " + k.help, 2);
  // A workstation's own setting needs no server (it may be the server that
  // is being changed); the shop's does.
  Installation inst;
  if (k.shop) {
    // This is a copy. The set function of a shop key uses it to find the shop's file, and it is
    // not saved afterwards.
    inst = openInstallation(s);
  } else {
    try {
      inst = q6host::loadInstallation(s.homeDir());
    } catch (const q6host::InstallationError& e) {
      throw UserError(std::string("no installation to change: ") + e.what());
    }
  }
  std::string said;
  try {
    said = k.set(inst, value);
    // Runs after set has accepted the value, so a bad value is reported before a folder that
    // cannot be written. The success text is printed only once the save has returned.
    if (!k.shop) {
      requireWritable(inst.home, "config set");
      q6host::saveInstallation(inst, inst.home);
    }
  } catch (const q6host::InstallationError& e) {
    throw UserError(e.what());
  }
  std::cout << said << "\n";
}

}  // namespace

std::string checkWorkstationName(const std::string& name) {
  if (name.empty() || name.size() > 40)
    throw UserError("workstation name '" + q6host::printable(name) + "' must have 1 to 40 characters", 2);
  // isalnum is undefined for negative values, hence the unsigned char.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.')
      throw UserError("workstation name '" + q6host::printable(name) +
                          "' may hold only letters, digits, '-', '_' and '.'",
                      2);
  return name;
}

std::string checkUserName(const std::string& name) {
  // find_first_not_of gives npos for an empty name and for one of blanks only, so both are refused
  // here.
  if (name.find_first_not_of(' ') == std::string::npos) throw UserError("user name is empty", 2);
  if (displayWidth(name) > 40) throw UserError("user name '" + q6host::printable(name) + "' is longer than 40 characters", 2);
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // The control characters U+0080 to U+009F are the byte pairs C2 80 to C2 9F in UTF-8. C2 85 is
    // refused, while "§" (C2 A7) and "Ü" (C3 9C) pass. The second byte is looked at only if there
    // is one.
    bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1)
      throw UserError("user name '" + q6host::printable(name) + "' contains a control character", 2);
  }
  return name;
}

void addConfigCommands(CLI::App& app, Session& s) {
  auto* config = app.add_subcommand("config", "Show or change the settings of this workstation and of its shop");
  config->require_subcommand(1);
  config->footer("Example:\n  q6aft config show\n  q6aft config set user MEIER\n  q6aft config set booking-mode 2");

  auto* show = config->add_subcommand("show", "Show every setting, marked as the workstation's or the shop's");
  show->add_flag("--json", s.opt.json, "Output as JSON");
  show->footer("A workstation's settings are in its host.json; the shop's (booking-mode: KAPA.INI) hold for every\n"
               "workstation of the shop. A folder installation is its own shop (\"installation\").\n\n"
               "Example:\n  q6aft config show --json");
  show->callback([&s] { runShow(s); });

  // Static because the option bindings and the callback use these after this function has
  // returned.
  static std::string key, value;
  auto* set = config->add_subcommand("set", "Change one setting");
  set->add_option("KEY", key, "workstation, user, display, server or booking-mode")->required();
  set->add_option("VALUE", value, "The new value")->required();
  set->footer("Setting a shop key (booking-mode) from any workstation changes it for the whole shop.\n"
              "server must name a server that holds a shop; the planning program is named with 'q6aft kapa planner'.\n\n"
              "Example:\n  q6aft config set workstation ws2\n  q6aft config set booking-mode 2");
  set->callback([&s] { runSet(s, key, value); });
}

}  // namespace q6cli
