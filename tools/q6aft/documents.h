// Where the host keeps document files: AUF\ below area path 1, one file per
// document named by its number and the three-letter code of its kind.
#pragma once

#include <Pevra/B_String.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace q6cli {

// "01" ANG quotation, "02" AUF order, "03" LIE delivery note, "04" FER
// production order, "05" REC invoice, "06" GUT credit note.
std::string kindCode(const std::string& kind);
std::string kindTitle(const std::string& kind);

std::filesystem::path documentFolder();
std::filesystem::path documentPath(const std::string& docnr, const std::string& kind);
// The name as the record manager's open takes it (Windows style, end mark).
B_String documentFileName(const std::string& docnr, const std::string& kind);
bool documentExists(const std::string& docnr, const std::string& kind);
// Numbers of the documents of a kind, sorted.
std::vector<std::string> documentsOfKind(const std::string& kind);
// The kind of an existing document; with several, `kind` must choose.
std::string documentKind(const std::string& docnr, const std::string& kind);

// A field's value as doc show prints it: texts as they are, numbers without
// a needless ".0"; zero and blank give "".
std::string fieldText(const nlohmann::ordered_json& value);
// {"belegnr", "kind", "records": [...]} as doc export writes it.
nlohmann::ordered_json exportedDocument(const std::string& docnr, const std::string& kind);

// Holds a document open on a position block (5 unless told) for the life of
// the object, as the host does for the module. A failed open is a UserError.
class OpenDocument {
 public:
  OpenDocument(const std::string& docnr, const std::string& kind, long block = 5);
  ~OpenDocument();
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;

 private:
  B_String& block_;
};

}  // namespace q6cli
