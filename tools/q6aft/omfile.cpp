// Order-management files through P_auftdateiopen / P_auftdateizugriff.
#include "omfile.h"
#include "cli.h"

#include <Pevra/Pevra.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>

namespace q6cli {
namespace {

constexpr short kGetEqual = 5, kGetNext = 6, kGetFirst = 12;
constexpr short kEof = 9, kNotFound = 4, kShortBuffer = 22;

struct HeadField {
  const char* name;
  int offset, width;
};
// The common head of all six kinds (character offsets).
constexpr HeadField kHead[] = {
    {"belegnr", 0, 8},          {"adrkenn1", 8, 15},        {"adrkenn2", 23, 15},
    {"adrzeile3", 38, 30},      {"adrzeile2", 68, 25},      {"adrzeile4", 93, 25},
    {"adrzeile5", 118, 30},     {"adrfeld1", 148, 8},       {"adrfeld2", 156, 30},
    {"adrfeld3", 186, 15},      {"adrfeld4", 201, 4},       {"adr2zeile3", 205, 30},
    {"termindatum1", 235, 8},   {"terminwoche1", 243, 6},   {"termindatum2", 249, 8},
    {"terminwoche2", 257, 6},   {"termindatum3", 263, 8},   {"terminwoche3", 271, 6},
    {"termindatum4", 277, 8},   {"terminwoche4", 285, 6},   {"bearbeitername", 291, 30},
    {"kopfdatum1", 321, 8},     {"kopfdatum2", 329, 8},     {"kopfdatum3", 337, 8},
    {"kopfdatum4", 345, 8},     {"adrcode3", 353, 3},       {"adrzahl1", 356, 3},
    {"adrzahl2", 359, 3},       {"adrzahl3", 362, 5},       {"adrfeld5", 367, 10},
    {"belegstatus", 377, 3},    {"kennung1", 380, 4},       {"kennung2", 384, 4},
    {"holzwert", 388, 8},       {"allgwert", 396, 8},
};

std::string field(const std::u16string& image, int offset, int width) {
  if (static_cast<size_t>(offset) >= image.size()) return "";
  std::u16string v = image.substr(static_cast<size_t>(offset), static_cast<size_t>(width));
  while (!v.empty() && (v.back() == u' ' || v.back() == 0)) v.pop_back();
  for (auto& c : v)
    if (c == 0) c = u' ';
  return B_String(v).utf8();
}

}  // namespace

short omImageLength(const std::string& kind) {
  static constexpr short len[6] = {1600, 1640, 932, 1096, 6322, 3140};
  return len[kind[1] - '1'];
}

B_String omFileName(const std::string& kind) {
  return Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String("AUFTVE") + B_String(kind.c_str()) +
         B_String(".DTA ");
}

bool omFileExists(const std::string& kind) {
  std::error_code ec;
  return fs::exists(B_HostPath(omFileName(kind)), ec);
}

OmFile::OmFile(const std::string& kind) : kind_(kind), name_(omFileName(kind)) {
  short status = 0;
  B_String nr(kind.c_str());
  runOperation([&] { P_auftdateiopen(name_, posBlock_, open_, status, nr); });
  if (status != 0 || open_ != 1)
    throw UserError("cannot open the order management of kind " + kind + ": record-manager status " +
                    std::to_string(status));
}

OmFile::~OmFile() {
  short status = 0;
  try {
    P_auftdateiclose(name_, posBlock_, open_, status);
  } catch (...) {  // a failed close must not hide what went wrong before
  }
}

void OmFile::walk(short key, const std::function<void(const std::u16string&)>& row) {
  short len = omImageLength(kind_);
  std::u16string image(static_cast<size_t>(len / 2), u' ');
  B_BufferAddress addr(image.data(), static_cast<size_t>(len));
  B_String keyBuf(u' ', 255);
  short op = kGetFirst, status = 0;
  for (;;) {
    short dataLen = len, lo = addr.lo(), hi = addr.hi(), keyNr = key;
    runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
    if (status == kEof || status == kNotFound) return;
    if (status != 0 && status != kShortBuffer)
      throw UserError("reading the order management of kind " + kind_ + " failed: record-manager status " +
                      std::to_string(status));
    row(image);
    op = kGetNext;
  }
}

bool OmFile::contains(const std::string& docnr) {
  short len = omImageLength(kind_);
  std::u16string image(static_cast<size_t>(len / 2), u' ');
  B_BufferAddress addr(image.data(), static_cast<size_t>(len));
  B_String keyBuf = B_String::fromUtf8(docnr);
  keyBuf += B_String(u' ', 8 - keyBuf.len());
  short op = kGetEqual, status = 0, dataLen = len, lo = addr.lo(), hi = addr.hi(), keyNr = 0;
  runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
  return status == 0 || status == kShortBuffer;
}

nlohmann::json decodeHead(const std::u16string& image, const std::string& kind) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& f : kHead) j[f.name] = field(image, f.offset, f.width);
  return j;
}

}  // namespace q6cli
