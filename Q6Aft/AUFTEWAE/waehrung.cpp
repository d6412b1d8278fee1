// The currency record of the open document: created with the defaults of the
// general settings and the host's currency table, fetched (with a default
// built in memory when the document has none) and written.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/records/currency.h>
#include <Q6Aft/records/document.h>

#include "common/beleg.h"

namespace {

const B_String kSource(u"Q6Aft\\AUFTEWAE");
constexpr const char16_t* kTag = u"WAEHRUNG    ";

inline bool gelesen(short status) { return status == 0 || status == 22; }

// A general-settings record as 30 characters; one that cannot be read
// counts as blanks.
class Allgemein {
 public:
  explicit Allgemein(short nummer) {
    B_String satz;
    short status = 0;
    P_allgint0_satzausallgstatlesen0(satz, nummer, 0, status);
    if (status > 0) satz = B_String();
    text_ = satz;
  }
  // Characters from 1-based position `pos`.
  B_String at(long pos, long n = 1) const { return text_.str().midB(pos, n); }

 private:
  FixedText<30> text_;
};

short satzAufruf(short operation, B_Array<waehrungimbeleg, B_ArrayChecked>& satz) {
  return q6::belegAufruf(operation, satz, kTag, static_cast<short>(sizeof(waehrungimbeleg)));
}

// Currency entry `ziel` from the host's table by key; an empty key or one
// the table does not hold leaves it as it was. True when found.
bool laden(waehrungtype& ziel, const B_String& key) {
  if (key.trim().len() == 0) return false;
  B_Array<waehrungtype, B_ArrayChecked> eintrag;
  eintrag.redim(1, 1, 1);
  short status = 0;
  FixedText<6> k;
  k = key;
  P_hiwut_lesewaehrung(k.str(), eintrag, status);
  if (status != 0) return false;
  ziel = eintrag.gA(1, 1);
  return true;
}

// Decimal places and flags 1 to 4 of a currency from settings record 18.
void flags18(waehrungtype& w, const Allgemein& r18) {
  w.nachkommastellen = r18.at(25);
  w.merkmal[0] = r18.at(27);
  w.merkmal[1] = r18.at(28);
  w.merkmal[2] = r18.at(1);
  w.merkmal[3] = r18.at(4);
}

// A fresh record: every character a blank.
waehrungimbeleg& leer(B_Array<waehrungimbeleg, B_ArrayChecked>& satz) {
  satz.redim(1, 1, 1);
  P_fillblank(satz.addrHi(1), satz.addrLo(1), sizeof(waehrungimbeleg));
  return satz.gA(1, 1);
}

}  // namespace

extern "C" {

void P_auftewae_waehrungsatzanlegen(B_Array<waehrungimbeleg, B_ArrayChecked>& satz, short& status) {
  q6::Frame frame(q6::code::P_auftewae_waehrungsatzanlegen, 1000);
  q6::Frame::line(1010);
  status = satzAufruf(5, satz);
  if (gelesen(status)) return;  // creation never overwrites
  if (status != 4) B_Error(100 + status, kSource, 277);

  waehrungimbeleg& w = leer(satz);
  const Allgemein r29(29);
  w.satzart = kTag;
  w.kennzeichen[0] = u"1";
  w.kennzeichen[1] = r29.at(1);
  w.kennzeichen[3] = r29.at(14);
  q6::Frame::line(1030);
  laden(w.waehrung[0], r29.at(2, 6));
  q6::Frame::line(1040);
  if (laden(w.waehrung[1], r29.at(8, 6))) w.kennzeichen[2] = u"1";
  q6::Frame::line(1050);
  laden(w.waehrung[2], r29.at(15, 6));
  q6::Frame::line(1060);
  w.waehrung[0].merkmal[4] = Allgemein(1).at(11);
  flags18(w.waehrung[0], Allgemein(18));
  P_auftewae_waehrungsatzschreiben(satz, status);
  q6::Frame::line(1070);
}

void P_auftewae_waehrungsatzholen(B_Array<waehrungimbeleg, B_ArrayChecked>& satz, short& status,
                                  short& keinstandard) {
  q6::Frame frame(q6::code::P_auftewae_waehrungsatzholen, 2000);
  q6::Frame::line(2010);
  status = satzAufruf(5, satz);
  if (gelesen(status)) {
    waehrungimbeleg& w = satz.gA(1, 1);
    if (w.waehrung[0].schluessel.str().rTrim().len() == 0) {
      // A stored record without a house currency is completed, not written.
      q6::Frame::line(2020);
      laden(w.waehrung[0], Allgemein(29).at(2, 6));
      const Allgemein r1(1);
      w.waehrung[0].merkmal[4] = r1.at(11);
      w.waehrung[2].merkmal[4] = r1.at(11);
      q6::Frame::line(2040);
      flags18(w.waehrung[0], Allgemein(18));
    }
    q6::Frame::line(2060);
    return;
  }
  if (status != 4) B_Error(100 + status, kSource, 518);
  if (keinstandard == 1) return;

  // The default, in memory only; the tag is set when it is written.
  waehrungimbeleg& w = leer(satz);
  w.kennzeichen[0] = u"1";
  q6::Frame::line(2070);
  const Allgemein r29(29);
  q6::Frame::line(2080);
  laden(w.waehrung[0], r29.at(2, 6));
  q6::Frame::line(2090);
  const Allgemein r1(1), r18(18);
  w.waehrung[0].merkmal[4] = r1.at(11);
  w.waehrung[2].merkmal[4] = r1.at(11);
  flags18(w.waehrung[0], r18);

  // The customer's own currency from the first address, as currency 3.
  q6::Frame::line(2100);
  adresse1 adresse{};
  short st = q6::belegAufruf(5, adresse, u"ADRESSE1    ");
  if (gelesen(st)) {
    if (adresse.fueller7[0].str() != B_String(u' ', 6)) {
      waehrungtype& k = w.waehrung[2];
      k.schluessel = adresse.fueller7[1].str();
      k.schluessel2 = adresse.fueller7[1].str();
      k.text30 = adresse.fueller8.str();
      k.text15 = adresse.fueller9.str();
      flags18(k, r18);
    }
  } else if (st != 4) {
    status = st;
    B_Error(100 + st, kSource, 507);
  }
  q6::Frame::line(2110);
}

void P_auftewae_waehrungsatzschreiben(B_Array<waehrungimbeleg, B_ArrayChecked>& satz, short& status) {
  q6::Frame frame(q6::code::P_auftewae_waehrungsatzschreiben, 3000);
  B_Array<waehrungimbeleg, B_ArrayChecked> lokal;
  lokal.redim(1, 1, 1);
  q6::Frame::line(3010);
  short st = satzAufruf(5, lokal);
  short operation = 2;
  if (gelesen(st)) {
    operation = 3;
  } else if (st != 4) {
    status = st;
    B_Error(100 + st, kSource, 577);
  }
  q6::Frame::line(3020);
  lokal.gA(1, 1) = satz.gA(1, 1);
  lokal.gA(1, 1).satzart = kTag;
  status = satzAufruf(operation, lokal);
  if (status != 0) B_Error(100 + status, kSource, 592);
}

}  // extern "C"
