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

// The nine keys of the order-management files, by the names users type.
struct OmKey {
  const char* name;
  const char* field;
};
const std::vector<OmKey>& omKeys();
// 0..8 or a key's name or field name; a UserError (exit 2) otherwise.
short parseOmKey(const std::string& by);

// The columns a list of entries shows, by head field.
struct OmColumn {
  const char* title;
  const char* field;
  bool right = false;
};
inline constexpr OmColumn kOmListColumns[] = {
    {"Beleg", "belegnr"},       {"Kunde", "adrkenn1"},           {"Name", "adrzeile3"},
    {"Ort", "adrzeile5"},       {"Liefertermin", "termindatum1"}, {"Woche", "terminwoche1"},
    {"Bearbeiter", "bearbeitername"}, {"Erfasst", "kopfdatum1"}, {"Geändert", "kopfdatum2"},
    {"St", "belegstatus"},        {"Betrag", "wert1", true},       {"Netto", "wert2", true},
};

class OmFile {
 public:
  explicit OmFile(const std::string& kind);  // opens (creates when missing)
  ~OmFile();
  OmFile(const OmFile&) = delete;
  OmFile& operator=(const OmFile&) = delete;

  // Calls `row` with each record image (as 16-bit units) in key order.
  void walk(short key, const std::function<void(const std::vector<uint8_t>&)>& row);
  // Up to `count` entries in the order of `key`, after the entry at the
  // record position `after` (0: from the first), or from the first entry at
  // or after `from` on that key when `from` is not empty. A page continues by
  // position, so the 1000th page costs what the first does.
  struct Page {
    std::vector<std::vector<uint8_t>> images;
    uint32_t last = 0;  // the record position of the last entry
    bool more = false;
  };
  Page page(short key, uint32_t after, size_t count, const std::u16string& from = {});
  // Whether the file has an entry for `docnr`.
  bool contains(const std::string& docnr);
  // The entry's record image; empty when there is none.
  std::vector<uint8_t> get(const std::string& docnr);
  // Writes `image` over the entry of `docnr` (a UserError when it fails).
  void put(const std::string& docnr, std::vector<uint8_t> image);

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
// The JSON text of a string, escaped as the JSON library escapes it,
// appended to `out` (for output written as it is read).
void appendJsonString(const std::string& s, std::string& out);
// The same by name.
nlohmann::ordered_json decodeEntry(const std::vector<uint8_t>& image, const std::string& kind);

}  // namespace q6cli
