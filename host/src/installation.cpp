/*
 * Reads an installation folder's host.json into an Installation and makes one installation the
 * active one of the process. Loading checks the values it takes and ends in an InstallationError
 * on a bad one, so a caller gets a whole Installation or an exception. Activating keeps a copy
 * behind active(), points the record manager at it and fills the Q_Global it is given. The
 * pointers and references handed out lead into that one kept copy, so deactivate() ends them.
 */
#include <Q6Aft/frame/host.h>
#include <Q6Host/input_checks.h>
#include <Q6Host/installation.h>

#include "currency_fields.h"
#include "host_state.h"

#include <recman/engine.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace q6host {
namespace {

std::u16string u16(const std::string& utf8) { return B_String::fromUtf8(utf8).str(); }

[[noreturn]] void broken(const fs::path& file, const std::string& what) {
  throw InstallationError(file.string() + ": " + what);
}

std::string requireString(const json& j, const fs::path& file, const std::string& where) {
  if (!j.is_string()) broken(file, where + " must be a text");
  return j.get<std::string>();
}

// An absolute path is kept, any other is joined to `home`; then "." and ".." are folded by text
// alone, without a look at the disk. With home /a/b, "../x" gives /a/x.
fs::path resolve(const fs::path& home, const std::string& p) {
  fs::path path(p);
  return (path.is_absolute() ? path : home / path).lexically_normal();
}

// The longest text block: a record the module's 16-bit lengths can carry.
constexpr int64_t kMaxBlockBytes = 65534;

// An integer that fits [0, kMaxBlockBytes], compared before any narrowing.
int blockCount(const json& j, const fs::path& file, const std::string& where) {
  int64_t v = -1;
  // The parser holds non-negative integers as unsigned, so they are tested first; one above the
  // limit becomes 65535, which the range check below refuses, instead of being cast to a signed
  // value that might turn negative.
  if (j.is_number_unsigned()) v = j.get<uint64_t>() > uint64_t(kMaxBlockBytes) ? kMaxBlockBytes + 1 : j.get<int64_t>();
  else if (j.is_number_integer()) v = j.get<int64_t>();
  else broken(file, where + " must be an integer");
  if (v < 0 || v > kMaxBlockBytes) broken(file, where + " must be from 0 to " + std::to_string(kMaxBlockBytes));
  return static_cast<int>(v);
}

TextBlock readBlock(const json& j, const fs::path& file, const std::string& key) {
  const std::string where = "textBlocks." + printable(key);
  if (!j.is_object() || !j.contains("length") || !j["length"].is_number_integer())
    broken(file, where + " needs an integer \"length\" (bytes)");
  TextBlock block;
  block.length = blockCount(j["length"], file, where + ".length");
  // blockCount lets 0 pass, which is right for an offset but not for a length. Lengths are even
  // since a character takes two bytes.
  if (block.length <= 0 || block.length % 2) broken(file, where + ".length must be a positive even byte count");
  const json texts = j.value("texts", json::array());
  if (!texts.is_array()) broken(file, where + ".texts must be a list");
  for (const auto& t : texts) {
    if (!t.is_object() || !t.contains("at") || !t.contains("width") || !t["at"].is_number_integer() ||
        !t["width"].is_number_integer())
      broken(file, where + ": every text needs integer \"at\" (byte offset) and \"width\" (characters)");
    // A missing "text" becomes null here, which requireString refuses, so each entry must carry
    // one, though it may be empty.
    BlockText text{blockCount(t["at"], file, where + " at"), blockCount(t["width"], file, where + " width"),
                   u16(requireString(t.value("text", json()), file, where + " text"))};
    // `at` counts bytes and `width` characters of two bytes: at 10 with width 5 ends at byte 20,
    // so the block must have at least 20 bytes.
    if (text.at % 2 || text.width <= 0 || int64_t(text.at) + 2 * int64_t(text.width) > block.length)
      broken(file, where + ": a text at byte " + std::to_string(text.at) + " does not fit the block");
    if (static_cast<int>(text.text.size()) > text.width)
      broken(file, where + ": the text at byte " + std::to_string(text.at) + " is longer than its width");
    block.texts.push_back(std::move(text));
  }
  return block;
}

std::u16string rateText(const json& j, const fs::path& file) {
  if (j.is_number()) {
    B_String s = B_Str(j.get<double>());
    return s.trim().str();
  }
  std::u16string s = B_String(u16(requireString(j, file, "vat rate"))).trim().str();
  if (s.empty() || !(std::isdigit(s[0] < 128 ? s[0] : 0) || s[0] == u'.' || s[0] == u'-' || s[0] == u'+'))
    broken(file, "vat rate \"" + B_String(s).utf8() + "\" is not a number");
  return s;
}

std::optional<Installation>& active() {
  // Made on first use; empty until activate() and again after deactivate().
  static std::optional<Installation> installation;
  return installation;
}

}  // namespace

std::string defaultWorkstationName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

Installation loadInstallation(const fs::path& dir) {
  const fs::path home = fs::absolute(dir).lexically_normal();
  const fs::path file = home / "host.json";
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  if (!fs::is_directory(home, ec)) throw InstallationError("no installation folder " + home.string());
  if (!in) throw InstallationError("no installation in " + home.string() + ": host.json is missing");
  std::stringstream content;
  content << in.rdbuf();
  json j;
  try {
    checkJsonDepth(content.view());
    j = json::parse(content.view());
  } catch (const json::exception& e) {
    broken(file, std::string("not valid JSON: ") + e.what());
  } catch (const std::invalid_argument& e) {
    broken(file, std::string("not valid: ") + e.what());
  }
  if (!j.is_object()) broken(file, "must hold a JSON object");

  Installation inst;
  inst.home = home;
  // Values of the wrong type that get past the checks below, such as a number as
  // "settingsDatabase", make the JSON library throw; the handler at the end turns that into an
  // InstallationError with the file's name. What broken() throws passes through unchanged.
  try {
    if (j.contains("program")) inst.program = u16(requireString(j["program"], file, "program"));
    if (j.contains("user")) inst.user = u16(requireString(j["user"], file, "user"));
    if (j.contains("display")) inst.display = u16(requireString(j["display"], file, "display"));

    if (!j.contains("areas") || !j["areas"].is_array() || j["areas"].size() != 3)
      broken(file, "\"areas\" must list the three area paths");
    for (size_t i = 0; i < 3; ++i) {
      inst.areas[i] = resolve(home, requireString(j["areas"][i], file, "areas[" + std::to_string(i) + "]"));
      // A name too long to look up names no folder either.
      if (!fs::is_directory(inst.areas[i], ec))
        broken(file, "area path " + std::to_string(i + 1) + " names no folder: " + printable(inst.areas[i].string()));
    }
    inst.settingsDatabase = resolve(home, j.value("settingsDatabase", std::string("settings.db")));
    inst.workstation = j.contains("workstation") ? requireString(j["workstation"], file, "workstation")
                                                 : defaultWorkstationName();
    if (j.contains("server")) {
      inst.server = requireString(j["server"], file, "server");
      if (recman::namesPassword(inst.server))
        broken(file, "\"server\" must not hold a password: put it in the libpq password file (~/.pgpass) or PGPASSWORD");
    }

    const json general = j.value("generalSettings", json::object());
    if (!general.is_object()) broken(file, "\"generalSettings\" must map record numbers to texts");
    for (const auto& [number, text] : general.items()) {
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 4)
        broken(file, "generalSettings: \"" + printable(number) + "\" is not a record number");
      // Four digits at most cannot overflow stoi. "007" and "7" both name record 7; keys come in
      // sorted order, so the text of "7" is the one that stays.
      inst.generalSettings[std::stoi(number)] = u16(requireString(text, file, "generalSettings." + number));
    }

    const json system = j.value("systemData", json::array());
    if (!system.is_array() || system.size() > 6) broken(file, "\"systemData\" must list at most six texts (0 to 5)");
    for (size_t i = 0; i < system.size(); ++i)
      inst.systemData[i] = u16(requireString(system[i], file, "systemData[" + std::to_string(i) + "]"));

    const json blocks = j.value("textBlocks", json::object());
    if (!blocks.is_object()) broken(file, "\"textBlocks\" must map keys to blocks");
    for (const auto& [key, block] : blocks.items()) {
      // Stored under the normal form that textBlockKey gives, so a lookup needs that form as well.
      // Two spellings of one key end in one entry, the later replacing the earlier.
      std::string canonical = textBlockKey(u16(key));
      if (canonical.empty()) broken(file, "textBlocks: empty key");
      inst.textBlocks[canonical] = readBlock(block, file, key);
    }

    const json vat = j.value("vat", json::array());
    if (!vat.is_array()) broken(file, "\"vat\" must list the VAT rates");
    for (const auto& v : vat) {
      if (!v.is_object() || !v.contains("code") || !v.contains("rate"))
        broken(file, "every vat entry needs \"code\" and \"rate\"");
      VatRate rate{u16(requireString(v["code"], file, "vat code")), rateText(v["rate"], file),
                   u16(requireString(v.value("text", json("")), file, "vat text"))};
      rate.code = B_String(rate.code).trim().str();
      inst.vat.push_back(std::move(rate));
    }

    const json currencies = j.value("currencies", json::array());
    if (!currencies.is_array()) broken(file, "\"currencies\" must list the currency table");
    for (const auto& c : currencies) {
      if (!c.is_object() || !c.contains("schluessel")) broken(file, "every currency needs a \"schluessel\"");
      Currency currency;
      for (const auto& f : detail::kCurrencyFields) {
        std::u16string text = u16(requireString(c.value(f.name, json("")), file, std::string("currency ") + f.name));
        if (static_cast<int>(text.size()) > f.width)
          broken(file, std::string("currency ") + f.name + " \"" + printable(B_String(text).utf8()) + "\" is longer than " +
                           std::to_string(f.width) + " characters");
        currency.*f.member = std::move(text);
      }
      if (B_String(currency.schluessel).trim().len() == 0) broken(file, "a currency has a blank \"schluessel\"");
      inst.currencies.push_back(std::move(currency));
    }

    const json planning = j.value("capacityPlanning", json::object());
    if (!planning.is_object()) broken(file, "\"capacityPlanning\" must be an object");
    if (planning.contains("program")) {
      std::string program = requireString(planning["program"], file, "capacityPlanning.program");
      // An empty text means no program; resolved, it would become the installation folder itself.
      if (!program.empty()) inst.planningProgram = resolve(home, program);
    }
    if (planning.contains("timeoutSeconds")) {
      if (!planning["timeoutSeconds"].is_number() || planning["timeoutSeconds"].get<double>() <= 0)
        broken(file, "capacityPlanning.timeoutSeconds must be a number of seconds above 0");
      inst.planningTimeoutSeconds = planning["timeoutSeconds"].get<double>();
    }
  } catch (const json::exception& e) {
    broken(file, e.what());
  }
  return inst;
}

std::u16string areaPathText(const fs::path& folder) {
  std::u16string s = B_String::fromUtf8(folder.lexically_normal().generic_string()).str();
  for (auto& c : s)
    if (c == u'/') c = u'\\';
  if (s.empty() || s.back() != u'\\') s += u'\\';
  return s;
}

// Normal form of a block key: blanks and tabs go, ASCII letters become capitals, characters above
// 127 become '?'. What follows the eighth character loses its leading zeros: "abcdefgh 007" gives
// "ABCDEFGH7".
std::string textBlockKey(std::u16string_view key) {
  std::string s;
  for (char16_t c : key) {
    if (c == u' ' || c == u'\t') continue;
    s += c < 128 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '?';
  }
  // Module names have eight characters; what follows is the block number.
  if (s.size() <= 8) return s;
  // The last character is kept even when it is a zero, so "ABCDEFGH000" gives "ABCDEFGH0".
  size_t firstNonZero = 8;
  while (firstNonZero + 1 < s.size() && s[firstNonZero] == '0') ++firstNonZero;
  return s.substr(0, 8) + s.substr(firstNonZero);
}

void activate(const Installation& installation, Q_Global& context) {
  // The settings store is reset while the earlier installation is still the active one;
  // deactivate() keeps the same order.
  detail::resetSettingsStore();
  active() = installation;
  detail::useRecordManagerOf(installation);
  auto& areas = context.GetBereichS();
  areas.redim(1, 1, 3);
  for (long i = 1; i <= 3; ++i) areas.gA(1, i) = B_String(areaPathText(installation.areas[static_cast<size_t>(i - 1)]));
  auto& blocks = context.GetPosBlockS();
  blocks.redim(1, 1, 20);
  // Each of the 20 blocks starts as 128 blanks, so nothing of an earlier installation remains in a
  // context that is used again.
  for (long i = 1; i <= 20; ++i) blocks.gA(1, i) = B_String(u' ', 128);
  context.GetHpS() = B_String(installation.program);
  context.GetAnzeigeS() = B_String(installation.display);
  Q_Global::SetActive(&context);
}

// The file is loaded in full before any shared state is touched, so a failing load leaves the
// earlier installation active. The result refers to the kept copy, which a later activate()
// overwrites in place.
const Installation& activate(const fs::path& dir, Q_Global& context) {
  activate(loadInstallation(dir), context);
  return *active();
}

// Null while nothing is active. The pointer stays usable across another activate(), but then shows
// the new installation; deactivate() ends it.
const Installation* activeInstallation() { return active() ? &*active() : nullptr; }

void deactivate() {
  detail::resetSettingsStore();
  active().reset();
}

}  // namespace q6host
