/*
 * Loads a whole file into memory and picks names out of it. For a shared object, the section
 * headers lead to the dynamic symbol table, whose link leads to the string table holding the
 * names. For a linker version script, comments are stripped, the rest is split into tokens, and
 * the names between "global:" and "local" are collected. The two readers share only the loading
 * step and keep no state between calls.
 */
#include "elf_symbols.h"

#include <elf.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Copies through memcpy because a file offset need not be aligned for T.
template <class T>
T at(const std::vector<char>& image, size_t offset) {
  if (offset + sizeof(T) > image.size()) throw std::runtime_error("ELF image truncated");
  T value;
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::vector<DynamicSymbol> definedDynamicSymbols(const std::string& path) {
  std::string bytes = readAll(path);
  std::vector<char> image(bytes.begin(), bytes.end());
  auto eh = at<Elf64_Ehdr>(image, 0);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error(path + " is not a 64-bit ELF object");

  std::vector<DynamicSymbol> out;
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    auto sh = at<Elf64_Shdr>(image, eh.e_shoff + size_t{i} * eh.e_shentsize);
    if (sh.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the section index of its string table.
    auto strtab = at<Elf64_Shdr>(image, eh.e_shoff + size_t{sh.sh_link} * eh.e_shentsize);
    for (size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
      auto sym = at<Elf64_Sym>(image, sh.sh_offset + off);
      unsigned bind = ELF64_ST_BIND(sym.st_info), type = ELF64_ST_TYPE(sym.st_info);
      // Undefined entries are the library's imports, and local ones are not visible to a host.
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      size_t name = strtab.sh_offset + sym.st_name;
      if (name >= image.size()) throw std::runtime_error("ELF string table truncated");
      // The length is bounded by the rest of the image, so a name without a terminating zero stops
      // at its end.
      out.push_back({std::string(image.data() + name, strnlen(image.data() + name, image.size() - name)),
                     type == STT_FUNC || type == STT_GNU_IFUNC, sym.st_shndx == SHN_ABS});
    }
  }
  return out;
}

VersionScript readVersionScript(const std::string& path) {
  const std::string raw = readAll(path);
  std::string text;
  for (size_t at = 0; at < raw.size();) {
    size_t open = raw.find("/*", at);
    text.append(raw, at, open == std::string::npos ? std::string::npos : open - at);
    if (open == std::string::npos) break;
    size_t close = raw.find("*/", open + 2);
    at = close == std::string::npos ? raw.size() : close + 2;
    text.push_back(' ');
  }
  // A word is stored only when a character outside it follows, so this space flushes the last one.
  text.push_back(' ');
  // Tokens: words and the punctuation { } ; :
  std::vector<std::string> tokens;
  std::string word;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '*') {
      word += c;
      continue;
    }
    if (!word.empty()) tokens.push_back(std::move(word)), word.clear();
    if (c == '{' || c == '}' || c == ';' || c == ':') tokens.emplace_back(1, c);
  }
  if (tokens.size() < 4 || tokens[1] != "{" || tokens[2] != "global" || tokens[3] != ":")
    throw std::runtime_error("no global list in " + path);
  VersionScript vs{tokens[0], {}};
  // Tokens come in pairs of name and ";". With "V { global: a; b; local: *; }" i takes 4 and 6,
  // then stops at 8.
  for (size_t i = 4; i + 1 < tokens.size() && tokens[i] != "local"; i += 2) {
    if (tokens[i + 1] != ";") throw std::runtime_error("malformed global list in " + path);
    vs.names.push_back(tokens[i]);
  }
  return vs;
}
