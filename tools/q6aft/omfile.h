// The order-management file of one kind, opened and walked through the
// module's own file operations.
#pragma once

#include <nlohmann/json.hpp>

#include <Pevra/B_String.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

namespace q6cli {

// Byte length of a kind's record image ("01" .. "06").
short omImageLength(const std::string& kind);
// Area path 2 + "AUFTVE" + kind + ".DTA " as the module forms it.
B_String omFileName(const std::string& kind);
bool omFileExists(const std::string& kind);
// The folder of the order-management files (area path 2).
std::filesystem::path omFolder();

class OmFile {
 public:
  explicit OmFile(const std::string& kind);  // opens (creates when missing)
  ~OmFile();
  OmFile(const OmFile&) = delete;
  OmFile& operator=(const OmFile&) = delete;

  // Calls `row` with each record image (as 16-bit units) in key order.
  void walk(short key, const std::function<void(const std::vector<uint8_t>&)>& row);
  // Whether the file has an entry for `docnr`.
  bool contains(const std::string& docnr);
  // The entry's record image; empty when there is none.
  std::vector<uint8_t> get(const std::string& docnr);

 private:
  std::string kind_;
  B_String name_, posBlock_;
  short open_ = 0;
};

// One field of an entry: its name, its width in characters and its text
// (trailing blanks removed, code-0 characters shown as blanks).
struct EntryField {
  const char* name;
  int width;
  std::string text;
};
// An entry's head fields and, for the kinds that have them, its totals, in
// one order per kind. `out` is reused, so a walk allocates nothing per entry.
void entryFields(const std::vector<uint8_t>& image, const std::string& kind, std::vector<EntryField>& out);
// The same by name.
nlohmann::ordered_json decodeEntry(const std::vector<uint8_t>& image, const std::string& kind);

}  // namespace q6cli
