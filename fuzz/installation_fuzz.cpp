// The installation loader: any host.json loads or is refused with
// q6host::InstallationError.
#include <Q6Host/installation.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path home;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "q6fuzz-inst-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  home = tmpl;
  // The folders the seed installations name, so the loader reads past the area paths.
  for (const char* dir : {"AUF", "AUFVW", "SYSTEM"}) std::filesystem::create_directory(home / dir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(home / "host.json", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                                static_cast<std::streamsize>(size));
  try {
    q6host::Installation inst = q6host::loadInstallation(home);
    for (const auto& [key, block] : inst.textBlocks)
      for (const auto& t : block.texts)
        if (t.at < 0 || t.width <= 0 || t.at + 2 * t.width > block.length) std::abort();  // the loader promised it fits
  } catch (const q6host::InstallationError&) {
  }
  return 0;
}
