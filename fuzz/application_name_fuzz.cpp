// The application_name of another workstation's connection, read back from
// the server: any text parses or is refused, and what a workstation writes
// reads back as it was (when it fits the server's 63 bytes).
#include <recman/engine.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string workstation, user;
  if (recman::parseApplicationName(text, workstation, user)) {
    // A parsed name is one a workstation could have written, or a shorter one.
    if (recman::applicationName(workstation, user).size() > 63) std::abort();
  }
  size_t cut = size ? data[0] % (size + 1) : 0;
  std::string w = text.substr(0, cut), u = text.substr(cut);
  std::string name = recman::applicationName(w, u);
  if (name.size() > 63) std::abort();
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7F) std::abort();  // the server keeps printable ASCII only
  std::string w2, u2;
  if (!recman::parseApplicationName(name, w2, u2)) std::abort();
  // What was cut to fit is cut the same way again; what fitted comes back whole.
  if (recman::applicationName(w2, u2) != name) std::abort();
  bool fits = 3 * w.size() <= 40 && 3 * (w.size() + u.size()) + 4 <= 63;  // an escape is 3 bytes at most
  if (fits && (w2 != w || u2 != u)) std::abort();
  return 0;
}
