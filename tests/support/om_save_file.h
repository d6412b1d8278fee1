// Many order-management entries of kind 02 in an rmutil save file, written
// beside a save of the real file (its first line, the file's specification,
// is kept), so that `rmutil load` makes a large file in one go.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace om_save {

inline std::string base64(const std::vector<uint8_t>& b) {
  static constexpr char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < b.size(); i += 3) {
    uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                 (i + 2 < b.size() ? b[i + 2] : 0);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    out += i + 1 < b.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < b.size() ? abc[v & 63] : '=';
  }
  return out;
}

// Entry i of kind 02 (1640 bytes): number, customer, name, place, capture
// dates, status and totals; blanks elsewhere.
inline std::vector<uint8_t> entry02(int i) {
  std::u16string c(820, u' ');
  auto put = [&c](size_t at, const std::u16string& v) { c.replace(at, v.size(), v); };
  auto digits = [](int v, int w) {
    std::u16string s(size_t(w), u'0');
    for (int k = w - 1; k >= 0 && v; --k, v /= 10) s[size_t(k)] = char16_t(u'0' + v % 10);
    return s;
  };
  put(0, digits(i, 8));
  put(8, u"K" + digits(i % 5000, 5));
  static const std::u16string names[] = {u"Müller Holzbau GmbH", u"Arnold, Beate", u"Ärztehaus am Markt GbR",
                                         u"Zander & Söhne"};
  put(38, names[i % 4] + u" " + digits(i, 6));
  put(118, u"79098 Freiburg");
  put(321, u"20240318");
  put(329, u"20240319");
  put(377, u"1");
  put(767, digits(1000 + i % 90000, 7) + u".50");
  put(782, digits(900 + i % 80000, 7) + u".20");
  std::vector<uint8_t> b;
  for (char16_t ch : c) b.push_back(uint8_t(ch)), b.push_back(uint8_t(ch >> 8));
  return b;
}

// Writes `out`: the specification line of the save file `save`, then
// entries 1..n. False when `save` cannot be read.
inline bool writeEntries(const std::string& save, const std::string& out, int n) {
  std::ifstream in(save);
  std::string head;
  if (!std::getline(in, head)) return false;
  std::ofstream o(out);
  o << head << "\n";
  for (int i = 1; i <= n; ++i) o << "{\"data\":\"" << base64(entry02(i)) << "\"}\n";
  return bool(o.flush());
}

}  // namespace om_save
