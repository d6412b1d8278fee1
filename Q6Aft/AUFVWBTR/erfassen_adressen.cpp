// Order capture, lines 640 to 720: the document's two addresses, its clerk
// record (capture dates, material-management counters) and representatives.
#include "erfassen.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/order_management.h>

#include <type_traits>

namespace q6::erfassen {
namespace {

// Two blanks or a negative count start again at 1.
void zaehlen(FixedText<2>& feld) {
  int n = B_cvi(feld.str());
  // 8224 is hexadecimal 2020, two blanks read as a 16-bit integer, so a field that was never
  // counted starts at 1 instead of 8225.
  n = (n == 8224 || n < 0) ? 1 : n + 1;
  // The count wraps at the top of the 16-bit range: 32767 plus 1 is stored as -32768, and the next
  // call sees a negative value and starts again at 1.
  feld = B_mkiS(static_cast<short>(n & 0xFFFF));
}

void mawizaehler1(FixedText<2>& feld) {
  q6::Frame frame(q6::code::erfassen_zaehler1, 9000);
  zaehlen(feld);
}

void mawizaehler2(FixedText<2>& feld) {
  q6::Frame frame(q6::code::erfassen_zaehler2, 10000);
  zaehlen(feld);
}

// The read status decides between two ways: an address is transferred, real or blanked, or an
// invoice in mode 1 without an address record gets a substitute text. With any other status the
// entry keeps the address it had.
template <class R>
void ersteAdresse(R& satz, const Lauf& lauf) {
  Frame::line(640);
  B_Array<adresse1, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  short status = belegLesen(puffer, u"ADRESSE1    ", 1972);
  const bool rechnung = lauf.art == B_String(u"05");
  if (status == 4) {
    // A missing record is turned into a blank address and then treated as read, so the transfer
    // below clears an older address in the entry. The invoice in mode 1 keeps status 4 and falls
    // through to the text branch.
    P_aufvwbtr_adresseleer(puffer);
    if (!(rechnung && modus(u"1"))) status = 0;
  }
  if (gelesen(status)) {
    const adresse1& a = puffer.gA(1, 1);
    adresse1Uebertragen(satz, a);
    // Dropped at compile time for the kinds where nurKopf holds, so their record types need no
    // adrkz.
    if constexpr (!nurKopf<R>) satz.adrkz = a.kz[2];
    if constexpr (std::is_same_v<R, auftverw05>) {
      // Set by the mode, never cleared by a later capture.
      if (modus(u"2")) satz.modus2kz = u"J";
      if (modus(u"3")) satz.modus3kz = u"1";
    }
  } else if (status == 4) {
    // Status is still 4 here only for an invoice in mode 1. Just the third address line and the
    // mode mark are set; the other address fields stay as the entry had them.
    if constexpr (std::is_same_v<R, auftverw05>) {
      B_Array<auftmodus1text, B_ArrayChecked> text;
      text.redim(1, 1, 1);
      P_fuellentext(text.addrLo(1), text.addrHi(1), B_String(u"AUFVWBTR2"), sizeof(auftmodus1text));
      satz.adrzeile3 = text.gA(1, 1).text2;
      satz.modus1kz = u"1";
      text.erase();
    }
  }
  puffer.erase();
}

template <class R>
void zweiteAdresse(R& satz) {
  Frame::line(680);
  B_Array<adresse2, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  short status = belegLesen(puffer, u"ADRESSE2    ", 854);
  Frame::line(690);
  if (gelesen(status) || status == 4) {
    // Emptying this one line is enough to clear the old value, because adresse2Uebertragen copies
    // nothing else. A further field copied there would have to be emptied here too.
    if (status == 4) puffer.gA(1, 1).zeile[2] = u"";
    adresse2Uebertragen(satz, puffer.gA(1, 1));
  }
  puffer.erase();
}

// The capture date as year, month, day.
B_String erfassungsdatum(const bearbeiter& b) {
  // Under this host program today's date takes the place of the one in the clerk record.
  if (Q_Global::GetActive()->GetHpS() == B_String(u"DIENST03")) {
    B_String heute = B_dateS();
    // The system date comes as month, day, year: "03-15-2024" becomes "20240315", the same form
    // bearbeiterDatum returns.
    return heute.midB(7) + heute.midB(1, 2) + heute.midB(4, 2);
  }
  return bearbeiterDatum(b);
}

// For kind 02 this step also changes the document itself: set marks are counted in the order
// entry, then cleared and written back to the clerk record. The other kinds only read that record.
template <class R>
void bearbeiterSatz(R& satz) {
  Frame::line(700);
  B_Array<bearbeiter, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  short status = belegLesen(puffer, u"BEARBEITER  ", 372);
  if (gelesen(status)) {
    bearbeiter& b = puffer.gA(1, 1);
    bearbeiterUebertragen(satz, b, erfassungsdatum(b));
    if constexpr (std::is_same_v<R, auftverw02>) {
      const bool mawi = b.mawistatus.str() == B_String(u"1");
      const bool allg = b.mawiallgstatus.str() == B_String(u"1");
      // Without a set mark the clerk record is not written back. With both set, each raises its
      // own counter, and a single write clears the two.
      if (mawi || allg) {
        if (mawi) mawizaehler1(satz.mawizaehler[0]);
        if (allg) mawizaehler2(satz.mawizaehler[1]);
        // The marks are consumed: the next change reports anew.
        b.mawistatus = u" ";
        b.mawiallgstatus = u" ";
        belegSchreiben(puffer, u"BEARBEITER  ", 372);
      }
    }
  }
  puffer.erase();
}

template <class R>
void vertreter(R& satz) {
  Frame::line(720);
  B_Array<vertreterliste, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  short status = belegLesen(puffer, u"VERTRETER   ", 144);
  if (gelesen(status)) {
    const vertreterliste& v = puffer.gA(1, 1);
    // Kinds where nurKopf holds match neither branch, so they take over no representatives.
    if constexpr (std::is_same_v<R, auftverw01>) {
      for (int i = 0; i < 4; ++i) satz.vertreter[i] = v.vertreter[i];
    } else if constexpr (!nurKopf<R>) {
      // The other kinds keep their representatives apart.
      satz.vertreter1 = v.vertreter[0];
      satz.vertreter2 = v.vertreter[1];
      satz.vertreter3 = v.vertreter[2];
      satz.vertreter4 = v.vertreter[3];
    }
  }
  puffer.erase();
}

}  // namespace

// Works on the common head, so it serves each kind here and also the partial invoices in
// teilrechnung.cpp, which read their address from the document the host holds open.
void adresse1Uebertragen(auftverwkopf& kopf, const adresse1& a) {
  kopf.adrkenn[0] = a.kenn[0];
  kopf.adrkenn[1] = a.kenn[1];
  kopf.adrzeile3 = a.zeile[2].str();
  kopf.adrzeile2 = a.zeile[1].str();
  kopf.adrzeile4 = a.zeile[3].str();
  kopf.adrzeile5 = a.zeile[4].str();
  kopf.adrfeld1 = a.feld20.str();
  kopf.adrfeld2 = a.feld50[0].str();
  kopf.adrfeld3 = a.feld50[1].str();
  kopf.adrcode3 = a.code3;
  // The three numbers lose their blanks on both sides, so they start at the first character of the
  // field.
  kopf.adrzahl1 = a.zahl[0].str().rTrim().lTrim();
  kopf.adrzahl2 = a.zahl[1].str().rTrim().lTrim();
  kopf.adrzahl3 = a.zahl[2].str().rTrim().lTrim();
  kopf.adrfeld5 = a.code10;
  kopf.adrfeld4 = a.code4;
}

void adresse2Uebertragen(auftverwkopf& kopf, const adresse2& a) { kopf.adr2zeile3 = a.zeile[2].str(); }

// Picks the parts by position, day first: "15.03.2024" becomes "20240315". The separators are
// skipped, whatever they are.
B_String bearbeiterDatum(const bearbeiter& b) {
  B_String d = b.datum.str();
  return d.midB(7, 4) + d.midB(4, 2) + d.midB(1, 2);
}

void bearbeiterUebertragen(auftverwkopf& kopf, const bearbeiter& b, const B_String& datum) {
  kopf.bearbeitername = b.name;
  // The first date is set once and then kept, while the second follows each capture: after
  // captures dated 20240301 and 20240315 the entry holds those two in that order.
  if (kopf.kopfdatum[0].str().val() == 0) kopf.kopfdatum[0] = datum;
  kopf.kopfdatum[1] = datum;
}

template <class R>
void adressenUndBearbeiter(R& satz, const Lauf& lauf) {
  ersteAdresse(satz, lauf);
  zweiteAdresse(satz);
  bearbeiterSatz(satz);
  vertreter(satz);
}

// The template's body is visible in this file only, so a record type without an instantiation here
// would fail to link when erfassen_ablauf.cpp calls it.
template void adressenUndBearbeiter(auftverw01&, const Lauf&);
template void adressenUndBearbeiter(auftverw02&, const Lauf&);
template void adressenUndBearbeiter(auftverw03&, const Lauf&);
template void adressenUndBearbeiter(auftverw04&, const Lauf&);
template void adressenUndBearbeiter(auftverw05&, const Lauf&);
template void adressenUndBearbeiter(auftverw06&, const Lauf&);

}  // namespace q6::erfassen

// Blanks exactly the fields that adresse1Uebertragen and ersteAdresse copy. A field added to the
// transfer has to be added here, or a missing address would pass on whatever the buffer holds. The
// caller must have dimensioned the array first.
extern "C" void P_aufvwbtr_adresseleer(B_Array<adresse1, B_ArrayChecked>& adresse) {
  q6::Frame frame(q6::code::P_aufvwbtr_adresseleer, 1800);
  adresse1& a = adresse.gA(1, 1);
  a.kenn[0] = u" ";
  a.kenn[1] = u" ";
  a.zeile[2] = u" ";
  a.zeile[1] = u" ";
  a.zeile[3] = u" ";
  a.zeile[4] = u" ";
  a.feld20 = u" ";
  a.feld50[0] = u" ";
  a.feld50[1] = u" ";
  a.code3 = u" ";
  a.zahl[0] = u" ";
  a.zahl[1] = u" ";
  a.zahl[2] = u" ";
  a.code10 = u" ";
  a.code4 = u" ";
  a.kz[2] = u" ";
}
