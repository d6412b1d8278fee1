// Document records by field name and their JSON form.
#include <Q6Host/document_builder.h>
#include <Q6Host/input_checks.h>

#include "document_text.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace q6host {
namespace {

using nlohmann::ordered_json;
using detail::getText;
using detail::rtrim;
using detail::u16;
using detail::utf8;

// Pads or cuts to the 12 characters of the key: "AB" gets ten blanks, and a longer tag loses its
// end.
std::u16string tag12(std::string_view tag) {
  std::u16string t = u16(tag);
  t.resize(12, u' ');
  return t;
}

int numberBytes(FieldKind k) {
  switch (k) {
    case FieldKind::Int16: return 2;
    case FieldKind::Int32: case FieldKind::Float: return 4;
    case FieldKind::Double: case FieldKind::PackedSingle: return 8;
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

bool parseCount(std::string_view s, int64_t& v) {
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

// One byte of the single in the low half of each of four characters.
void putPacked(uint8_t* p, double v) {
  const auto f = static_cast<float>(v);
  uint8_t b[4];
  std::memcpy(b, &f, 4);
  for (int i = 0; i < 4; ++i) p[2 * i] = b[i], p[2 * i + 1] = 0;
}
double getPacked(const uint8_t* p) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = p[2 * i];
  float f;
  std::memcpy(&f, b, 4);
  return f;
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

std::string numberText(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Why `v` does not fit a field of kind `k`; empty when it fits.
template <class T>
std::string wholeNumberFault(double v) {
  constexpr double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  if (v == std::trunc(v) && v >= lo && v <= hi) return {};
  return "takes a whole number from " + numberText(lo) + " to " + numberText(hi);
}
std::string numberFault(FieldKind k, double v) {
  switch (k) {
    case FieldKind::Int16: return wholeNumberFault<int16_t>(v);
    case FieldKind::Int32: return wholeNumberFault<int32_t>(v);
    case FieldKind::Float:
    case FieldKind::PackedSingle:
      return std::isfinite(v) && std::fabs(v) > FLT_MAX ? "takes a number of at most " + numberText(FLT_MAX) + " in size"
                                                          : std::string();
    default: return {};
  }
}

}  // namespace

const RecordLayout* findLayout(std::string_view tagOrType) {
  const std::u16string wanted = rtrim(u16(tagOrType));
  for (const auto& l : documentLayouts())
    if (rtrim(u16(l.tag)) == wanted) return &l;
  for (const auto& l : documentLayouts())
    if (l.tagPrefix && wanted.starts_with(rtrim(u16(l.tag)))) return &l;
  for (const auto& l : documentLayouts())
    if (tagOrType == l.type) return &l;
  return nullptr;
}

DocumentRecord::DocumentRecord(const RecordLayout& layout) : DocumentRecord(layout.tag, layout.bytes) {
  layout_ = &layout;
  for (const auto& f : layout.fields)
    for (int i = 1; i <= f.count; ++i) {
      FieldPlace p = placeOf(f, i);
      if (p.byteOffset < 0 || p.byteOffset + p.byteWidth > layout.bytes)
        throw std::invalid_argument(std::string(layout.type) + ": field " + elementName(f, i) + " lies beyond the " +
                                    std::to_string(layout.bytes) + " bytes of the record");
      if (f.kind != FieldKind::Text)
        std::memset(&image_[static_cast<size_t>(p.byteOffset)], 0, static_cast<size_t>(p.byteWidth));
    }
}

DocumentRecord::DocumentRecord(std::string_view tag, int bytes) : layout_(nullptr) {
  if (bytes < 24 || bytes % 2 || bytes > kMaxDocumentRecord)
    throw std::invalid_argument(printable(tag) + ": a document record is an even number of bytes from 24 to " +
                                std::to_string(kMaxDocumentRecord) + ", not " + std::to_string(bytes));
  image_.assign(static_cast<size_t>(bytes), 0);
  putText(image_.data(), bytes, u"");
  putText(image_.data(), 24, tag12(tag));
}

// Takes the image unchecked; the caller must pass a layout that fits its size.
DocumentRecord::DocumentRecord(const RecordLayout* layout, std::vector<uint8_t> image)
    : layout_(layout), image_(std::move(image)) {}

std::u16string DocumentRecord::tag() const { return getText(image_.data(), std::min<int>(24, static_cast<int>(image_.size()))); }

FieldPlace DocumentRecord::place(std::string_view field) const {
  const int64_t chars = static_cast<int64_t>(image_.size() / 2);
  auto where = [&] { return utf8(rtrim(tag())) + ": "; };
  if (!field.empty() && field[0] == '@') {
    size_t colon = field.find(':');
    int64_t off = 0, width = 0;
    if (colon == std::string_view::npos || !parseCount(field.substr(1, colon - 1), off) ||
        !parseCount(field.substr(colon + 1), width) || off < 0 || width <= 0)
      throw std::invalid_argument(where() + "no field " + printable(field) + " (a place is @<offset>:<width>)");
    // Compared before any multiplication: a huge offset must not wrap into the record.
    if (off >= chars || width > chars - off)
      throw std::invalid_argument(where() + "field " + printable(field) + " does not fit the record of " +
                                  std::to_string(chars) + " characters");
    return {static_cast<int>(2 * off), static_cast<int>(2 * width), FieldKind::Text};
  }
  if (layout_)
    for (const auto& f : layout_->fields)
      for (int i = 1; i <= f.count; ++i)
        if (elementName(f, i) == field || (i == 1 && f.count > 1 && !f.numbered && field == f.name)) {
          FieldPlace p = placeOf(f, i);
          if (p.byteOffset + p.byteWidth <= static_cast<int>(image_.size())) return p;
        }
  throw std::invalid_argument(where() + "no field " + printable(field));
}

DocumentRecord& DocumentRecord::set(std::string_view field, std::string_view text) {
  FieldPlace p = place(field);
  if (p.kind != FieldKind::Text) throw std::invalid_argument(printable(field) + " holds a number");
  std::u16string s = u16(text);
  const size_t width = static_cast<size_t>(p.byteWidth / 2);
  if (s.size() > width) {
    warnings_.push_back(utf8(rtrim(tag())) + ": " + printable(field) + " cut to " + std::to_string(width) + " of " +
                        std::to_string(s.size()) + " characters");
    s.resize(width);
    if (!s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF) s.back() = u' ';  // no half of a pair
  }
  putText(&image_[static_cast<size_t>(p.byteOffset)], p.byteWidth, s);
  return *this;
}

DocumentRecord& DocumentRecord::set(std::string_view field, double v) {
  FieldPlace p = place(field);
  if (p.kind == FieldKind::Text) throw std::invalid_argument(printable(field) + " holds a text");
  if (std::string fault = numberFault(p.kind, v); !fault.empty())
    throw std::invalid_argument(utf8(rtrim(tag())) + ": " + printable(field) + " " + fault + ", not " + numberText(v));
  uint8_t* at = &image_[static_cast<size_t>(p.byteOffset)];
  switch (p.kind) {
    case FieldKind::Int16: putNumber<int16_t>(at, v); break;
    case FieldKind::Int32: putNumber<int32_t>(at, v); break;
    case FieldKind::Float: putNumber<float>(at, v); break;
    case FieldKind::Double: putNumber<double>(at, v); break;
    case FieldKind::PackedSingle: putPacked(at, v); break;
    case FieldKind::Text: break;
  }
  return *this;
}

std::u16string DocumentRecord::text(std::string_view field) const {
  FieldPlace p = place(field);
  if (p.kind != FieldKind::Text) throw std::invalid_argument(printable(field) + " holds a number");
  return getText(&image_[static_cast<size_t>(p.byteOffset)], p.byteWidth);
}

double DocumentRecord::number(std::string_view field) const {
  FieldPlace p = place(field);
  const uint8_t* at = &image_[static_cast<size_t>(p.byteOffset)];
  switch (p.kind) {
    case FieldKind::Int16: return getNumber<int16_t>(at);
    case FieldKind::Int32: return getNumber<int32_t>(at);
    case FieldKind::Float: return getNumber<float>(at);
    case FieldKind::Double: return getNumber<double>(at);
    case FieldKind::PackedSingle: return getPacked(at);
    case FieldKind::Text: break;
  }
  throw std::invalid_argument(printable(field) + " holds a text");
}

namespace detail {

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

}  // namespace detail

namespace {

std::string textOf(const nlohmann::json& j, const char* what) {
  if (!j.is_string()) throw std::invalid_argument(std::string("a record's \"") + what + "\" must be a text");
  return j.get<std::string>();
}

// A record length from the description, refused unless it is a whole number
// a record can have.
int recordLength(const nlohmann::json& j, const std::string& tag) {
  const bool whole = j.is_number_integer() || (j.is_number_float() && j.get<double>() == std::trunc(j.get<double>()));
  const double v = j.is_number() ? j.get<double>() : -1;
  if (!whole || v < 24 || v > kMaxDocumentRecord || std::fmod(v, 2) != 0)
    throw std::invalid_argument(printable(tag) + ": \"length\" must be an even number of bytes from 24 to " +
                                std::to_string(kMaxDocumentRecord) + ", not " + printable(j.dump()));
  return static_cast<int>(v);
}

DocumentRecord recordFromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a document record must be a JSON object");
  const RecordLayout* layout = nullptr;
  std::string tag;
  if (j.contains("type")) {
    std::string type = textOf(j["type"], "type");
    layout = findLayout(type);
    if (!layout) throw std::invalid_argument("unknown record type " + printable(type));
  }
  if (j.contains("tag")) {
    tag = textOf(j["tag"], "tag");
    if (u16(tag).size() > 12)
      throw std::invalid_argument("tag \"" + printable(tag) + "\" is longer than 12 characters");
    if (!layout) layout = findLayout(tag);
  }
  if (!layout && tag.empty()) throw std::invalid_argument("a document record needs a \"tag\" or a \"type\"");
  if (tag.empty()) tag = layout->tag;
  DocumentRecord r = layout && !j.contains("length") ? DocumentRecord(*layout)
                     : DocumentRecord(tag, j.contains("length") ? recordLength(j["length"], tag) : 0);
  r.set("@0:12", tag);
  const nlohmann::json& fields = j.contains("fields") ? j["fields"] : nlohmann::json::object();
  if (!fields.is_object()) throw std::invalid_argument("\"fields\" must map field names to values");
  for (const auto& [name, value] : fields.items()) {
    if (value.is_string()) {
      // A stored text reaches terminals and line-oriented files: no control
      // characters, beyond the NULs and blanks a never-written field ends in.
      // Byte fields ("@offset:width") carry any image and are not checked.
      std::string text = value.get<std::string>();
      if (name.rfind('@', 0) != 0)
        requirePlainText(utf8(rtrim(r.tag())) + ": " + printable(name),
                         std::string_view(text).substr(0, text.find_last_not_of(std::string(" \0", 2)) + 1));
      r.set(name, text);
    }
    else if (value.is_number())
      r.set(name, value.get<double>());
    else
      throw std::invalid_argument(printable(name) + ": a field takes a text or a number");
  }
  return r;
}

}  // namespace

DocumentDescription parseDocument(std::string_view text) {
  nlohmann::json j;
  try {
    checkJsonDepth(text);
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("document description: ") + e.what());
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string("document description: ") + e.what());
  }
  const nlohmann::json& list = j.is_object() ? (j.contains("records") ? j["records"] : nlohmann::json::array()) : j;
  if (!list.is_array()) throw std::invalid_argument("document description: \"records\" must be a list");
  DocumentDescription d;
  try {
    for (const auto& r : list) {
      d.records.push_back(recordFromJson(r));
      const auto& w = d.records.back().warnings();
      d.warnings.insert(d.warnings.end(), w.begin(), w.end());
    }
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("document description: ") + e.what());
  }
  return d;
}

std::string DocumentRecord::toJson() const { return detail::recordJson(*this).dump(2); }

}  // namespace q6host
