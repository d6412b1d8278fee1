// The phases of the order capture, shared by its source files. Each phase
// reads one document record from the document on position block 5 and
// copies its fields into the order-management record being built.
#pragma once

#include <Q6Aft/frame/frame.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/order_management.h>

#include "common/beleg.h"

#include <type_traits>

namespace q6::erfassen {

// What one capture carries from phase to phase.
struct Lauf {
  const B_String& belegnr;
  const B_String& art;
  B_String format;       // smallest amount unit, from the general settings
  short nachkomma = 0;   // decimal places of amounts
};

template <class T>
short belegLesen(B_Array<T, B_ArrayChecked>& puffer, const char16_t* tag, short laenge) {
  return belegAufruf(5, puffer, tag, laenge);
}
template <class T>
short belegSchreiben(B_Array<T, B_ArrayChecked>& puffer, const char16_t* tag, short laenge) {
  return belegAufruf(3, puffer, tag, laenge);
}

// Kinds 03 and 04 keep only the head: no representatives, address flag
// or totals.
template <class R>
constexpr bool nurKopf = std::is_same_v<R, auftverw03> || std::is_same_v<R, auftverw04>;

inline bool gelesen(short status) { return status == 0 || status == 22; }

// Capture mode of invoices, entry 17 of the position blocks.
inline bool modus(const char16_t* m) { return Q_Global::GetActive()->GetPosBlockS().gA(1, 17) == B_String(m); }

// Rows of the document records into the head, shared with the partial
// invoice: the fifteen address rows of `adresse1`, line 3 of `adresse2`,
// and the clerk's name with the capture dates (the first only while unset).
void adresse1Uebertragen(auftverwkopf& kopf, const adresse1& a);
void adresse2Uebertragen(auftverwkopf& kopf, const adresse2& a);
void bearbeiterUebertragen(auftverwkopf& kopf, const bearbeiter& b, const B_String& datum);
// The clerk record's day.month.year as year, month, day.
B_String bearbeiterDatum(const bearbeiter& b);
// The two accounts of the accounting record (kinds 05 and 06).
template <class R>
void fibuUebertragen(R& satz, const fibu& f) {
  satz.fibukonto[0] = f.konto[0];
  satz.fibukonto[1] = f.konto[1];
}

// Lines 640 to 720: addresses, clerk and representatives.
template <class R>
void adressenUndBearbeiter(R& satz, const Lauf& lauf);
// Lines 730 to 790: delivery dates, master data, totals and accounting.
template <class R>
void termineUndWerte(R& satz, const Lauf& lauf);

}  // namespace q6::erfassen
