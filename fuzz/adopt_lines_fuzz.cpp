// The file of `adopt --from`: whatever the bytes, reading it does not crash,
// a refusal is one line with exit 2, and every line it takes passes the
// command line's own checks of numbers and kinds.
#include "adoption.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    std::string name = "/tmp/adopt_lines_fuzz-" + std::to_string(getpid());
    std::atexit([] { std::remove(("/tmp/adopt_lines_fuzz-" + std::to_string(getpid())).c_str()); });
    return name;
  }();
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  try {
    for (const q6cli::AdoptLine& l : q6cli::readAdoptFile(file)) {
      if (q6cli::checkDocNr(l.target) != l.target || q6cli::checkDocNr(l.source) != l.source) std::abort();
      if (q6cli::checkKind(l.targetKind) != l.targetKind || q6cli::checkKind(l.sourceKind) != l.sourceKind)
        std::abort();
    }
  } catch (const q6cli::UserError& e) {
    if (e.code != 2 || std::string(e.what()).find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
