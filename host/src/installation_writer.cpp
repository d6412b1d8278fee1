/*
 * Writes an installation to disk. saveInstallation() turns an Installation into the host.json that
 * loadInstallation() reads back, without checking the values; writeInstallation() sets up a folder
 * from options and uses it for that file. A server is probed before the area folders and files are
 * made, so one that is not ready leaves no more than the installation folder behind.
 */
#include <Q6Host/collating.h>
#include <Q6Host/installation.h>
#include <Q6Host/settings_store.h>
#include <Q6Host/surcharges.h>

#include "host_state.h"
#include "whole_file.h"

#include <Pevra/B_String.h>
#include <recman/engine.h>

#include "currency_fields.h"

#include <nlohmann/json.hpp>


namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace q6host {
namespace {

std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }

// Relative to the installation where the path lies inside it.
std::string stored(const fs::path& p, const fs::path& home) {
  // With home /a/b, /a/b/x gives "x" and moves with the folder, while /a/c would give "../c" and
  // is kept whole. The relative path is empty when one side is absolute and the other is not; the
  // path then stays as it is.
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
  // Left out when empty, since the loader would take an empty text as the name instead of asking
  // the machine for its own.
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
  // A timeout without a program is not written, so it reads back as Installation's default.
  if (!inst.planningProgram.empty())
    j["capacityPlanning"] = {{"program", stored(inst.planningProgram, home)},
                             {"timeoutSeconds", inst.planningTimeoutSeconds}};
  writeWholeFile(home / "host.json", j.dump(2) + "\n");
}

void writeInstallation(const fs::path& dir, const InstallOptions& options) {
  try {
    fs::create_directories(dir);
    Installation inst = defaultInstallation(dir, options);
    if (!inst.server.empty()) {
      // The loader refuses such a server text too, so it must not reach host.json.
      if (recman::namesPassword(inst.server))
        throw InstallationError("the server connection must not hold a password: put it in ~/.pgpass or PGPASSWORD");
      recman::Engine probe(detail::recordManagerOptions(inst));
      if (recman::Status st = probe.ready()) throw InstallationError(detail::unreadyText(st, probe.lastError()));
    }
    for (const auto& a : inst.areas) fs::create_directories(a);
    fs::create_directories(inst.areas[0] / "AUF");
    detail::withShopFilesOf(inst, [&] {  // DEUTSCH.ALT and KAPA.INI of a shop go to its server
      writeGermanCollatingSequence(inst.areas[2] / "DEUTSCH.ALT");
      writeSurchargeFile(surchargeFilePath(inst), defaultSurcharges(), &inst);
      saveInstallation(inst, inst.home);
      // A shop keeps its users' settings on the server.
      if (inst.server.empty()) SettingsStore store(inst.settingsDatabase);
      // A negative mode means that no KAPA.INI is written.
      if (options.kapaBookingMode >= 0)
        writeWholeFile(inst.home / "KAPA.INI",
                       "[Norvik6Liefertermin]\r\nUebergebeLT=" + std::to_string(options.kapaBookingMode) + "\r\n");
    });
  } catch (const fs::filesystem_error& e) {
    throw InstallationError(std::string("cannot write the installation: ") + e.what());
  } catch (const std::runtime_error& e) {
    // An InstallationError already has its full message and goes on as it is; wrapping it would
    // put a second prefix before it. filesystem_error has a handler of its own above, which must
    // come first because it derives from runtime_error.
    if (dynamic_cast<const InstallationError*>(&e)) throw;
    throw InstallationError(std::string("cannot write the installation: ") + e.what());
  }
}

}  // namespace q6host
