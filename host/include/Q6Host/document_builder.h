// Documents for tests and tools: a document is a record-manager file whose
// records are keyed by their 12-character tag (key 0, unique). Records are
// built by field name from the layout table of the document records, from
// C++ or from a JSON description, and read back decoded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q6host {

// PackedSingle: a single-precision number in four characters, one byte in
// the low half of each (the runtime's B_cvs form).
enum class FieldKind { Text, Int16, Int32, Float, Double, PackedSingle };

// A field of a record layout. Offsets count characters (two bytes) from the
// record's start; `width` is in characters for texts. A field with count > 1
// is addressed as name(1)..name(count), or name1..nameN when `numbered`.
struct FieldLayout {
  const char* name;
  int offset;
  int width;
  FieldKind kind = FieldKind::Text;
  int count = 1;
  int stride = 0;  // characters from one element to the next; 0 = the width
  bool numbered = false;
};

struct RecordLayout {
  const char* type;  // record type, e.g. "adresse1"
  const char* tag;   // 12 characters, e.g. "ADRESSE1    "
  int bytes;
  std::vector<FieldLayout> fields;
  bool tagPrefix = false;  // the tag begins a family of tags (positions "PD...")
};

// The layouts the document builder knows.
const std::vector<RecordLayout>& documentLayouts();
// By tag (compared without trailing blanks, case-sensitive; a prefix layout
// takes every tag it begins) or by type name.
const RecordLayout* findLayout(std::string_view tagOrType);

// The longest record a document file holds, in bytes.
constexpr int kMaxDocumentRecord = 65534;

// Where a field lies: byte offset, byte width and kind. Besides the layout's
// names every record accepts "@<character offset>:<width>" for a text field
// that lies wholly inside the record.
struct FieldPlace {
  int byteOffset;
  int byteWidth;
  FieldKind kind;
};

// One record image. A new record has blank texts and zero numbers, the tag in
// its first 12 characters.
class DocumentRecord {
 public:
  explicit DocumentRecord(const RecordLayout& layout);
  // A record of a tag without a known layout; `bytes` long, blank.
  DocumentRecord(std::string_view tag, int bytes);
  DocumentRecord(const RecordLayout* layout, std::vector<uint8_t> image);

  // Throws std::invalid_argument for an unknown field or one that does not
  // fit the record, a text given to a number field or the other way round,
  // and a number the field cannot hold (beyond its range, or with a fraction
  // for a 16- or 32-bit field). A text longer than its field is cut and the
  // cut recorded in warnings().
  DocumentRecord& set(std::string_view field, std::string_view utf8Text);
  DocumentRecord& set(std::string_view field, const char* utf8Text) { return set(field, std::string_view(utf8Text)); }
  DocumentRecord& set(std::string_view field, double number);
  std::u16string text(std::string_view field) const;
  double number(std::string_view field) const;

  std::u16string tag() const;
  const RecordLayout* layout() const { return layout_; }
  const std::vector<uint8_t>& image() const { return image_; }
  std::vector<uint8_t>& image() { return image_; }
  FieldPlace place(std::string_view field) const;
  // One line per text cut to its field, e.g. "ADRESSE1: zeile(3) cut to 50 of 64 characters".
  const std::vector<std::string>& warnings() const { return warnings_; }

  // {"tag": ..., "type": ..., "fields": {...}}: every named field; texts
  // without trailing blanks. A record without layout gives its text as "@0".
  std::string toJson() const;

 private:
  const RecordLayout* layout_;
  std::vector<uint8_t> image_;
  std::vector<std::string> warnings_;
};

// A document description read into records, in the order given, with the
// warnings of every text cut. Throws std::invalid_argument naming the fault:
// malformed JSON, nesting deeper than the format needs (see input_checks.h),
// an unknown type or field, a tag longer than 12 characters, a length that is
// not an even byte count from 24 to kMaxDocumentRecord, a value that does not
// fit its field.
struct DocumentDescription {
  std::vector<DocumentRecord> records;
  std::vector<std::string> warnings;
};
DocumentDescription parseDocument(std::string_view json);

// Where a document file lives: where the active installation keeps its
// record-manager files (its folders or its server), or a plain local file
// whatever the installation (scratch copies).
enum class DocumentStorage { Installation, Local };

// A document file, open for the life of the object.
class DocumentFile {
 public:
  // Creates (replacing) and opens; throws std::runtime_error with the status.
  static DocumentFile create(const std::filesystem::path& file,
                             DocumentStorage storage = DocumentStorage::Installation);
  static DocumentFile open(const std::filesystem::path& file, DocumentStorage storage = DocumentStorage::Installation);
  ~DocumentFile();
  DocumentFile(DocumentFile&&) noexcept;
  DocumentFile& operator=(DocumentFile&&) noexcept;

  // The writes until commit() in one transaction: they become durable
  // together when commit() returns, and on a failure (commit() throws), or
  // when the file closes without commit(), none of them is written.
  void beginTransaction();
  void commit();
  // Inserts the record, or replaces the record of the same tag.
  void put(const DocumentRecord& record);
  std::optional<DocumentRecord> get(std::string_view tag);
  bool remove(std::string_view tag);
  // All records in key order.
  std::vector<DocumentRecord> records();

  // {"records": [{"tag" or "type", "length" (only for unknown tags),
  // "fields": {name: text or number}}]} into this file (see parseDocument);
  // returns the warnings. Nothing is written when the description is refused.
  std::vector<std::string> putJson(std::string_view json);
  // The same form for every record, so that the export builds the document again.
  std::string toJson();

  struct Impl;

 private:
  explicit DocumentFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A document written whole and durable under a temporary name beside its
// file (all records in one transaction) and not yet in place: place() renames
// it in. One never placed is removed with everything beside it, so that a
// failure, of this document or of another built with it, changes nothing.
// Throws std::runtime_error naming the file and the record-manager status
// (a full disk as such). `progress`, when given, is called after each
// record with the count written and the total.
class BuiltDocument {
 public:
  BuiltDocument(const std::filesystem::path& file, const DocumentDescription& d,
                const std::function<void(size_t, size_t)>& progress = {},
                DocumentStorage storage = DocumentStorage::Installation);
  ~BuiltDocument();
  BuiltDocument(BuiltDocument&&) noexcept;
  BuiltDocument& operator=(BuiltDocument&&) = delete;
  BuiltDocument(const BuiltDocument&) = delete;
  BuiltDocument& operator=(const BuiltDocument&) = delete;

  // Renames the document into place, replacing the one there; throws as above.
  void place();
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_, temp_;
  DocumentStorage storage_;
};

// Creates a document from a JSON description (see parseDocument) and returns
// the warnings: a BuiltDocument placed at once, so that `file` is always
// either the old document or the new one, even when the process is killed.
std::vector<std::string> buildDocument(const std::filesystem::path& file, std::string_view json,
                                       const std::function<void(size_t, size_t)>& progress = {},
                                       DocumentStorage storage = DocumentStorage::Installation);

// Removes from `folder` what builds killed before their rename left behind
// (temporary documents of processes no longer running); returns the count of
// files removed.
size_t removeAbandonedDocuments(const std::filesystem::path& folder);

// Whether a file name carries `marker` followed by "<process id>-" of a
// process no longer running: the leftover of a killed run.
bool leftOverByGoneProcess(std::string_view name, std::string_view marker);

}  // namespace q6host
