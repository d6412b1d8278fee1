// INI files read the way Windows reads them for integers.
#include <Q6Aft/frame/host.h>

#include "host_state.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_FileStore.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::u16string decode(const std::string& bytes) {
  std::u16string out;
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    const bool little = b(0) == 0xFF;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out += static_cast<char16_t>(little ? b(i) | (b(i + 1) << 8) : (b(i) << 8) | b(i + 1));
    return out;
  }
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return B_String::fromUtf8(bytes.substr(3)).str();
  for (unsigned char c : bytes) out += static_cast<char16_t>(c);  // the ANSI page, taken as Latin-1
  return out;
}

// Every control character and the blank count as white space around names
// and values, as on Windows.
bool blank(char16_t c) { return c >= 0x01 && c <= 0x20; }

std::u16string trim(std::u16string_view s) {
  size_t a = 0, e = s.size();
  while (a < e && blank(s[a])) ++a;
  while (e > a && blank(s[e - 1])) --e;
  return std::u16string(s.substr(a, e - a));
}

char16_t fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// A line ends at CR, LF or CR LF.
std::vector<std::u16string> lines(const std::u16string& text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
  }
  return out;
}

// The value of the first key of the first section of that name, if any.
bool findValue(const std::u16string& text, std::u16string_view section, std::u16string_view key,
               std::u16string& value) {
  bool inSection = false, sectionSeen = false;
  for (const auto& raw : lines(text)) {
    std::u16string line = trim(raw);
    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      if (inSection) return false;  // later sections of the same name do not count
      size_t close = line.find(u']');
      std::u16string name = trim(std::u16string_view(line).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
      inSection = !sectionSeen && sameName(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find(u'=');
    std::u16string name = trim(std::u16string_view(line).substr(0, eq));
    if (!sameName(name, key)) continue;
    value = eq == std::u16string::npos ? std::u16string() : trim(std::u16string_view(line).substr(eq + 1));
    if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    return true;
  }
  return false;
}

unsigned int parseInt(const std::u16string& v) {
  size_t i = 0;
  while (i < v.size() && blank(v[i])) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
  uint32_t n = 0;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) n = n * 10u + static_cast<uint32_t>(v[i] - u'0');
  return negative ? 0u - n : n;
}

std::u16string view(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

unsigned int GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue,
                                   const char16_t* fileName) {
  const unsigned int fallback = static_cast<unsigned int>(defaultValue);
  if (!section || !key || !fileName) return fallback;
  std::filesystem::path path(B_HostPath(std::u16string_view(fileName)));
  // A relative name is looked up in the installation folder, as Windows looks
  // up bare names in its own folder.
  if (path.is_relative())
    if (const auto* inst = q6host::detail::installation()) path = inst->home / path;
  // Through the runtime's file layer: a shop keeps its KAPA.INI on its server.
  std::string bytes;
  try {
    if (!B_loadFile(path.string(), bytes)) return fallback;
  } catch (const B_RuntimeError&) {
    return fallback;  // unreadable, as Windows takes a file it cannot open
  }
  std::u16string value;
  // The names asked for are trimmed as the file's are.
  if (!findValue(decode(bytes), trim(view(section)), trim(view(key)), value) || value.empty()) return fallback;
  return parseInt(value);
}
