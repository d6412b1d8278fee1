/*
 * Formats a double as fixed-point text of a given width. P_formzahl translates the caller's format
 * record into a NumberFormat, and formatNumber adds sign, decimal character and padding to the
 * digits that roundedDigits supplies. Rounding works on decimal digits, half away from zero, and a
 * value that cannot be shown becomes asterisks.
 */
#include <Q6Aft/frame/host_settings.h>
#include <Q6Host/number_format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace q6host {
namespace {

// Digits of |value| rounded to `decimals` places: integer part and fraction.
void roundedDigits(double value, int decimals, std::string& whole, std::string& fraction) {
  char buf[400];
  // Without a precision, to_chars gives the shortest digits that read back as the same double.
  // 1.005 thus stays "1.005" and rounds to 1.01 at two places, although its binary value lies
  // slightly below. The buffer holds even the largest and smallest doubles in fixed notation.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  std::string text(buf, res.ptr);
  size_t point = text.find('.');
  whole = text.substr(0, point);
  std::string rest = point == std::string::npos ? "" : text.substr(point + 1);
  // Padding guarantees a digit after the kept ones, which the rounding test reads.
  rest.resize(std::max<size_t>(rest.size(), static_cast<size_t>(decimals) + 1), '0');
  fraction = rest.substr(0, static_cast<size_t>(decimals));
  if (rest[static_cast<size_t>(decimals)] < '5') return;
  // Carry through fraction then whole part.
  std::string all = whole + fraction;
  int i = static_cast<int>(all.size()) - 1;
  for (; i >= 0; --i) {
    if (all[static_cast<size_t>(i)] == '9') {
      all[static_cast<size_t>(i)] = '0';
    } else {
      ++all[static_cast<size_t>(i)];
      break;
    }
  }
  // A carry out of the top digit lengthens the whole part: 9.996 at two places runs 999 to 000 to
  // 1000, split into "10" and "00".
  if (i < 0) all.insert(all.begin(), '1');
  whole = all.substr(0, all.size() - fraction.size());
  fraction = all.substr(whole.size());
}

}  // namespace

std::u16string formatNumber(double value, const NumberFormat& f) {
  const int width = std::max(0, f.width);
  const std::u16string stars(static_cast<size_t>(std::max(1, width)), u'*');
  if (!std::isfinite(value)) return stars;
  const int decimals = std::clamp(f.decimals, 0, 15);
  std::string whole, fraction;
  roundedDigits(value, decimals, whole, fraction);
  const bool zero = whole.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
  std::u16string s;
  // No minus on a value that rounds to zero: -0.004 at two places has none.
  if (value < 0 && !zero) s += u'-';
  if (whole.find_first_not_of('0') == std::string::npos) {
    // Without a zero digit the whole part stays empty, so 0.5 at two places gives ".50".
    if (f.zeroDigit) s += f.zeroDigit;
  } else {
    for (char c : whole.substr(whole.find_first_not_of('0'))) s += static_cast<char16_t>(c);
  }
  if (decimals > 0) {
    s += f.decimalChar ? f.decimalChar : u'.';
    for (char c : fraction) s += static_cast<char16_t>(c);
  }
  if (width == 0) return s;
  // A number that is too wide is not cut, which would show a wrong value: 1234.50 in width 5 gives
  // "*****".
  if (static_cast<int>(s.size()) > width) return stars;
  std::u16string pad(static_cast<size_t>(width) - s.size(), f.fill ? f.fill : u' ');
  return f.left ? s + pad : pad + s;
}

}  // namespace q6host

void P_formzahl(B_String&, double value, const formatfuerzahl& format, const B_String&, const B_String&,
                B_String& result, double, short) {
  q6host::NumberFormat f;
  f.decimals = format.nachkommastellen;
  f.width = format.breite;
  const short fill = format.fuellzeichen;
  // A negative fill code counts by its magnitude, so -48 fills with '0' just as 48 does.
  f.fill = static_cast<char16_t>(fill < 0 ? -fill : fill);
  f.decimalChar = static_cast<char16_t>(static_cast<unsigned short>(static_cast<short>(format.dezimalzeichen)));
  f.zeroDigit = static_cast<char16_t>(static_cast<unsigned short>(static_cast<short>(format.nullzeichen)));
  f.left = format.ausrichtung.at(0) == u'L';
  result = B_String(q6host::formatNumber(value, f));
}
