// INI files read the way Windows reads them for integers.
#include <Q6Aft/frame/host.h>

#include "host_state.h"
#include "ini_text.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_FileStore.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace q6host::ini;

std::u16string view(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

unsigned int GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue,
                                   const char16_t* fileName) {
  const unsigned int fallback = static_cast<unsigned int>(defaultValue);
  if (!section || !key || !fileName) return fallback;
  std::filesystem::path path(B_HostPath(std::u16string_view(fileName)));
  // A relative name is looked up in the installation folder, as Windows looks
  // up bare names in its own folder.
  if (path.is_relative())
    if (const auto* inst = q6host::detail::installation()) path = inst->home / path;
  // Through the runtime's file layer: a shop keeps its KAPA.INI on its server.
  std::string bytes;
  try {
    if (!B_loadFile(path.string(), bytes)) return fallback;
  } catch (const B_RuntimeError&) {
    return fallback;  // unreadable, as Windows takes a file it cannot open
  }
  std::u16string value;
  // The names asked for lose their spaces only: a tab, vertical tab, CR or
  // LF stays part of the name, as on Windows.
  if (!findValue(decode(bytes), trimSpaces(view(section)), trimSpaces(view(key)), value) || value.empty())
    return fallback;
  return parseInt(value);
}
