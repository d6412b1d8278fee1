// The German alternate collating sequence of the installation (DEUTSCH.ALT).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace q6host {

// The classic layout: signature 0xAC, an 8-byte name, then the sort weight
// of each byte value 0..255 (265 bytes). Letters sort without regard to case,
// umlauts and other accented Latin-1 letters with their base letters, and
// "ß" with "S".
std::array<uint8_t, 265> germanCollatingSequence();
void writeGermanCollatingSequence(const std::filesystem::path& file);

}  // namespace q6host
