/*
 * Converts text between UTF-8 and the UTF-16 units that B_String keeps, and cuts, searches, trims
 * and upper-cases those units. Positions count from 1 and lengths count 16-bit units, so a
 * character beyond U+FFFF takes two and a cut can split it. The operations leave the string
 * unchanged and return new values.
 */
#include <Pevra/B_String.h>

#include <algorithm>

namespace {

// Only the space counts, so lTrim and rTrim keep tabs and line breaks, which B_Val skips.
bool isBlank(char16_t c) { return c == u' '; }

}  // namespace

B_String::B_String(const char* utf8) : B_String(fromUtf8(utf8 ? std::string_view(utf8) : std::string_view())) {}

B_String B_String::fromUtf8(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  // Just one byte is consumed, so a valid character right after a broken sequence is still
  // decoded.
  auto bad = [&] { out.push_back(u'\uFFFD'); ++i; };
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Number of continuation bytes the lead byte calls for; -1 marks a continuation byte with no
    // lead.
    int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (n < 0 || c >= 0xF8 || i + static_cast<size_t>(n) >= in.size()) {
      bad();
      continue;
    }
    char32_t cp = c & (0x3F >> n);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      unsigned char d = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      bad();
      continue;
    }
    i += static_cast<size_t>(n) + 1;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return B_String(std::move(out));
}

std::string B_String::utf8() const {
  std::string out;
  out.reserve(s_.size());
  for (size_t i = 0; i < s_.size(); ++i) {
    char32_t cp = s_[i];
    // A surrogate without its partner is not joined and goes to B_appendUtf8 as it stands.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s_.size() && s_[i + 1] >= 0xDC00 && s_[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s_[i + 1] - 0xDC00);
      ++i;
    }
    B_appendUtf8(cp, out);
  }
  return out;
}

B_String B_String::leftB(long n) const {
  if (n <= 0) return {};
  return B_String(s_.substr(0, static_cast<size_t>(n)));
}

B_String B_String::midB(long start, long length) const {
  if (start < 1) start = 1;
  // A length of -1 means up to the end; anything below that gives an empty string.
  if (static_cast<size_t>(start) > s_.size() || length == 0 || length < -1) return {};
  size_t from = static_cast<size_t>(start - 1);
  return B_String(length < 0 ? s_.substr(from) : s_.substr(from, static_cast<size_t>(length)));
}

B_String B_String::rightB(long n) const {
  if (n <= 0) return {};
  // Capping at the size keeps the unsigned subtraction below from wrapping.
  size_t k = std::min(s_.size(), static_cast<size_t>(n));
  return B_String(s_.substr(s_.size() - k));
}

int B_String::inStrB(const B_String& what, long start) const {
  if (start < 1) start = 1;
  // One past the end is allowed, so an empty text sought in "abc" from 4 is found at 4.
  if (static_cast<size_t>(start) > s_.size() + 1) return 0;
  size_t p = s_.find(what.s_, static_cast<size_t>(start - 1));
  return p == std::u16string::npos ? 0 : static_cast<int>(p + 1);
}

B_String B_String::lTrim() const {
  size_t i = 0;
  while (i < s_.size() && isBlank(s_[i])) ++i;
  return B_String(s_.substr(i));
}

B_String B_String::rTrim() const {
  size_t n = s_.size();
  while (n > 0 && isBlank(s_[n - 1])) --n;
  return B_String(s_.substr(0, n));
}

B_String B_String::uCase() const {
  std::u16string u = s_;
  for (char16_t& c : u) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    // Latin-1 lower-case letters except the sharp s and y with diaeresis.
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<char16_t>(c - 32);
  }
  return B_String(std::move(u));
}

double B_String::val() const { return B_Val(s_); }

B_String B_TString2String(long length, const char16_t* chars) {
  if (length <= 0 || !chars) return {};
  return B_String(std::u16string(chars, static_cast<size_t>(length)));
}
