// Reads the dynamic symbol table of a shared object straight from its ELF
// image, so the export check needs no outside tools.
#pragma once

#include <string>
#include <vector>

struct DynamicSymbol {
  std::string name;
  bool function;  // STT_FUNC or STT_GNU_IFUNC
  bool absolute;  // SHN_ABS, e.g. a version node
};

// Defined global and weak symbols of the library; throws std::runtime_error
// for a file that is not a 64-bit ELF object.
std::vector<DynamicSymbol> definedDynamicSymbols(const std::string& path);

// Names listed under "global:" in a linker version script, and its node name.
struct VersionScript {
  std::string node;
  std::vector<std::string> names;
};
VersionScript readVersionScript(const std::string& path);
