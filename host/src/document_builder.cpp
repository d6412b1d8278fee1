/*
 * Builds and reads document files, whose records are byte images of UTF-16 text and binary numbers
 * stored under a 12-character tag. A layout turns a field name into a place in the image, and
 * DocumentRecord reads or writes there; without a layout, fields are addressed by character
 * position. DocumentFile moves whole images to and from the record manager, and the JSON functions
 * translate between images and text. Update and erase act on the record found by the getEqual
 * before them, so put and remove read first through the same position block. Bad descriptions
 * throw std::invalid_argument, record-manager failures std::runtime_error.
 */
#include <Q6Host/document_builder.h>

#include "host_state.h"

#include <Pevra/B_String.h>
#include <recman/engine.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace q6host {
namespace {

using nlohmann::ordered_json;

std::u16string u16(std::string_view utf8) { return B_String::fromUtf8(utf8).str(); }
std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }

// Removes blanks only; trailing NUL characters stay.
std::u16string rtrim(std::u16string s) {
  while (!s.empty() && s.back() == u' ') s.pop_back();
  return s;
}

// Pads or cuts to the 12 characters of the key: "AB" gets ten blanks, and a longer tag loses its
// end.
std::u16string tag12(std::string_view tag) {
  std::u16string t = u16(tag);
  t.resize(12, u' ');
  return t;
}

// Size in the image; text gives 0 because its size comes from the layout's width.
int numberBytes(FieldKind k) {
  switch (k) {
    case FieldKind::Int16: return 2;
    case FieldKind::Int32: case FieldKind::Float: return 4;
    case FieldKind::Double: return 8;
    default: return 0;
  }
}

// The name of element i, counted from 1. For a field "x" of several elements the second is "x2" if
// numbered, else "x(2)"; a single field keeps its plain name.
std::string elementName(const FieldLayout& f, int i) {
  if (f.count == 1) return f.name;
  return std::string(f.name) + (f.numbered ? std::to_string(i) : "(" + std::to_string(i) + ")");
}

// Layout offsets and strides count 16-bit characters, the result counts bytes. Without a stride
// the elements lie side by side: for an Int32 at offset 20 the stride is 2, so element 3 starts at
// byte 2 * (20 + 2 * 2) = 48.
FieldPlace placeOf(const FieldLayout& f, int i) {
  int stride = f.stride ? f.stride : (f.kind == FieldKind::Text ? f.width : numberBytes(f.kind) / 2);
  int bytes = f.kind == FieldKind::Text ? 2 * f.width : numberBytes(f.kind);
  return {2 * (f.offset + (i - 1) * stride), bytes, f.kind};
}

// The whole text must be a number that fits an int; "", "12a" and larger values give false.
bool parseInt(std::string_view s, int& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Low byte first. Shorter text is filled up with blanks, so nothing of the old value remains;
// longer text is cut.
void putText(uint8_t* p, int byteWidth, const std::u16string& s) {
  for (int i = 0; i < byteWidth / 2; ++i) {
    char16_t c = i < static_cast<int>(s.size()) ? s[static_cast<size_t>(i)] : u' ';
    p[2 * i] = static_cast<uint8_t>(c & 0xFF);
    p[2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
}

// The reverse of putText, with trailing blanks kept; an odd last byte is ignored.
std::u16string getText(const uint8_t* p, int byteWidth) {
  std::u16string s;
  for (int i = 0; i + 1 < byteWidth; i += 2) s += static_cast<char16_t>(p[i] | (p[i + 1] << 8));
  return s;
}

// Integer fields drop the fraction, so 2.9 is stored as 2. The copy by memcpy is needed because a
// field may lie at an address not aligned for its type.
template <class T>
void putNumber(uint8_t* p, double v) {
  T t = static_cast<T>(v);
  std::memcpy(p, &t, sizeof t);
}
// Each of the four number types used here fits a double without loss.
template <class T>
double getNumber(const uint8_t* p) {
  T t;
  std::memcpy(&t, p, sizeof t);
  return static_cast<double>(t);
}

std::string statusText(const char* what, const std::filesystem::path& file, recman::Status st) {
  return std::string(what) + " " + file.string() + ": record-manager status " + std::to_string(st);
}

}  // namespace

// Trailing blanks do not matter for a tag, but a type name must match exactly. All tags are tried
// before the first type, so a tag wins over an equal type name of an earlier layout.
const RecordLayout* findLayout(std::string_view tagOrType) {
  const std::u16string wanted = rtrim(u16(tagOrType));
  for (const auto& l : documentLayouts())
    if (rtrim(u16(l.tag)) == wanted) return &l;
  for (const auto& l : documentLayouts())
    if (tagOrType == l.type) return &l;
  return nullptr;
}

// The delegated constructor fills the image with blanks, so the numbers must be set to zero
// afterwards: a blank left in an Int16 would read as 32.
DocumentRecord::DocumentRecord(const RecordLayout& layout) : DocumentRecord(layout.tag, layout.bytes) {
  layout_ = &layout;
  for (const auto& f : layout.fields)
    if (f.kind != FieldKind::Text)
      for (int i = 1; i <= f.count; ++i) {
        FieldPlace p = placeOf(f, i);
        std::memset(&image_[static_cast<size_t>(p.byteOffset)], 0, static_cast<size_t>(p.byteWidth));
      }
}

// Each character takes two bytes and the tag takes 24, hence the limits. With no layout, fields
// can be reached only as "@offset:width".
DocumentRecord::DocumentRecord(std::string_view tag, int bytes) : layout_(nullptr) {
  if (bytes < 24 || bytes % 2) throw std::invalid_argument("a document record needs an even length of at least 24 bytes");
  image_.assign(static_cast<size_t>(bytes), 0);
  putText(image_.data(), bytes, u"");
  putText(image_.data(), 24, tag12(tag));
}

// Takes the image unchecked; the caller must pass a layout that fits its size.
DocumentRecord::DocumentRecord(const RecordLayout* layout, std::vector<uint8_t> image)
    : layout_(layout), image_(std::move(image)) {}

std::u16string DocumentRecord::tag() const { return getText(image_.data(), std::min<int>(24, static_cast<int>(image_.size()))); }

// Finds a field by name or as "@offset:width", both in characters from 0: "@12:5" is the ten bytes
// from byte 24. A malformed "@" form is not looked up as a name and ends in the exception below.
FieldPlace DocumentRecord::place(std::string_view field) const {
  FieldPlace found{-1, 0, FieldKind::Text};
  if (!field.empty() && field[0] == '@') {
    size_t colon = field.find(':');
    int off = 0, width = 0;
    if (colon != std::string_view::npos && parseInt(field.substr(1, colon - 1), off) &&
        parseInt(field.substr(colon + 1), width) && off >= 0 && width > 0)
      found = {2 * off, 2 * width, FieldKind::Text};
  } else if (layout_) {
    // For an unnumbered field of several elements the bare name means the first, so "x" equals
    // "x(1)"; a numbered one needs its number.
    for (const auto& f : layout_->fields)
      for (int i = 1; i <= f.count && found.byteOffset < 0; ++i)
        if (elementName(f, i) == field || (i == 1 && f.count > 1 && !f.numbered && field == f.name))
          found = placeOf(f, i);
  }
  // The accessors index the image without a check of their own and rely on this one.
  if (found.byteOffset < 0 || found.byteOffset + found.byteWidth > static_cast<int>(image_.size()))
    throw std::invalid_argument(utf8(rtrim(tag())) + ": no field " + std::string(field));
  return found;
}

// Kinds are not converted: text for a number field throws, even if it consists of digits.
DocumentRecord& DocumentRecord::set(std::string_view field, std::string_view text) {
  FieldPlace p = place(field);
  if (p.kind != FieldKind::Text) throw std::invalid_argument(std::string(field) + " holds a number");
  putText(&image_[static_cast<size_t>(p.byteOffset)], p.byteWidth, u16(text));
  return *this;
}

// Stores the value in the field's own type; a text field throws.
DocumentRecord& DocumentRecord::set(std::string_view field, double v) {
  FieldPlace p = place(field);
  uint8_t* at = &image_[static_cast<size_t>(p.byteOffset)];
  switch (p.kind) {
    case FieldKind::Int16: putNumber<int16_t>(at, v); break;
    case FieldKind::Int32: putNumber<int32_t>(at, v); break;
    case FieldKind::Float: putNumber<float>(at, v); break;
    case FieldKind::Double: putNumber<double>(at, v); break;
    case FieldKind::Text: throw std::invalid_argument(std::string(field) + " holds a text");
  }
  return *this;
}

// Returns the full width including trailing blanks, which recordJson removes.
std::u16string DocumentRecord::text(std::string_view field) const {
  FieldPlace p = place(field);
  if (p.kind != FieldKind::Text) throw std::invalid_argument(std::string(field) + " holds a number");
  return getText(&image_[static_cast<size_t>(p.byteOffset)], p.byteWidth);
}

// The missing default lets the compiler point out a new field kind; a text field leaves the switch
// and throws.
double DocumentRecord::number(std::string_view field) const {
  FieldPlace p = place(field);
  const uint8_t* at = &image_[static_cast<size_t>(p.byteOffset)];
  switch (p.kind) {
    case FieldKind::Int16: return getNumber<int16_t>(at);
    case FieldKind::Int32: return getNumber<int32_t>(at);
    case FieldKind::Float: return getNumber<float>(at);
    case FieldKind::Double: return getNumber<double>(at);
    case FieldKind::Text: break;
  }
  throw std::invalid_argument(std::string(field) + " holds a text");
}

namespace {

// With a layout, the fields appear by name. Without one, everything after the tag becomes a single
// text field, and the length is added so that recordFromJson can rebuild the size.
ordered_json recordJson(const DocumentRecord& r) {
  ordered_json j;
  j["tag"] = utf8(r.tag());
  ordered_json fields = ordered_json::object();
  if (const RecordLayout* l = r.layout()) {
    j["type"] = l->type;
    for (const auto& f : l->fields) {
      if (std::string_view(f.name) == "satzart") continue;
      for (int i = 1; i <= f.count; ++i) {
        std::string name = elementName(f, i);
        if (f.kind == FieldKind::Text)
          fields[name] = utf8(rtrim(r.text(name)));
        else
          fields[name] = r.number(name);
      }
    }
  } else {
    j["length"] = r.image().size();
    // A record of 100 bytes has 50 characters, 12 of them the tag, so its field is "@12:38".
    int chars = static_cast<int>(r.image().size() / 2) - 12;
    fields["@12:" + std::to_string(chars)] = utf8(rtrim(getText(r.image().data() + 24, 2 * chars)));
  }
  j["fields"] = fields;
  return j;
}

// Needs a "type" or a "tag". The type decides the layout if both are given, while the tag is still
// what goes into the record.
DocumentRecord recordFromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a document record must be a JSON object");
  const RecordLayout* layout = nullptr;
  std::string tag;
  if (j.contains("type")) {
    // An unknown type is an error, whereas an unknown tag is accepted and leads to a record
    // without layout.
    layout = findLayout(j["type"].get<std::string>());
    if (!layout) throw std::invalid_argument("unknown record type " + j["type"].get<std::string>());
  }
  if (j.contains("tag")) {
    tag = j["tag"].get<std::string>();
    if (!layout) layout = findLayout(tag);
  }
  if (!layout && tag.empty()) throw std::invalid_argument("a document record needs a \"tag\" or a \"type\"");
  if (tag.empty()) tag = layout->tag;
  // A "length" gives a record without layout even when one is known, so its fields then need the
  // "@" form. With neither layout nor length the 0 is refused by the constructor.
  DocumentRecord r = layout && !j.contains("length") ? DocumentRecord(*layout)
                                                    : DocumentRecord(tag, j.value("length", layout ? layout->bytes : 0));
  // Written by position because this works with or without a layout; it also replaces the layout's
  // tag when the description names another.
  if (!tag.empty()) r.set("@0:12", tag);
  const nlohmann::json fields = j.value("fields", nlohmann::json::object());
  if (!fields.is_object()) throw std::invalid_argument("\"fields\" must map field names to values");
  // nlohmann::json sorts its keys, so overlapping fields are written in order of name, not in the
  // order of the description.
  for (const auto& [name, value] : fields.items()) {
    if (value.is_string())
      r.set(name, value.get<std::string>());
    else if (value.is_number())
      r.set(name, value.get<double>());
    else
      throw std::invalid_argument(name + ": a field takes a text or a number");
  }
  return r;
}

}  // namespace

std::string DocumentRecord::toJson() const { return recordJson(*this).dump(2); }

// Each open file has an engine of its own, separate from the shared recordManager(), and the one
// position block all its calls go through.
struct DocumentFile::Impl {
  std::filesystem::path file;
  recman::Engine engine{detail::recordManagerOptions()};
  recman::PositionBlock block;

  // length goes in as the buffer size and comes back as the record's length; key may be changed
  // too. All calls use key 0, the tag.
  recman::Status call(int op, std::vector<uint8_t>& data, uint16_t& length, std::u16string& key) {
    return engine.call(op, block, data.empty() ? nullptr : data.data(), length, key, 0);
  }
};

DocumentFile::DocumentFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from object has no Impl, so the file is closed by its new owner only.
DocumentFile::~DocumentFile() {
  if (impl_ && impl_->block.isSet()) impl_->engine.close(impl_->block);
}
DocumentFile::DocumentFile(DocumentFile&&) noexcept = default;
DocumentFile& DocumentFile::operator=(DocumentFile&&) noexcept = default;

DocumentFile DocumentFile::create(const std::filesystem::path& file) {
  recman::FileSpec spec;
  spec.recordLength = 24;  // the tag; records are variable-length beyond it
  spec.pageSize = 4096;
  spec.fileFlags = recman::fileflag::variableLength;
  recman::Key key;
  recman::Segment seg;
  // The only key is the tag: 12 characters from position 1, the same 24 bytes that form the fixed
  // part.
  seg.position = 1;
  seg.length = 12;
  seg.flags = recman::keyflag::modifiable | recman::keyflag::extendedType;
  key.segments.push_back(seg);
  spec.keys.push_back(key);
  {
    // The creating engine ends with this block, before open starts another on the same file.
    recman::Engine engine{detail::recordManagerOptions()};
    recman::Status st = engine.create(file.string(), spec, true);
    if (st != recman::status::ok) throw std::runtime_error(statusText("cannot create", file, st));
  }
  return open(file);
}

// A failed open throws before a DocumentFile exists, so no close is attempted.
DocumentFile DocumentFile::open(const std::filesystem::path& file) {
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  recman::Status st = impl->engine.open(impl->block, file.string());
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot open", file, st));
  return DocumentFile(std::move(impl));
}

namespace {
// The largest length a uint16_t can hold, so no record is too long for the buffer.
constexpr size_t kMaxRecord = 65535;

// A record read from the file, with the layout of its tag when known.
DocumentRecord decoded(std::vector<uint8_t> image) {
  const RecordLayout* layout = findLayout(utf8(getText(image.data(), std::min<int>(24, static_cast<int>(image.size())))));
  // A longer record keeps its layout.
  if (layout && static_cast<int>(image.size()) < layout->bytes) layout = nullptr;  // too short to decode by name
  return DocumentRecord(layout, std::move(image));
}
}  // namespace

// An absent tag gives nullopt; any other failure throws.
std::optional<DocumentRecord> DocumentFile::get(std::string_view tag) {
  std::vector<uint8_t> data(kMaxRecord);
  uint16_t length = static_cast<uint16_t>(kMaxRecord);
  std::u16string key = tag12(tag);
  recman::Status st = impl_->call(recman::op::getEqual, data, length, key);
  if (st == recman::status::keyNotFound) return std::nullopt;
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot read", impl_->file, st));
  // Cut to the real length first, since decoded judges by the size whether the layout fits.
  data.resize(length);
  return decoded(std::move(data));
}

// Replaces the record with the same tag or adds a new one.
void DocumentFile::put(const DocumentRecord& record) {
  std::vector<uint8_t> probe(kMaxRecord);
  uint16_t length = static_cast<uint16_t>(kMaxRecord);
  std::u16string key = record.tag();
  // The read decides between update and insert and also sets the position that update needs; the
  // data it returns is not used.
  recman::Status st = impl_->call(recman::op::getEqual, probe, length, key);
  if (st != recman::status::ok && st != recman::status::keyNotFound)
    throw std::runtime_error(statusText("cannot read", impl_->file, st));
  std::vector<uint8_t> data = record.image();
  length = static_cast<uint16_t>(data.size());
  // Set again because the read could have changed it.
  key = record.tag();
  st = impl_->call(st == recman::status::ok ? recman::op::update : recman::op::insert, data, length, key);
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot write", impl_->file, st));
}

// Returns false when there is no such record, which is not an error.
bool DocumentFile::remove(std::string_view tag) {
  std::vector<uint8_t> data(kMaxRecord);
  uint16_t length = static_cast<uint16_t>(kMaxRecord);
  std::u16string key = tag12(tag);
  recman::Status st = impl_->call(recman::op::getEqual, data, length, key);
  if (st == recman::status::keyNotFound) return false;
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot read", impl_->file, st));
  length = 0;
  std::vector<uint8_t> none;
  st = impl_->call(recman::op::erase, none, length, key);
  if (st != recman::status::ok) throw std::runtime_error(statusText("cannot delete from", impl_->file, st));
  return true;
}

// Returns all records in key order; an empty file gives an empty list, whichever of the two
// statuses reports it.
std::vector<DocumentRecord> DocumentFile::records() {
  std::vector<DocumentRecord> out;
  std::u16string key(12, u' ');
  for (int op = recman::op::getFirst;; op = recman::op::getNext) {
    // A new buffer each time, because the last one was moved into its record.
    std::vector<uint8_t> data(kMaxRecord);
    uint16_t length = static_cast<uint16_t>(kMaxRecord);
    recman::Status st = impl_->call(op, data, length, key);
    if (st == recman::status::endOfFile || (op == recman::op::getFirst && st == recman::status::keyNotFound)) break;
    if (st != recman::status::ok) throw std::runtime_error(statusText("cannot read", impl_->file, st));
    data.resize(length);
    out.push_back(decoded(std::move(data)));
  }
  return out;
}

// Takes an object with a "records" list or the bare list. An object without "records" writes
// nothing.
void DocumentFile::putJson(std::string_view text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("document description: ") + e.what());
  }
  const nlohmann::json list = j.is_object() ? j.value("records", nlohmann::json::array()) : j;
  if (!list.is_array()) throw std::invalid_argument("document description: \"records\" must be a list");
  try {
    // Records are written one by one: if the third is bad, the first two are already in the file.
    for (const auto& r : list) put(recordFromJson(r));
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("document description: ") + e.what());
  }
}

// Gives the object form that putJson reads.
std::string DocumentFile::toJson() {
  ordered_json j;
  j["records"] = ordered_json::array();
  for (const auto& r : records()) j["records"].push_back(recordJson(r));
  return j.dump(2);
}

// The temporary DocumentFile closes the file at the end of the statement, also when putJson
// throws.
void buildDocument(const std::filesystem::path& file, std::string_view json) { DocumentFile::create(file).putJson(json); }

}  // namespace q6host
