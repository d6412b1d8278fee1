// Material-management change marks in the clerk record of the open document.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

#include "AUFTEABS/kennzeichen.h"

namespace {

using q6::clerkCall;

void setzen(short wert, FixedText<1> bearbeiter::*feld) {
  bearbeiter satz{};
  short status = clerkCall(5, satz);
  if (status != 0 && status != 22) return;
  // The number as text without its sign position; its first digit is the mark.
  satz.*feld = B_Str(wert).midB(2).leftB(1);
  clerkCall(3, satz);  // not examined: the mark is advisory
}

}  // namespace

extern "C" {

void P_aufteabs_MawiAenderungsStatusSetzen(short& wert) {
  q6::Frame frame(q6::code::P_aufteabs_MawiAenderungsStatusSetzen, 101);
  setzen(wert, &bearbeiter::mawistatus);
}

void P_aufteabs_MawiAenderungsStatusLesen(B_String& status) {
  q6::Frame frame(q6::code::P_aufteabs_MawiAenderungsStatusLesen, 401);
  q6::kennzeichenLesen(status, &bearbeiter::mawistatus);
}

void P_aufteabs_MawiAenderungsStatusAllgSetzen(short& wert) {
  q6::Frame frame(q6::code::P_aufteabs_MawiAenderungsStatusAllgSetzen, 101);
  setzen(wert, &bearbeiter::mawiallgstatus);
}

void P_aufteabs_MawiAenderungsStatusAllgLesen(B_String& status) {
  q6::Frame frame(q6::code::P_aufteabs_MawiAenderungsStatusAllgLesen, 401);
  q6::kennzeichenLesen(status, &bearbeiter::mawiallgstatus);
}

}  // extern "C"
