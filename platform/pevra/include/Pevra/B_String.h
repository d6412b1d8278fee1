// Runtime string: a sequence of 16-bit code units with 1-based BASIC helpers.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

// Appends the UTF-8 of one code point (inline: rows of long lists go
// through it character by character).
inline void B_appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

class B_String {
 public:
  B_String() = default;
  B_String(const char16_t* s) : s_(s ? s : u"") {}
  // Plain literals and outside text are UTF-8.
  B_String(const char* utf8);
  B_String(std::u16string s) : s_(std::move(s)) {}
  B_String(std::u16string_view s) : s_(s) {}
  // n copies of c; n <= 0 gives "".
  B_String(char16_t c, long n) : s_(n > 0 ? static_cast<size_t>(n) : 0, c) {}

  static B_String fromUtf8(std::string_view utf8);
  std::string utf8() const;

  const std::u16string& str() const { return s_; }
  std::u16string& str() { return s_; }
  const char16_t* data() const { return s_.data(); }
  char16_t* data() { return s_.data(); }

  // BASIC string functions; positions count from 1, out-of-range arguments
  // take what is there instead of failing.
  int len() const { return static_cast<int>(s_.size()); }
  B_String leftB(long n) const;
  B_String midB(long start, long length = -1) const;
  B_String rightB(long n) const;
  // 1-based position of what in this text at or after start, 0 if absent.
  int inStrB(const B_String& what, long start = 1) const;
  int IsEqualB(const B_String& other) const { return s_ == other.s_ ? -1 : 0; }
  B_String lTrim() const;
  B_String rTrim() const;
  B_String trim() const { return lTrim().rTrim(); }
  B_String uCase() const;
  double val() const;
  // Code of the first unit; 0 for an empty text.
  int asc() const { return s_.empty() ? 0 : s_[0]; }

  B_String& operator+=(const B_String& o) {
    s_ += o.s_;
    return *this;
  }
  friend B_String operator+(B_String a, const B_String& b) {
    a += b;
    return a;
  }
  friend bool operator==(const B_String& a, const B_String& b) { return a.s_ == b.s_; }
  friend std::strong_ordering operator<=>(const B_String& a, const B_String& b) {
    return a.s_ <=> b.s_;
  }

 private:
  std::u16string s_;
};

// A view of a fixed-length field as a runtime string.
B_String B_TString2String(long length, const char16_t* chars);

// BASIC Str: leading blank for values >= 0, "-" otherwise.
B_String B_Str(short v);
B_String B_Str(int v);
B_String B_Str(long v);
B_String B_Str(float v);
B_String B_Str(double v);

// BASIC Val on outside text (shared with B_String::val).
double B_Val(std::u16string_view text);

// Packing: a 16-bit integer in two characters, low byte first.
B_String B_mkiS(short v);
short B_cvi(const B_String& two);
float B_cvs(const B_String& four);

// Today as "MM-DD-YYYY"; seconds since midnight; sign.
B_String B_dateS();
float B_timer();
int B_sgn(double v);
