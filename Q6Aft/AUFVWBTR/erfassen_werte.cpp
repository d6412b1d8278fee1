// Order capture, lines 730 to 790: delivery dates, two master-data values,
// the totals of the discount record and, for invoices, the accounts.
#include "erfassen.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/records/discount.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Aft/records/user_settings.h>

#include <type_traits>

namespace q6::erfassen {
namespace {

template <class R>
void termineSatz(R& satz) {
  Frame::line(730);
  B_Array<termine, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  short status = belegLesen(puffer, u"TERMINE     ", 650);
  // Without a delivery record the entry keeps the dates and weeks it had.
  if (gelesen(status)) {
    const termine& t = puffer.gA(1, 1);
    // Dates keep their first 8 characters (year, month, day).
    satz.termindatum1 = t.ltdatum1.str();
    satz.terminwoche1 = t.ltwoche1;
    // Source and target numbers differ from here on: 3 goes to 2, 4 to 3 and 2 to 4. Each week has
    // to move together with its date.
    satz.termindatum2 = t.ltdatum3.str();
    satz.terminwoche2 = t.ltwoche3;
    satz.termindatum3 = t.ltdatum4.str();
    satz.terminwoche3 = t.ltwoche4;
    satz.termindatum4 = t.ltdatum2.str();
    satz.terminwoche4 = t.ltwoche2;
  }
  puffer.erase();
}

template <class R>
void grunddaten(R& satz) {
  Frame::line(750);
  {
    // The inner block lets both reads use the same names for buffer and status.
    B_Array<grunddatenallgemein, B_ArrayChecked> puffer;
    puffer.redim(1, 1, 1);
    short status = belegLesen(puffer, u"GRUNDALLG   ", 292);
    // Taken by position, 7 characters at 29, and not through a named field, so a changed layout of
    // grunddatenallgemein has to be followed here.
    if (gelesen(status)) satz.allgwert = B_GetChars(&puffer.gA(1, 1), 29, 7);
    puffer.erase();
  }
  Frame::line(770);
  B_Array<grunddatenholz, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  short status = belegLesen(puffer, u"GRUNDHOLZ", 2800);
  // Also by position, 8 characters at 566 of grunddatenholz.
  if (gelesen(status)) satz.holzwert = B_GetChars(&puffer.gA(1, 1), 566, 8);
  puffer.erase();
}

template <class R>
void summen(R& satz, const Lauf& lauf) {
  Frame::line(780);
  B_Array<abschlagbildschirm, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  short status = belegLesen(puffer, u"ABSCHLAG    ", 3486);
  if (gelesen(status)) {
    const abschlagbildschirm& ab = puffer.gA(1, 1);
    double a = ab.endwert2;
    double b = ab.summenwert[1];
    // Stays 0 when the end value is 0, which avoids the division. Otherwise it is the percentage
    // by which b lies below a: 200 and 150 give 50 / 200 * 100 = 25.
    double c = 0;
    // The divisor goes through single precision, as the totals screen does.
    if (a != 0) c = (a - b) / static_cast<double>(static_cast<float>(a)) * 100;
    // Kinds where nurKopf holds store none of the totals.
    if constexpr (!nurKopf<R>) {
      // The formatter takes references to B_String, so the fixed fields go through copies and are
      // assigned back afterwards.
      B_String wert1 = satz.wert1.str(), wert2 = satz.wert2.str(), prozent = satz.wertprozent.str();
      // Copied because lauf is const and the formatter wants references it could change.
      B_String format = lauf.format;
      short nachkomma = lauf.nachkomma;
      P_aufvwbtr_stringformat(a, wert1, b, wert2, c, prozent, format, nachkomma);
      satz.wert1 = wert1;
      satz.wert2 = wert2;
      satz.wertprozent = prozent;
      short endzahl = ab.endzahl;
      if constexpr (std::is_same_v<R, auftverw02>) {
        B_String bisher = satz.endzahl.str();
        // Has to run before endzahl is overwritten below, since it needs the previous piece count
        // next to the new one.
        P_auftedon_buchungderstueckzahl(bisher, endzahl);
      }
      // Stored as a packed 16-bit integer, not as digits.
      if constexpr (std::is_same_v<R, auftverw01> || std::is_same_v<R, auftverw02>) satz.endzahl = B_mkiS(endzahl);
    }
  }
  puffer.erase();
}

template <class R>
void buchhaltung(R& satz) {
  // Decided at compile time: for the other kinds nothing is read, and their record types need no
  // account fields.
  if constexpr (std::is_same_v<R, auftverw05> || std::is_same_v<R, auftverw06>) {
    Frame::line(790);
    B_Array<fibu, B_ArrayChecked> puffer;
    puffer.redim(1, 1, 1);
    short status = belegLesen(puffer, u"FIBU        ", 200);
    if (gelesen(status)) fibuUebertragen(satz, puffer.gA(1, 1));
    puffer.erase();
  } else {
    (void)satz;
  }
}

}  // namespace

// Each step reads its own document record and fills its own fields, so a missing record leaves the
// results of the other steps intact.
template <class R>
void termineUndWerte(R& satz, const Lauf& lauf) {
  termineSatz(satz);
  grunddaten(satz);
  summen(satz, lauf);
  buchhaltung(satz);
}

template void termineUndWerte(auftverw01&, const Lauf&);
template void termineUndWerte(auftverw02&, const Lauf&);
template void termineUndWerte(auftverw03&, const Lauf&);
template void termineUndWerte(auftverw04&, const Lauf&);
template void termineUndWerte(auftverw05&, const Lauf&);
template void termineUndWerte(auftverw06&, const Lauf&);

}  // namespace q6::erfassen
