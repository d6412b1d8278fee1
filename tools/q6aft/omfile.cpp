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

constexpr short kGetEqual = 5, kGetNext = 6, kGetFirst = 12;
constexpr short kEof = 9, kNotFound = 4, kShortBuffer = 22;

template <int N>
std::string text(const FixedText<N>& f) {
  std::u16string v = f.str().str();
  while (!v.empty() && (v.back() == u' ' || v.back() == 0)) v.pop_back();
  for (auto& c : v)
    if (c == 0) c = u' ';  // a never-written field holds code 0
  return B_String(v).utf8();
}

template <class R>
R recordOf(const std::vector<uint8_t>& image) {
  R r;
  std::memset(&r, ' ', sizeof r);
  std::memcpy(&r, image.data(), std::min(image.size(), sizeof r));
  return r;
}

// The totals of the kinds that carry them.
template <class R>
void totals(nlohmann::ordered_json& j, const R& r) {
  auto amount = [](const auto& f) { return B_String::fromUtf8(text(f)).trim().utf8(); };
  j["wert1"] = amount(r.wert1);
  j["wert2"] = amount(r.wert2);
  j["wertprozent"] = amount(r.wertprozent);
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

fs::path omFolder() { return fs::path(B_HostPath(omFileName("01"))).parent_path(); }

bool omFileExists(const std::string& kind) {
  // The runtime's lookup also finds a file on the installation's server.
  return !B_dpath(omFileName(kind), true).str().empty();
}

OmFile::OmFile(const std::string& kind) : kind_(kind), name_(omFileName(kind)) {
  short status = 0;
  B_String nr(kind.c_str());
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

void OmFile::walk(short key, const std::function<void(const std::vector<uint8_t>&)>& row) {
  short len = omImageLength(kind_);
  std::vector<uint8_t> image(static_cast<size_t>(len));
  B_BufferAddress addr(image.data(), image.size());
  B_String keyBuf(u' ', 255);
  short op = kGetFirst, status = 0;
  for (;;) {
    short dataLen = len, lo = addr.lo(), hi = addr.hi(), keyNr = key;
    runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
    if (status == kEof || status == kNotFound) return;
    if (status != 0 && status != kShortBuffer)
      throw UserError("reading the order management of kind " + kind_ + " failed: " +
                      q6host::recordManagerTrouble(status));
    row(image);
    op = kGetNext;
  }
}

bool OmFile::contains(const std::string& docnr) { return !get(docnr).empty(); }

std::vector<uint8_t> OmFile::get(const std::string& docnr) {
  short len = omImageLength(kind_);
  std::vector<uint8_t> image(static_cast<size_t>(len));
  B_BufferAddress addr(image.data(), image.size());
  B_String keyBuf = B_String::fromUtf8(docnr);
  keyBuf += B_String(u' ', 8 - keyBuf.len());
  short op = kGetEqual, status = 0, dataLen = len, lo = addr.lo(), hi = addr.hi(), keyNr = 0;
  runOperation([&] { P_auftdateizugriff(op, keyNr, keyBuf, dataLen, lo, hi, posBlock_, open_, status); });
  if (status == kNotFound) image.clear();
  // Anything but found or missing is no answer: never read as "no entry".
  else if (status != 0 && status != kShortBuffer)
    throw UserError("reading entry " + docnr + " of the order management of kind " + kind_ + " failed: " +
                    q6host::recordManagerTrouble(status));
  return image;
}

nlohmann::ordered_json decodeEntry(const std::vector<uint8_t>& image, const std::string& kind) {
  auto h = recordOf<auftverwkopf>(image);
  nlohmann::ordered_json j;
  j["belegnr"] = text(h.belegnr);
  j["adrkenn1"] = text(h.adrkenn[0]);
  j["adrkenn2"] = text(h.adrkenn[1]);
  j["adrzeile2"] = text(h.adrzeile2);
  j["adrzeile3"] = text(h.adrzeile3);
  j["adrzeile4"] = text(h.adrzeile4);
  j["adrzeile5"] = text(h.adrzeile5);
  j["adrfeld1"] = text(h.adrfeld1);
  j["adrfeld2"] = text(h.adrfeld2);
  j["adrfeld3"] = text(h.adrfeld3);
  j["adrfeld4"] = text(h.adrfeld4);
  j["adrfeld5"] = text(h.adrfeld5);
  j["adrcode3"] = text(h.adrcode3);
  j["adrzahl1"] = text(h.adrzahl1);
  j["adrzahl2"] = text(h.adrzahl2);
  j["adrzahl3"] = text(h.adrzahl3);
  j["adr2zeile3"] = text(h.adr2zeile3);
  j["termindatum1"] = text(h.termindatum1);
  j["terminwoche1"] = text(h.terminwoche1);
  j["termindatum2"] = text(h.termindatum2);
  j["terminwoche2"] = text(h.terminwoche2);
  j["termindatum3"] = text(h.termindatum3);
  j["terminwoche3"] = text(h.terminwoche3);
  j["termindatum4"] = text(h.termindatum4);
  j["terminwoche4"] = text(h.terminwoche4);
  j["bearbeitername"] = text(h.bearbeitername);
  for (int i = 0; i < 4; ++i) j["kopfdatum" + std::to_string(i + 1)] = text(h.kopfdatum[i]);
  j["belegstatus"] = text(h.belegstatus);
  j["kennung1"] = text(h.kennung[0]);
  j["kennung2"] = text(h.kennung[1]);
  j["holzwert"] = text(h.holzwert);
  j["allgwert"] = text(h.allgwert);
  switch (kind[1]) {
    case '1': totals(j, recordOf<auftverw01>(image)); break;
    case '2': totals(j, recordOf<auftverw02>(image)); break;
    case '5': {
      auto r = recordOf<auftverw05>(image);
      totals(j, r);
      j["mahnzeichen1"] = text(r.mahnzeichen1);
      j["mahnzeichen2"] = text(r.mahnzeichen2);
      j["mahntext8"] = text(r.mahntext8);
      j["mahntext15"] = text(r.mahntext15);
      break;
    }
    case '6': totals(j, recordOf<auftverw06>(image)); break;
    default: break;
  }
  return j;
}

}  // namespace q6cli
