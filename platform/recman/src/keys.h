// Key values and their collation weights.
//
// A key's weight is a byte string whose memcmp order is the key order, so
// SQLite's BLOB ordering of the index column is the key order. Each string
// character becomes two big-endian bytes: through the collating sequence for
// code units below 256 (weights 0..255), the code unit itself from 256 up, so
// characters outside the table sort after every mapped one, by code.
#pragma once

#include <recman/spec.h>

#include <string>
#include <string_view>

namespace recman::detail {

// Character i (0-based) of a record image; a character the record does not
// hold reads as `missing` (blank for text, zero for binary segments).
inline char16_t recordChar(const uint8_t* data, size_t bytes, size_t i, char16_t missing) {
  size_t at = 2 * i;
  if (at + 1 >= bytes) return missing;
  return static_cast<char16_t>(data[at] | (data[at + 1] << 8));
}

// The key's characters as stored in the record (what a read hands back).
// The Into forms reuse the storage of `out`.
std::u16string keyValue(const Key& key, const uint8_t* data, size_t bytes);
void keyValueInto(const Key& key, const uint8_t* data, size_t bytes, std::u16string& out);
// The key's characters from a key buffer, cut or padded to the key length.
const std::u16string& keyFromBuffer(const Key& key, std::u16string_view buffer, std::u16string& out);
// Weight of a key value (keyValue or keyFromBuffer form).
std::string keyWeight(const Key& key, const CollatingSequence* acs, std::u16string_view value);
void keyWeightInto(const Key& key, const CollatingSequence* acs, std::u16string_view value, std::string& out);

}  // namespace recman::detail
