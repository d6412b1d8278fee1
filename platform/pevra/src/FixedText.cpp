/*
 * Stores text in a record image as fixed-width UTF-16 fields, low byte first whatever the host's
 * byte order, and reads it back with its padding.
 */
#include <Pevra/FixedText.h>

void B_SetChars(void* image, int charOffset, int width, const B_String& s) {
  // Offsets count characters, so charOffset 3 starts at byte 6.
  auto* b = static_cast<unsigned char*>(image) + 2 * charOffset;
  const auto& u = s.str();
  for (int i = 0; i < width; ++i) {
    // Shorter text is padded with blanks, longer text is cut at width.
    char16_t c = i < static_cast<int>(u.size()) ? u[static_cast<size_t>(i)] : u' ';
    b[2 * i] = static_cast<unsigned char>(c & 0xFF);
    b[2 * i + 1] = static_cast<unsigned char>(c >> 8);
  }
}

B_String B_GetChars(const void* image, int charOffset, int width) {
  const auto* b = static_cast<const unsigned char*>(image) + 2 * charOffset;
  std::u16string u(static_cast<size_t>(width), u' ');
  for (int i = 0; i < width; ++i) u[static_cast<size_t>(i)] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return B_String(std::move(u));
}
