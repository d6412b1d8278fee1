// The checks on outside text: whatever the bytes, they do not crash, an
// echo made printable holds no control character and stays one line, and
// the checks agree with one another.
#include <Q6Host/input_checks.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string shown = q6host::printable(text);
  for (unsigned char c : shown)
    if (c < 0x20 || c == 0x7F) std::abort();
  if (q6host::invalidUtf8At(text) == std::string::npos &&
      q6host::controlCharacterAt(shown) != std::string::npos)
    std::abort();  // printable UTF-8 must come out plain
  const size_t at = q6host::controlCharacterAt(text);
  try {
    q6host::requirePlainText("text", text);
    if (at != std::string::npos) std::abort();
  } catch (const std::invalid_argument&) {
    if (at == std::string::npos) std::abort();
  }
  try {
    long v = q6host::parseWholeNumber("n", text, -32768, 32767);
    if (v < -32768 || v > 32767) std::abort();
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
