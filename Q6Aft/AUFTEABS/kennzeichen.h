// The change marks of the clerk record of the open document: material
// management and capacity planning read them the same way.
#pragma once

#include <Q6Aft/records/clerk.h>

#include "common/beleg.h"

namespace q6 {

// One call on the clerk record of the open document.
inline short clerkCall(short operation, bearbeiter& satz) { return belegAufruf(operation, satz, u"BEARBEITER  "); }

// The one-character mark, or the empty text when the record cannot be read.
inline void kennzeichenLesen(B_String& ergebnis, FixedText<1> bearbeiter::*feld) {
  ergebnis = B_String();
  bearbeiter satz{};
  short status = clerkCall(5, satz);
  if (status == 0 || status == 22) ergebnis = (satz.*feld).str();
}

}  // namespace q6
