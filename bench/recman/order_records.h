// The records the record-manager benchmarks work on: 1640-byte records with
// the nine keys of an order file.
#pragma once

#include <recman/spec.h>

#include <cstdint>
#include <string>
#include <vector>

namespace order_records {

// Builds the file specification and test records to fit it. A record depends on its number alone,
// so a benchmark can work out the key of record n without reading it. Text takes two bytes per
// character, low byte first, and 820 characters fill the 1640 bytes.
inline recman::FileSpec orderSpec() {
  recman::FileSpec s;
  s.recordLength = 1640;
  s.pageSize = 2560;
  s.fileFlags = 5;
  s.preallocatedPages = 10;
  // Position, length and flags of each key, counted in characters from 1: position 39 is offset 38
  // in record().
  const uint16_t keys[9][3] = {{1, 8, 0x122},   {9, 15, 0x123},  {39, 30, 0x123}, {338, 8, 0x123}, {378, 3, 0x123},
                               {381, 4, 0x123}, {385, 4, 0x123}, {206, 30, 0x123}, {244, 6, 0x123}};
  for (auto& k : keys) {
    recman::Segment g;
    g.position = k[0];
    g.length = k[1];
    g.flags = k[2];
    s.keys.push_back(recman::Key{{g}});
  }
  recman::CollatingSequence acs;
  acs.name = "DEUTSCH ";
  for (int i = 0; i < 256; ++i) acs.weights[size_t(i)] = uint8_t(i >= 'a' && i <= 'z' ? i - 32 : i);
  s.acs = acs;
  return s;
}

inline std::u16string number(int n, size_t width) {
  std::string d = std::to_string(n);
  d.insert(0, width > d.size() ? width - d.size() : 0, '0');
  return std::u16string(d.begin(), d.end());
}

inline std::vector<uint8_t> record(int n) {
  std::u16string c(820, u' ');
  c.replace(0, 8, number(n, 8));
  // Five letters and ten digits fill the 15 characters of key 1; records 3 and 100 share it.
  c.replace(8, 15, u"KUNDE" + number(n % 97, 10));
  c.replace(38, 16, u"Musterstadt " + number(n % 13, 4));
  c.replace(337, 8, u"2024" + number(n % 12, 4));
  std::vector<uint8_t> b;
  for (char16_t ch : c) {
    b.push_back(uint8_t(ch));
    b.push_back(uint8_t(ch >> 8));
  }
  return b;
}

// Key 0 weight of record n: the collating sequence maps digits to themselves.
inline std::string weight0(int n) {
  std::string w;
  for (char16_t ch : number(n, 8)) {
    // High byte first, unlike the record, so that comparing bytes compares characters.
    w.push_back(0);
    w.push_back(char(ch));
  }
  return w;
}

}  // namespace order_records
