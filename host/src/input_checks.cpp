#include <Q6Host/input_checks.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace q6host {

void checkJsonDepth(std::string_view json, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[[" throws at its third bracket and reports byte 3; brackets inside
      // strings do not count.
      if (++depth > limit)
        throw std::invalid_argument("nested deeper than " + std::to_string(limit) + " levels (at byte " +
                                    std::to_string(i + 1) + ")");
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;  // unbalanced input is the parser's to report
    }
  }
}

std::string printable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char buf[8];
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    unsigned char third = i + 2 < s.size() ? static_cast<unsigned char>(s[i + 2]) : 0;
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F
      std::snprintf(buf, sizeof buf, "\\u%04x", next);
      out += buf;
      ++i;
    } else if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {  // U+2028, U+2029
      out += third == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace q6host

namespace q6host {

size_t controlCharacterAt(std::string_view s) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F)) return chars;
    ++chars;
  }
  return std::string_view::npos;
}

void requirePlainText(std::string_view what, std::string_view s) {
  size_t at = controlCharacterAt(s);
  if (at == std::string_view::npos) return;
  // The character itself, as printable() writes it.
  size_t byte = 0;
  for (size_t chars = 0; byte < s.size(); ++byte)
    if ((static_cast<unsigned char>(s[byte]) & 0xC0) != 0x80 && chars++ == at) break;
  size_t len = static_cast<unsigned char>(s[byte]) == 0xC2 ? 2 : 1;
  throw std::invalid_argument(std::string(what) + " '" + printable(s) + "' contains a control character (" +
                              printable(s.substr(byte, len)) + " at character " + std::to_string(at + 1) + ")");
}

size_t invalidUtf8At(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return i;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += n;
  }
  return std::string_view::npos;
}

bool isCalendarDate(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

namespace {
// Days since 1 January 1970 of a calendar date (proleptic Gregorian).
long daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
// Monday of ISO week 1 of a year: the week that holds 4 January.
long weekOneMonday(int year) {
  long jan4 = daysFromCivil(year, 1, 4);
  long weekday = ((jan4 % 7) + 7 + 3) % 7;  // 0 Monday (1 January 1970 was a Thursday)
  return jan4 - weekday;
}
}  // namespace

IsoWeek isoWeekOf(int year, int month, int day) {
  long days = daysFromCivil(year, month, day);
  int y = year;
  if (days >= weekOneMonday(year + 1)) ++y;
  else if (days < weekOneMonday(year)) --y;
  return {y, static_cast<int>((days - weekOneMonday(y)) / 7 + 1)};
}

long parseWholeNumber(std::string_view what, std::string_view text, long low, long high) {
  long v = 0;
  size_t i = 0;
  bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) ++i;
  bool ok = i < text.size() && text.size() - i <= 18;
  for (; ok && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') ok = false;
    else v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (!ok || v < low || v > high)
    throw std::invalid_argument(std::string(what) + " '" + printable(text) + "' is not a whole number from " +
                                std::to_string(low) + " to " + std::to_string(high));
  return v;
}

}  // namespace q6host

namespace q6host {

std::string nearestName(std::string_view word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDistance = std::string::npos;
  for (const auto& c : candidates) {
    std::vector<size_t> row(c.size() + 1);
    for (size_t j = 0; j <= c.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= word.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= c.size(); ++j) {
        size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] == c[j - 1] ? 0 : 1)});
        diagonal = up;
      }
    }
    // A prefix typed short ("deliv") is as near as a slip of one letter.
    size_t d = c.rfind(word, 0) == 0 && !word.empty() ? 1 : row[c.size()];
    if (d < bestDistance) bestDistance = d, best = c;
  }
  return best;
}

}  // namespace q6host
