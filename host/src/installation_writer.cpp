#include <Q6Host/collating.h>
#include <Q6Host/installation.h>
#include <Q6Host/settings_store.h>
#include <Q6Host/surcharges.h>

#include "host_state.h"
#include "whole_file.h"

#include <Pevra/B_String.h>
#include <recman/engine.h>
#include <recman/shop.h>

#include "currency_fields.h"

#include <nlohmann/json.hpp>

#include <exception>


namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace q6host {
namespace {

std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }

// Relative to the installation where the path lies inside it.
std::string stored(const fs::path& p, const fs::path& home) {
  fs::path rel = p.lexically_relative(home);
  if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  return p.generic_string();
}


}  // namespace

void saveInstallation(const Installation& inst, const fs::path& dir) {
  const fs::path home = fs::absolute(dir).lexically_normal();
  ordered_json j;
  j["program"] = utf8(inst.program);
  j["user"] = utf8(inst.user);
  j["display"] = utf8(inst.display);
  j["areas"] = ordered_json::array();
  for (const auto& a : inst.areas) j["areas"].push_back(stored(a, home));
  j["settingsDatabase"] = stored(inst.settingsDatabase.empty() ? home / "settings.db" : inst.settingsDatabase, home);
  if (!inst.server.empty()) j["server"] = inst.server;
  if (!inst.workstation.empty()) j["workstation"] = inst.workstation;
  j["generalSettings"] = ordered_json::object();
  for (const auto& [n, text] : inst.generalSettings) j["generalSettings"][std::to_string(n)] = utf8(text);
  j["systemData"] = ordered_json::array();
  for (const auto& t : inst.systemData) j["systemData"].push_back(utf8(t));
  j["textBlocks"] = ordered_json::object();
  for (const auto& [key, block] : inst.textBlocks) {
    ordered_json b;
    b["length"] = block.length;
    b["texts"] = ordered_json::array();
    for (const auto& t : block.texts) b["texts"].push_back({{"at", t.at}, {"width", t.width}, {"text", utf8(t.text)}});
    j["textBlocks"][key] = b;
  }
  j["vat"] = ordered_json::array();
  for (const auto& v : inst.vat) j["vat"].push_back({{"code", utf8(v.code)}, {"rate", utf8(v.rate)}, {"text", utf8(v.text)}});
  j["currencies"] = ordered_json::array();
  for (const auto& c : inst.currencies) {
    ordered_json e;
    for (const auto& f : detail::kCurrencyFields) e[f.name] = utf8(c.*f.member);
    j["currencies"].push_back(e);
  }
  if (!inst.planningProgram.empty())
    j["capacityPlanning"] = {{"program", stored(inst.planningProgram, home)},
                             {"timeoutSeconds", inst.planningTimeoutSeconds}};
  writeWholeFile(home / "host.json", j.dump(2) + "\n");
}

namespace {

// A failure of the caller's filling, carried past the wrapping of the
// installation's own failures.
struct FromTheFilling {
  std::exception_ptr error;
};

// An installation in this order: its folders; when it is the shop's first,
// what the shop keeps for every one after it (the collating sequence, the
// surcharge file, KAPA.INI); its own host.json and settings database; and
// last what the caller fills a new shop with.
void writeAll(const Installation& inst, const InstallOptions& options, bool newShop,
              const std::function<void(const Installation&)>& fillNewShop) {
  for (const auto& a : inst.areas) fs::create_directories(a);
  fs::create_directories(inst.areas[0] / "AUF");
  if (newShop)
    detail::withShopFilesOf(inst, [&] {  // a shop keeps DEUTSCH.ALT and KAPA.INI on its server
      writeGermanCollatingSequence(inst.areas[2] / "DEUTSCH.ALT");
      writeSurchargeFile(surchargeFilePath(inst), defaultSurcharges(), &inst);
      if (options.kapaBookingMode >= 0) writeBookingMode(inst, options.kapaBookingMode);
    });
  saveInstallation(inst, inst.home);
  if (inst.server.empty()) SettingsStore store(inst.settingsDatabase);  // a shop keeps its users' settings on the server
  if (!newShop || !fillNewShop) return;
  try {
    fillNewShop(inst);
  } catch (...) {
    throw FromTheFilling{std::current_exception()};  // the caller's own failure, passed on as it is
  }
}

InstallResult writeServerInstallation(const Installation& inst, const InstallOptions& options,
                                      const std::function<void(const Installation&)>& fillNewShop) {
  if (recman::namesPassword(inst.server))
    throw InstallationError("the server connection must not hold a password: put it in ~/.pgpass or PGPASSWORD");
  const recman::Options rm = detail::recordManagerOptions(inst);
  recman::Engine probe(rm);  // lays the schema down on a new database
  if (recman::Status st = probe.ready()) throw InstallationError(detail::unreadyText(st, probe.lastError()));
  recman::Shop shop(rm);
  InstallResult result;
  if (recman::Status st = shop.ready() ? shop.ready() : shop.lockSetup() ? shop.lockSetup() : shop.fileCount(result.shopFiles))
    throw InstallationError(detail::unreadyText(st, shop.lastError()));
  result.joined = result.shopFiles > 0;
  const std::string held = "the server already holds a shop with " + std::to_string(result.shopFiles) + " files";
  if (result.joined && options.newShopOnly)
    throw InstallationError(held + ": demo documents go into a new shop only; join it without --demo");
  if (result.joined && options.kapaBookingMode >= 0)
    throw InstallationError(held + ": its booking mode is the shop's, set it with 'q6aft config set booking-mode N'");
  writeAll(inst, options, !result.joined, fillNewShop);
  return result;  // the setup lock goes with the shop's connection
}

}  // namespace

InstallResult writeInstallation(const fs::path& dir, const InstallOptions& options,
                                const std::function<void(const Installation&)>& fillNewShop) {
  std::error_code ec;
  const bool made = !fs::exists(dir, ec);
  // A folder made here and then refused (a shop that cannot be joined so) is
  // not left behind.
  struct Undo {
    const fs::path& dir;
    bool armed;
    ~Undo() {
      std::error_code ignored;
      if (armed) fs::remove_all(dir, ignored);
    }
  } undo{dir, made};
  try {
    fs::create_directories(dir);
    Installation inst = defaultInstallation(dir, options);
    InstallResult result;
    if (!inst.server.empty()) {
      result = writeServerInstallation(inst, options, fillNewShop);
    } else {
      writeAll(inst, options, true, fillNewShop);
    }
    undo.armed = false;
    return result;
  } catch (const FromTheFilling& f) {
    std::rethrow_exception(f.error);
  } catch (const fs::filesystem_error& e) {
    throw InstallationError(std::string("cannot write the installation: ") + e.what());
  } catch (const std::runtime_error& e) {
    if (dynamic_cast<const InstallationError*>(&e)) throw;
    throw InstallationError(std::string("cannot write the installation: ") + e.what());
  }
}

}  // namespace q6host
