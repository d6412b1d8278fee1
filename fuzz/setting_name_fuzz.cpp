// The names of a shop's settings as the server hands them back: any text
// parses or is passed over, and what parses names the same setting again.
#include "settings_backend.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  std::string user, kind, key;
  int selector = 0;
  if (!q6host::detail::parseSettingName(name, user, kind, key, selector)) return 0;
  const std::string again = q6host::detail::settingName(user, kind, key, selector);
  for (unsigned char c : again)
    if (c <= 0x20 || c >= 0x7F) std::abort();  // names stay plain printable ASCII
  std::string u2, k2, key2;
  int s2 = 0;
  if (!q6host::detail::parseSettingName(again, u2, k2, key2, s2) || u2 != user || k2 != kind || key2 != key ||
      s2 != selector)
    std::abort();
  return 0;
}
