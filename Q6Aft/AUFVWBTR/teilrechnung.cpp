// Partial invoices: counted in the order's entry, marked in the order's own
// document, and entered as invoices from the document the host holds open.
#include "common.h"
#include "erfassen.h"

#include <Q6Aft/exports/exports.h>

#include <algorithm>

namespace {

using q6::Frame;
using q6::erfassen::gelesen;
namespace tab = q6::tab;

// The counter holds two characters: it stays between 0 and 99 whatever it
// held before, so it never shows a minus sign or loses its first digit.
void teilrechnungenZaehlen(FixedText<2>& zaehler, int schritt) {
  int n = std::clamp(static_cast<int>(zaehler.str().val()), 0, 99);
  n = std::clamp(n + schritt, 0, 99);
  zaehler = B_Str(n).midB(2);  // without the sign position
}

// One order-management file for the length of a step.
struct Datei {
  explicit Datei(const char16_t* nr) : art(nr), name(q6::auftDateiname(art)) {}
  bool oeffnen() {
    P_auftdateiopen(name, posblock, offen, status, art);
    return status == 0;
  }
  void schliessen() { P_auftdateiclose(name, posblock, offen, status); }
  // The entry of `belegnr` with a lock; line `zeile` after the read.
  template <class T>
  void lesen(B_String& belegnr, B_Array<T, B_ArrayChecked>& tabelle, int32_t zeile) {
    q6::gesperrtLesen(belegnr, tabelle, static_cast<short>(sizeof(T)), posblock, offen, status, 0, zeile);
  }
  template <class T>
  void schreiben(short operation, B_String& belegnr, B_Array<T, B_ArrayChecked>& tabelle) {
    q6::eintragSchreiben(operation, belegnr, tabelle, static_cast<short>(sizeof(T)), posblock, offen, status);
  }

  B_String art, name, posblock;
  short offen = 0, status = 0;
};

// Counts the order's partial invoices by `schritt`; `gezaehlt` adjusts the
// order's status before the write. False when the orders file did not open.
template <class F>
bool auftragZaehlen(B_String& auftragnr, int schritt, int32_t zeile, F&& gezaehlt) {
  Datei auftraege(u"02");
  if (!auftraege.oeffnen()) return false;
  auftraege.lesen(auftragnr, tab::datei02, zeile);
  if (gelesen(auftraege.status)) {
    auftverw02& satz = tab::datei02.gA(1, 1);
    teilrechnungenZaehlen(satz.teilrechnungzaehler, schritt);
    gezaehlt(satz);
    auftraege.schreiben(3, auftragnr, tab::datei02);
  }
  auftraege.schliessen();
  return true;
}

// Puts the mark "6" into the clerk record of the order's own document, on
// position block 20 for the length of the call.
void auftragsbelegMarkieren(const B_String& auftragnr) {
  B_String& block = Q_Global::GetActive()->GetPosBlockS().gA(1, 20);
  block = B_String(u' ', 128);
  const B_String nr = auftragnr.trim();
  // A number that would reach outside AUF\ counts as a document that does not open.
  if (!q6::namensteilUnsicher(nr)) {
    B_String name = Q_Global::GetActive()->GetBereichS().gA(1, 1) + B_String(u"AUF\\") + nr + B_String(u".AUF ");
    short status = 0, laenge = 0;
    P_btrvfar(0, status, block, 0, 0, laenge, name, 0, true);
    if (status == 0) {
      auto& puffer = tab::belegbearbeiter;
      status = q6::belegAufruf(block, 5, puffer.addrLo(1), puffer.addrHi(1), u"BEARBEITER  ", 372);
      if (gelesen(status)) {
        puffer.gA(1, 1).feld8.set(6, u'6');
        q6::belegAufruf(block, 3, puffer.addrLo(1), puffer.addrHi(1), u"BEARBEITER  ", 372);
      }
      B_String leer;
      laenge = 0;
      P_btrvfar(1, status, block, 0, 0, laenge, leer, 0, true);
    }
  }
  block = B_String();
}

// Lines 2040 to 2060 and the accounts: the invoice's head from the records of
// the document the host holds open.
void rechnungAusBeleg(auftverw05& satz) {
  short status = q6::belegAufruf(5, tab::belegadresse1, u"ADRESSE1    ", 1972);
  Frame::line(2040);
  if (gelesen(status)) q6::erfassen::adresse1Uebertragen(satz, tab::belegadresse1.gA(1, 1));

  Frame::line(2050);
  status = q6::belegAufruf(5, tab::belegadresse2, u"ADRESSE2    ", 854);
  if (gelesen(status)) q6::erfassen::adresse2Uebertragen(satz, tab::belegadresse2.gA(1, 1));

  Frame::line(2060);
  status = q6::belegAufruf(5, tab::belegbearbeiter, u"BEARBEITER  ", 372);
  if (gelesen(status)) {
    const bearbeiter& b = tab::belegbearbeiter.gA(1, 1);
    q6::erfassen::bearbeiterUebertragen(satz, b, q6::erfassen::bearbeiterDatum(b));
  }

  tab::belegfibu.redim(1, 1, 1);
  status = q6::belegAufruf(5, tab::belegfibu, u"FIBU        ", 200);
  if (gelesen(status)) q6::erfassen::fibuUebertragen(satz, tab::belegfibu.gA(1, 1));
  tab::belegfibu.erase();
}

void rechnungEintragen(B_String& auftragnr, B_String& rechnungnr) {
  Frame::line(2030);
  Datei rechnungen(u"05");
  if (!rechnungen.oeffnen()) return;
  rechnungen.lesen(rechnungnr, tab::datei05, 2035);
  const short status = rechnungen.status;
  // Another user's lock (84, 85) leaves the invoice's entry alone as well.
  if (status == 0 || status == 4 || status == 22) {
    const bool neu = status == 4;
    if (neu) P_fillblank(tab::datei05.addrHi(1), tab::datei05.addrLo(1), sizeof(auftverw05));
    auftverw05& satz = tab::datei05.gA(1, 1);
    satz.belegnr = rechnungnr;
    satz.vorgaengerbelegnr = auftragnr;
    if (satz.belegstatus.str().val() == 0) satz.belegstatus = u"1  ";
    satz.teilrechnung = u"J";
    rechnungAusBeleg(satz);

    Frame::line(2070);
    rechnungen.schreiben(neu ? 2 : 3, rechnungnr, tab::datei05);
  }
  rechnungen.schliessen();
}

}  // namespace

extern "C" {

void P_auftteilrechnungerfassen(B_String& auftragnr, B_String& rechnungnr) {
  Frame frame(q6::code::P_auftteilrechnungerfassen, 2000);
  // Longer numbers would be keyed by their first eight characters.
  if (auftragnr.len() > 8 || rechnungnr.len() > 8) return;
  tab::belegbearbeiter.redim(1, 1, 1);
  tab::belegadresse1.redim(1, 1, 1);
  tab::belegadresse2.redim(1, 1, 1);
  tab::datei02.redim(1, 1, 1);
  tab::datei05.redim(1, 1, 1);

  Frame::line(2010);
  if (auftragZaehlen(auftragnr, +1, 2020, [](auftverw02& satz) { satz.belegstatus = u"61 "; }))
    auftragsbelegMarkieren(auftragnr);

  rechnungEintragen(auftragnr, rechnungnr);
}

void P_auftteilrechnungloeschen(B_String& auftragnr, B_String& rechnungnr) {
  Frame frame(q6::code::P_auftteilrechnungloeschen, 3000);
  if (auftragnr.len() > 8 || rechnungnr.len() > 8) return;
  tab::datei02.redim(1, 1, 1);
  tab::datei05.redim(1, 1, 1);

  Frame::line(3010);
  auftragZaehlen(auftragnr, -1, 3010, [](auftverw02& satz) {
    if (satz.teilrechnungzaehler.str().val() == 0) satz.belegstatus = u"3  ";
  });

  Frame::line(3030);
  Datei rechnungen(u"05");
  if (!rechnungen.oeffnen()) return;
  rechnungen.lesen(rechnungnr, tab::datei05, 3030);
  if (gelesen(rechnungen.status)) rechnungen.schreiben(4, rechnungnr, tab::datei05);
  rechnungen.schliessen();
}

}  // extern "C"
