// The counters of the BI record of the open document.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

#include "common/bi.h"

namespace {

const B_String kSource(u"Q6Aft\\AUFTEBIU");

// Counters are 16-bit and wrap around as such.
short plus(short a, short b) { return static_cast<short>(a + b); }

}  // namespace

extern "C" {

void P_auftebiupdate(short& zaehler, short& wert2, short& wert1, short& wert5, short& wert6, short& wert3,
                     short& wert4) {
  q6::Frame frame(q6::code::P_auftebiupdate, 1000);
  bisatz satz;
  const short schreiben = q6::biLesen(satz, kSource, 173);
  if (schreiben == 2) satz.satzart = q6::kBiTag;
  satz.bizaehler = plus(satz.bizaehler, zaehler);
  satz.biwert2 = plus(satz.biwert2, wert2);
  satz.biwert1 = wert1;
  // The number without its sign position, left-aligned in eight characters.
  satz.bizaehlertext = (B_Str(satz.bizaehler.get()).midB(2) + B_String(u' ', 8)).leftB(8);
  satz.biwert5 = wert5;
  satz.biwert3 = plus(satz.biwert3, wert3);
  satz.biwert4 = plus(satz.biwert4, wert4);
  satz.biwert6 = wert6;
  if (satz.bimerker == 0) satz.bimerker = short{1};
  q6::biSchreiben(schreiben, satz, kSource, 203);
}

void P_auftetrebiupdate(short& zaehler) {
  q6::Frame frame(q6::code::P_auftetrebiupdate, 2000);
  bisatz satz;
  const short schreiben = q6::biLesen(satz, kSource, 387);
  if (schreiben == 2) satz.satzart = q6::kBiTag;
  satz.bizaehler = zaehler;
  q6::biSchreiben(schreiben, satz, kSource, 398);
}

}  // extern "C"
