// Numbers to text and back in the classic BASIC forms.
#include <Pevra/B_Error.h>
#include <Pevra/B_String.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

B_String ascii(const std::string& s) { return B_String(std::u16string(s.begin(), s.end())); }

B_String integerText(long long v) {
  std::string s = std::to_string(v);
  return ascii(v >= 0 ? " " + s : s);
}

// Significant decimal digits of |v| (no leading zero) and the exponent of the
// first one, rounded half up to `precision` digits on the exact decimal value.
void roundedDigits(double v, int precision, std::string& digits, int& exponent) {
  // 40 digits settle every case but a tail of exactly "5000...": only a tail
  // that might have been rounded up from below needs the full expansion.
  char buf[900];
  auto expand = [&](int places) {
    std::snprintf(buf, sizeof buf, "%.*e", places, v);
    // Digits only: the point between them is the locale's and may be any text.
    const char* e = std::strchr(buf, 'e');
    digits.clear();
    for (const char* c = buf; c < e; ++c)
      if (*c >= '0' && *c <= '9') digits += *c;
    exponent = std::atoi(e + 1);
  };
  expand(40);
  bool ambiguous = digits[static_cast<size_t>(precision)] == '5' &&
                   digits.find_first_not_of('0', static_cast<size_t>(precision) + 1) == std::string::npos;
  if (ambiguous) expand(780);  // a double's exact expansion has at most 767 digits
  bool up = digits[static_cast<size_t>(precision)] >= '5';
  digits.resize(static_cast<size_t>(precision));
  if (up) {
    int i = precision - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[static_cast<size_t>(i)];
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
}

B_String realText(double v, int precision) {
  if (std::isnan(v)) return u" NaN";
  if (std::isinf(v)) return v > 0 ? u" Inf" : u"-Inf";
  if (v == 0) return u" 0";
  std::string out = v < 0 ? "-" : " ";
  std::string d;
  int e = 0;
  roundedDigits(std::fabs(v), precision, d, e);
  int k = static_cast<int>(d.size());
  bool fixed = e >= 0 ? e < precision : (-e - 1) + k <= precision;
  if (fixed) {
    if (e >= 0) {
      out += d.substr(0, std::min<size_t>(d.size(), static_cast<size_t>(e) + 1));
      if (k <= e) out.append(static_cast<size_t>(e + 1 - k), '0');
      if (k > e + 1) out += "." + d.substr(static_cast<size_t>(e) + 1);
    } else {
      out += "." + std::string(static_cast<size_t>(-e - 1), '0') + d;
    }
  } else {
    out += d.substr(0, 1);
    if (k > 1) out += "." + d.substr(1);
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    out += ex;
  }
  return ascii(out);
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

int digitValue(char16_t c, int radix) {
  int d = c >= u'0' && c <= u'9'   ? c - u'0'
          : c >= u'A' && c <= u'F' ? c - u'A' + 10
          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                   : 99;
  return d < radix ? d : -1;
}

// "&H1F", "&O17", "&17": up to 16 bits read as a 16-bit integer, up to 32 as
// a 32-bit one (so "&HFFFF" is -1), wider values as they stand.
double radixValue(std::u16string_view t, size_t i) {
  int radix = 8;
  if (i < t.size() && (t[i] == u'H' || t[i] == u'h')) radix = 16, ++i;
  else if (i < t.size() && (t[i] == u'O' || t[i] == u'o')) ++i;
  unsigned long long v = 0;
  bool wide = false;
  for (; i < t.size(); ++i) {
    if (isBlank(t[i])) continue;
    int d = digitValue(t[i], radix);
    if (d < 0) break;
    if (v > (~0ULL >> 4)) wide = true;
    v = v * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
  }
  if (wide) B_raise(6);
  if (v <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(v));
  if (v <= 0xFFFFFFFF) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return static_cast<double>(v);
}

locale_t cLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

B_String B_Str(short v) { return integerText(v); }
B_String B_Str(int v) { return integerText(v); }
B_String B_Str(long v) { return integerText(v); }
B_String B_Str(float v) { return realText(static_cast<double>(v), 7); }
B_String B_Str(double v) { return realText(v, 15); }

double B_Val(std::u16string_view t) {
  size_t i = 0;
  while (i < t.size() && isBlank(t[i])) ++i;
  if (i < t.size() && t[i] == u'&') return radixValue(t, i + 1);

  // Collect the number without blanks, then convert in the C locale.
  std::string n;
  bool point = false, digits = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) n += static_cast<char>(t[i++]);
  for (; i < t.size(); ++i) {
    char16_t c = t[i];
    if (isBlank(c)) continue;
    if (c >= u'0' && c <= u'9') {
      n += static_cast<char>(c);
      digits = true;
    } else if (c == u'.' && !point) {
      n += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if (i < t.size() && (t[i] == u'E' || t[i] == u'e' || t[i] == u'D' || t[i] == u'd')) {
    std::string ex = "e";
    size_t j = i + 1;
    while (j < t.size() && isBlank(t[j])) ++j;
    if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) ex += static_cast<char>(t[j++]);
    bool expDigits = false;
    for (; j < t.size(); ++j) {
      if (isBlank(t[j])) continue;
      if (t[j] < u'0' || t[j] > u'9') break;
      ex += static_cast<char>(t[j]);
      expDigits = true;
    }
    if (expDigits) n += ex;
  }
  errno = 0;
  double v = strtod_l(n.c_str(), nullptr, cLocale());
  if (errno == ERANGE && std::isinf(v)) B_raise(6);  // overflow, as BASIC has it
  return v == 0 ? 0.0 : v;
}

B_String B_mkiS(short v) {
  auto u = static_cast<uint16_t>(v);
  return B_String(std::u16string{static_cast<char16_t>(u & 0xFF), static_cast<char16_t>(u >> 8)});
}

// Each character stands for one byte; a text too short raises error 5.
short B_cvi(const B_String& two) {
  const auto& s = two.str();
  if (s.size() < 2) B_raise(B_Errors::IllegalCall);
  return static_cast<short>(static_cast<uint16_t>((s[0] & 0xFF) | ((s[1] & 0xFF) << 8)));
}

float B_cvs(const B_String& four) {
  const auto& s = four.str();
  if (s.size() < 4) B_raise(B_Errors::IllegalCall);
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(s[static_cast<size_t>(i)] & 0xFF);
  float f;
  std::memcpy(&f, b, 4);
  return f;
}

int B_sgn(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
