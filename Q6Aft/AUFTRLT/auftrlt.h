// What the delivery-date operations share: the file names, the replacement
// at the end of a run and the rule by which a date enters an order.
#pragma once

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/records/delivery.h>

namespace q6::rlt {

// Area path 1 + "AUF\" + "AUFTRLT.DAT" and + "AUFTRLT.ZWI".
B_String lieferterminDatei();
B_String zwischenDatei();

// Puts the outcome of a run in the place of the delivery-date file, which
// the run still holds open and locked under `dateinr` (0: not open), so that
// nobody adds a record in between. With an intermediate file (`zwischennr`,
// open) that file is made durable and renamed over the delivery-date file in
// one step; without one the delivery-date file is deleted. Either way the
// delivery-date file holds the old records or the new ones, never neither.
// Both numbers are closed and set to 0.
void ersetzen(short& dateinr, short& zwischennr);

// The transfer rule for one (week, date) pair of an order.
template <int W, int D>
void uebertragen(FixedText<W>& woche, FixedText<D>& datum, const auftrlt& satz) {
  const B_String wochenwert = satz.jahr.str() + satz.woche.str();
  const B_String datumswert = satz.jahr.str() + satz.monattag.str();
  const bool ohneWoche = woche.str().trim().len() == 0, ohneDatum = datum.str().trim().len() == 0;
  if (ohneWoche && ohneDatum) {
    const int32_t k = satz.ltkennung.get();
    if (k & 1) woche = wochenwert;
    if ((k & 5) == 5 || (k & 6) == 6) {
      woche = wochenwert;
      datum = datumswert;
    }
  } else if (!ohneWoche) {
    woche = wochenwert;
    if (!ohneDatum) datum = datumswert;
  }
}

}  // namespace q6::rlt
