// KAPA.INI, the booking mode of the capacity booking run: where it lies, what
// it says, and setting it while keeping the rest of the file.
#include <Q6Host/installation.h>

#include "ini_text.h"
#include "whole_file.h"

#include <Pevra/B_File.h>

namespace q6host {
namespace {

using namespace ini;

// writeInstallation() spells the same section and key out in its own text, so the two must agree.
constexpr std::u16string_view kSection = u"Norvik6Liefertermin";
constexpr std::u16string_view kKey = u"UebergebeLT";

enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

// Decided by the byte order mark alone; the size tests keep short files from being read past their
// end. Without a mark the text counts as Ansi.
Encoding encodingOf(const std::string& b) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return Encoding::Utf16Le;
  if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return Encoding::Utf16Be;
  if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return Encoding::Utf8;
  return Encoding::Ansi;
}

// Puts back the mark that encodingOf() found, so the file keeps its encoding. As Ansi, a character
// from 0x100 up has no single byte and becomes '?'.
std::string encode(const std::u16string& text, Encoding e) {
  std::string out;
  switch (e) {
    case Encoding::Utf8:
      return "\xEF\xBB\xBF" + B_String(text).utf8();
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
      out = e == Encoding::Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t c : text) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += e == Encoding::Utf16Le ? std::string{lo, hi} : std::string{hi, lo};
      }
      return out;
    case Encoding::Ansi:
      for (char16_t c : text) out += c < 0x100 ? static_cast<char>(c) : '?';
      return out;
  }
  return out;
}

bool isSectionLine(const std::u16string& line) { return !line.empty() && line[0] == u'['; }

// The line must be trimmed and start with '['. "[ Abc ]" gives "Abc"; without a closing bracket
// the rest of the line is the name.
std::u16string sectionName(const std::u16string& line) {
  size_t close = line.find(u']');
  return trim(std::u16string_view(line).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
}

// The text with the key of the first section of that name set to `value`
// (the one a reader takes), other lines as they were.
std::u16string withValue(const std::u16string& text, const std::u16string& value) {
  std::vector<std::u16string> ls = lines(text);
  if (ls.size() == 1 && ls[0].empty()) ls.clear();
  const std::u16string entry = std::u16string(kKey) + u"=" + value;
  size_t s = 0;
  while (s < ls.size() && !(isSectionLine(trim(ls[s])) && sameName(sectionName(trim(ls[s])), kSection))) ++s;
  if (s == ls.size()) {
    while (!ls.empty() && trim(ls.back()).empty()) ls.pop_back();
    ls.push_back(u"[" + std::u16string(kSection) + u"]");
    ls.push_back(entry);
    // The empty last line makes the join below end in a line break.
    ls.push_back(u"");
  } else {
    // `last` is the section's last line that is neither blank nor a comment, or else its header. A
    // new entry goes right after it: with the header at 0, an entry at 1, a blank line at 2 and
    // the next header at 3, it is put at 2, ahead of the blank line.
    size_t end = s + 1, last = s;
    bool replaced = false;
    for (; end < ls.size() && !isSectionLine(trim(ls[end])); ++end) {
      std::u16string line = trim(ls[end]);
      if (line.empty() || line[0] == u';') continue;
      last = end;
      if (sameName(trim(std::u16string_view(line).substr(0, line.find(u'='))), kKey)) {
        ls[end] = entry;
        replaced = true;
        break;
      }
    }
    if (!replaced) ls.insert(ls.begin() + static_cast<long>(last + 1), entry);
  }
  std::u16string out;
  for (size_t i = 0; i < ls.size(); ++i) out += (i ? u"\r\n" : u"") + ls[i];
  return out;
}

}  // namespace

// General setting 23 is put before the file name as it is, so it must bring its own separator:
// "D\" gives "D\KAPA.INI".
std::filesystem::path kapaIniPath(const Installation& installation) {
  auto it = installation.generalSettings.find(23);
  std::u16string folder = it == installation.generalSettings.end() ? std::u16string() : trim(it->second);
  const std::u16string name = folder + u"KAPA.INI";
  std::filesystem::path path(B_HostPath(std::u16string_view(name)));
  // Relative names are the installation's, as GetPrivateProfileIntW takes them.
  return (path.is_relative() ? installation.home / path : path).lexically_normal();
}

std::optional<int> bookingModeOf(std::string_view bytes) {
  std::u16string value;
  if (!findValue(decode(std::string(bytes)), kSection, kKey, value) || value.empty()) return std::nullopt;
  // 65535 gives -1, and 40000 gives -25536.
  return static_cast<int16_t>(parseInt(value) & 0xFFFF);  // as the run reads it: a signed 16-bit number
}

std::string kapaIniWithBookingMode(std::string_view bytes, int mode) {
  const std::string text(bytes);
  Encoding e = text.empty() ? Encoding::Ansi : encodingOf(text);
  return encode(withValue(decode(text), B_String::fromUtf8(std::to_string(mode)).str()), e);
}

// A file that gives no bytes and a file without the entry both come back as nullopt.
std::optional<int> readBookingMode(const Installation& installation) {
  std::optional<std::string> bytes = readPlainFile(kapaIniPath(installation));
  return bytes ? bookingModeOf(*bytes) : std::nullopt;
}

// The whole file is read before it is replaced; with no file there, the entry is set in an empty
// text, which yields the section, the entry and nothing else.
void writeBookingMode(const Installation& installation, int mode) {
  const std::filesystem::path file = kapaIniPath(installation);
  writeWholeFile(file, kapaIniWithBookingMode(readPlainFile(file).value_or(""), mode));
}

}  // namespace q6host
