/*
 * Builds fixed-length key values from a record image or a caller's key buffer, then turns such a
 * value into bytes that compare in key order. Both builders walk the segments in key order and
 * emit exactly the segment's length in characters, so the weight step can cut the value apart by
 * segment length alone. A value of any other layout would give wrong weights.
 */
#include "keys.h"

namespace recman::detail {

namespace {

char16_t padding(const Segment& s) { return s.type == keytype::string ? u' ' : u'\0'; }

}  // namespace

void keyValueInto(const Key& key, const uint8_t* data, size_t bytes, std::u16string& v) {
  v.clear();
  v.reserve(key.length());
  // Segment positions count characters from 1, hence the -1.
  for (const Segment& s : key.segments)
    for (size_t i = 0; i < s.length; ++i) v.push_back(recordChar(data, bytes, s.position - 1 + i, padding(s)));
}

std::u16string keyValue(const Key& key, const uint8_t* data, size_t bytes) {
  std::u16string v;
  keyValueInto(key, data, bytes, v);
  return v;
}

const std::u16string& keyFromBuffer(const Key& key, std::u16string_view buffer, std::u16string& v) {
  v.clear();
  v.reserve(key.length());
  size_t at = 0;
  for (const Segment& s : key.segments)
    for (size_t i = 0; i < s.length; ++i, ++at) v.push_back(at < buffer.size() ? buffer[at] : padding(s));
  return v;
}

std::string keyWeight(const Key& key, const CollatingSequence* acs, std::u16string_view value) {
  std::string w;
  keyWeightInto(key, acs, value, w);
  return w;
}

void keyWeightInto(const Key& key, const CollatingSequence* acs, std::u16string_view value, std::string& w) {
  w.clear();
  w.reserve(2 * value.size());
  size_t at = 0;
  for (const Segment& s : key.segments) {
    size_t start = w.size();
    std::u16string_view part = value.substr(at, s.length);
    at += s.length;
    if (s.type == keytype::string) {
      for (char16_t c : part) {
        unsigned u = c;
        // An available collating sequence wins over the case flag; without one, the flag folds a
        // to z only.
        if (s.usesCollating() && acs) {
          if (u < 256) u = acs->weights[u];
        } else if ((s.flags & keyflag::caseInsensitive) && u >= 'a' && u <= 'z') {
          u -= 'a' - 'A';
        }
        w.push_back(static_cast<char>(u >> 8));
        w.push_back(static_cast<char>(u & 0xFF));
      }
    } else {
      // Little-endian integers: most significant byte first.
      for (size_t i = part.size(); i-- > 0;) {
        w.push_back(static_cast<char>(part[i] >> 8));
        w.push_back(static_cast<char>(part[i] & 0xFF));
      }
      // Flipping the sign bit puts negatives first: 16-bit -1 becomes 7F FF, 0 becomes 80 00.
      if (s.type == keytype::integer && w.size() > start) w[start] = static_cast<char>(w[start] ^ 0x80);
    }
    // Inverting this segment's bytes reverses its order alone; 00 41 becomes FF BE.
    if (s.flags & keyflag::descending)
      for (size_t i = start; i < w.size(); ++i) w[i] = static_cast<char>(~w[i]);
  }
}

}  // namespace recman::detail
