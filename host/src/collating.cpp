#include <Q6Host/collating.h>

#include "whole_file.h"

#include <cstring>

namespace q6host {

std::array<uint8_t, 265> germanCollatingSequence() {
  std::array<uint8_t, 265> acs{};
  acs[0] = 0xAC;
  std::memcpy(&acs[1], "DEUTSCH ", 8);
  uint8_t* w = &acs[9];
  for (int c = 0; c < 256; ++c) w[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) w[c] = static_cast<uint8_t>(c - 32);
  // Latin-1 letters 0xC0..0xFF by base letter; lower case folds like upper.
  static const char base[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTSAAAAAAACEEEEIIIIDNOOOOO/OUUUUYTY";
  for (int c = 0xC0; c <= 0xFF; ++c) {
    char b = base[c - 0xC0];
    if (b != '*' && b != '/') w[c] = static_cast<uint8_t>(b);
  }
  w[0xC6] = w[0xE6] = 0xC6;  // Æ keeps a place of its own after A..Z
  w[0xD0] = w[0xF0] = 0xD0;  // Ð, Þ likewise
  w[0xDE] = w[0xFE] = 0xDE;
  return acs;
}

void writeGermanCollatingSequence(const std::filesystem::path& file) {
  auto acs = germanCollatingSequence();
  writeWholeFile(file, std::string_view(reinterpret_cast<const char*>(acs.data()), acs.size()));
}

}  // namespace q6host
