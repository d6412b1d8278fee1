// KAPA.INI as the booking mode is set in it: any file's bytes, with the mode
// set, read back as that mode (the first byte chooses it).
#include <Q6Host/installation.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 5;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string written = q6host::kapaIniWithBookingMode(bytes, mode);
  if (q6host::bookingModeOf(written) != mode) std::abort();
  // Setting it again changes nothing more.
  if (q6host::kapaIniWithBookingMode(written, mode) != written) std::abort();
  return 0;
}
