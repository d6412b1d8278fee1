// Order-management files through P_auftdateiopen / P_auftdateizugriff.
#include "omfile.h"
#include "cli.h"

#include <Pevra/Pevra.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>
#include <Q6Aft/records/order_management.h>

#include <algorithm>
#include <cstring>

namespace q6cli {
namespace {

// Btrieve operation codes; the line below has its status codes. A short buffer means the record is
// longer than the buffer, which the reads here accept.
constexpr short kUpdate = 3, kGetEqual = 5, kGetNext = 6, kGetFirst = 12;
constexpr short kEof = 9, kNotFound = 4, kShortBuffer = 22;

// Appends the UTF-8 of n characters; a lone surrogate becomes U+FFFD, so
// that the text is always valid UTF-8.
void appendUtf8(const unsigned char* p, int n, std::string& out) {
  // Characters are UTF-16 with the low byte first, put together by hand so that neither alignment
  // nor byte order of the machine matters.
  auto at = [p](int i) { return char32_t(p[2 * i] | (p[2 * i + 1] << 8)); };
  for (int i = 0; i < n; ++i) {
    char32_t cp = at(i);
    if (cp == 0) cp = u' ';  // a never-written field holds code 0
    if (cp >= 0xD800 && cp < 0xE000) {
      // A high surrogate needs a low one right after it, within the n characters. D83D DE00 gives
      // 0x10000 + 0xF400 + 0x200 = 0x1F600, and ++i steps over the second half.
      if (cp < 0xDC00 && i + 1 < n && at(i + 1) >= 0xDC00 && at(i + 1) < 0xE000)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (at(++i) - 0xDC00);
      else
        cp = 0xFFFD;
    }
    B_appendUtf8(cp, out);
  }
}

// Fills the fields of `out` one after the other.
class FieldWriter {
 public:
  // Reuses the elements already in `out`, so a caller that decodes many entries into one vector
  // keeps the strings' memory. The vector is right only once the writer is gone, as the destructor
  // cuts off what an earlier, longer entry left.
  explicit FieldWriter(std::vector<EntryField>& out) : out_(out) {}
  ~FieldWriter() { out_.resize(n_); }
  // The text without trailing blanks; `trimLeft` also drops leading ones.
  template <int N>
  void put(const char* name, const FixedText<N>& f, bool trimLeft = false) {
    if (n_ == out_.size()) out_.push_back({});
    EntryField& e = out_[n_++];
    e.name = name;
    e.width = N;
    e.text.clear();
    // Code 0 counts as blank like a space, so a field never written gives an empty text. `width`
    // stays N whatever is trimmed.
    int from = 0, to = N;
    auto blank = [&f](int i) { return f.at(i) == u' ' || f.at(i) == 0; };
    while (to > 0 && blank(to - 1)) --to;
    while (trimLeft && from < to && blank(from)) ++from;
    // Two bytes a character: from 2 to 5 starts at byte 4 and takes 3 characters.
    appendUtf8(f.bytes + 2 * from, to - from, e.text);
  }

 private:
  std::vector<EntryField>& out_;
  size_t n_ = 0;
};

template <class R>
R recordOf(const std::vector<uint8_t>& image) {
  R r;
  std::memset(&r, ' ', sizeof r);
  // The shorter of image and record bounds the copy, so neither is read or written past its end.
  std::memcpy(&r, image.data(), std::min(image.size(), sizeof r));
  return r;
}

// The totals of the kinds that carry them.
template <class R>
void totals(FieldWriter& w, const R& r) {
  w.put("wert1", r.wert1, true);
  w.put("wert2", r.wert2, true);
  w.put("wertprozent", r.wertprozent, true);
}

}  // namespace

// Record length in bytes, for kinds "01" to "06": "05" gives 6322. Every length must fit a short,
// as the runtime's calls take it as one.
short omImageLength(const std::string& kind) {
  static constexpr short len[6] = {1600, 1640, 932, 1096, 6322, 3140};
  return len[kind[1] - '1'];
}

// Kind "02" gives "AUFTVE02.DTA" below area path 2; the blank at the end is the end mark the
// record manager's open needs.
B_String omFileName(const std::string& kind) {
  return Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String("AUFTVE") + B_String(kind.c_str()) +
         B_String(".DTA ");
}

fs::path omFolder() { return fs::path(B_HostPath(omFileName("01"))).parent_path(); }

bool omFileExists(const std::string& kind) {
  // The runtime's lookup also finds a file on the installation's server.
  return !B_dpath(omFileName(kind), true).str().empty();
}

OmFile::OmFile(const std::string& kind) : kind_(kind), name_(omFileName(kind)) {
  short status = 0;
  B_String nr(kind.c_str());
  // Both status and open_ must report success. When this throws, the destructor does not run, so a
  // file that did not open is not closed.
  runOperation([&] { P_auftdateiopen(name_, posBlock_, open_, status, nr); });
  if (status != 0 || open_ != 1)
    throw UserError("cannot open the order management of kind " + kind + " (" +
                    q6host::shownFileName(B_HostPath(name_)) + "): " + q6host::recordManagerTrouble(status) +
                    storageNote(omFolder()));
}

OmFile::~OmFile() {
  short status = 0;
  try {
    P_auftdateiclose(name_, posBlock_, open_, status);
  } catch (...) {  // a failed close must not hide what went wrong before
  }
}

// Calls `row` for each record in the order of index `key`. The one image buffer is reused, so
// `row` must copy what it wants to keep. It must not call get or put on the same OmFile either:
// they move the position from which the next record is read.
void OmFile::walk(short key, const std::function<void(const std::vector<uint8_t>&)>& row) {
  short len = omImageLength(kind_);
  std::vector<uint8_t> image(static_cast<size_t>(len));
  B_BufferAddress addr(image.data(), image.size());
  B_String keyBuf(u' ', 255);
  short op = kGetFirst, status = 0;
  for (;;) {
    // Set afresh for each call, since they are passed as variables and a length changed by one
    // read must not shorten the next.
    short dataLen = len, lo = addr.lo(), hi = addr.hi(), keyNr = key;
    runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
    // The normal end, also of an empty file, for which `row` is never called.
    if (status == kEof || status == kNotFound) return;
    if (status != 0 && status != kShortBuffer)
      throw UserError("reading the order management of kind " + kind_ + " failed: " +
                      q6host::recordManagerTrouble(status));
    row(image);
    op = kGetNext;
  }
}

// A read that fails throws from get, so false means that the entry is really missing.
bool OmFile::contains(const std::string& docnr) { return !get(docnr).empty(); }

std::vector<uint8_t> OmFile::get(const std::string& docnr) {
  short len = omImageLength(kind_);
  std::vector<uint8_t> image(static_cast<size_t>(len));
  B_BufferAddress addr(image.data(), image.size());
  B_String keyBuf = B_String::fromUtf8(docnr);
  // Keys are 8 characters, filled up with blanks: "1234" gets four. `docnr` must not be longer
  // than 8.
  keyBuf += B_String(u' ', 8 - keyBuf.len());
  short op = kGetEqual, status = 0, dataLen = len, lo = addr.lo(), hi = addr.hi(), keyNr = 0;
  runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
  // An empty vector stands for "no entry"; a found entry comes at the full length of its kind.
  if (status == kNotFound) image.clear();
  // Anything but found or missing is no answer: never read as "no entry".
  else if (status != 0 && status != kShortBuffer)
    throw UserError("reading entry " + docnr + " of the order management of kind " + kind_ + " failed: " +
                    q6host::recordManagerTrouble(status));
  return image;
}

void OmFile::put(const std::string& docnr, std::vector<uint8_t> image) {
  // More than a check: a Btrieve update changes the record last read, so this get also sets the
  // position the update needs.
  if (get(docnr).empty()) throw UserError("no entry " + docnr + " in the order management of kind " + kind_);
  B_BufferAddress addr(image.data(), image.size());
  B_String keyBuf = B_String::fromUtf8(docnr);
  keyBuf += B_String(u' ', 8 - keyBuf.len());
  short op = kUpdate, status = 0, dataLen = static_cast<short>(image.size()), lo = addr.lo(), hi = addr.hi(), keyNr = 0;
  runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
  // Unlike in the reads, a short buffer is an error here.
  if (status != 0)
    throw UserError("writing entry " + docnr + " of the order management of kind " + kind_ + " failed: " +
                    q6host::recordManagerTrouble(status));
}

void entryFields(const std::vector<uint8_t>& image, const std::string& kind, std::vector<EntryField>& out) {
  // The head fields sit at the same place in every kind, so they are read first through one common
  // record. The order of the put calls is the order of the fields in the output.
  FieldWriter w(out);
  const auto h = recordOf<auftverwkopf>(image);
  w.put("belegnr", h.belegnr);
  w.put("adrkenn1", h.adrkenn[0]);
  w.put("adrkenn2", h.adrkenn[1]);
  w.put("adrzeile2", h.adrzeile2);
  w.put("adrzeile3", h.adrzeile3);
  w.put("adrzeile4", h.adrzeile4);
  w.put("adrzeile5", h.adrzeile5);
  w.put("adrfeld1", h.adrfeld1);
  w.put("adrfeld2", h.adrfeld2);
  w.put("adrfeld3", h.adrfeld3);
  w.put("adrfeld4", h.adrfeld4);
  w.put("adrfeld5", h.adrfeld5);
  w.put("adrcode3", h.adrcode3);
  w.put("adrzahl1", h.adrzahl1);
  w.put("adrzahl2", h.adrzahl2);
  w.put("adrzahl3", h.adrzahl3);
  w.put("adr2zeile3", h.adr2zeile3);
  w.put("termindatum1", h.termindatum1);
  w.put("terminwoche1", h.terminwoche1);
  w.put("termindatum2", h.termindatum2);
  w.put("terminwoche2", h.terminwoche2);
  w.put("termindatum3", h.termindatum3);
  w.put("terminwoche3", h.terminwoche3);
  w.put("termindatum4", h.termindatum4);
  w.put("terminwoche4", h.terminwoche4);
  w.put("bearbeitername", h.bearbeitername);
  static constexpr const char* kopf[4] = {"kopfdatum1", "kopfdatum2", "kopfdatum3", "kopfdatum4"};
  for (int i = 0; i < 4; ++i) w.put(kopf[i], h.kopfdatum[i]);
  w.put("belegstatus", h.belegstatus);
  w.put("kennung1", h.kennung[0]);
  w.put("kennung2", h.kennung[1]);
  w.put("holzwert", h.holzwert);
  w.put("allgwert", h.allgwert);
  // The same image is read again through the record of its kind. Kinds "03" and "04" have no
  // totals and end with the head fields.
  switch (kind[1]) {
    case '1': totals(w, recordOf<auftverw01>(image)); break;
    case '2': totals(w, recordOf<auftverw02>(image)); break;
    case '5': {
      const auto r = recordOf<auftverw05>(image);
      totals(w, r);
      w.put("mahnzeichen1", r.mahnzeichen1);
      w.put("mahnzeichen2", r.mahnzeichen2);
      w.put("mahntext8", r.mahntext8);
      w.put("mahntext15", r.mahntext15);
      break;
    }
    case '6': totals(w, recordOf<auftverw06>(image)); break;
    default: break;
  }
}

nlohmann::ordered_json decodeEntry(const std::vector<uint8_t>& image, const std::string& kind) {
  std::vector<EntryField> fields;
  entryFields(image, kind, fields);
  nlohmann::ordered_json j;
  for (const EntryField& f : fields) j[f.name] = f.text;
  return j;
}

void appendJsonString(const std::string& s, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  // Unsigned, so that bytes from 0x80 on do not turn negative and fall under the test for control
  // characters.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

}  // namespace q6cli
