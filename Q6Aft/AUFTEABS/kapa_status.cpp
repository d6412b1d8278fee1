// The capacity change mark of the open order and the capacity setting of
// the general settings.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

#include "AUFTEABS/kennzeichen.h"

#include <cmath>

extern "C" {

void P_aufteabs_kapaaenderungsstatuslesen(B_String& status) {
  q6::Frame frame(q6::code::P_aufteabs_kapaaenderungsstatuslesen, 401);
  q6::kennzeichenLesen(status, &bearbeiter::kapastatus);
}

void P_aufteabs_kapaaenderungsstatussetzen(B_String& status) {
  q6::Frame frame(q6::code::P_aufteabs_kapaaenderungsstatussetzen, 101);
  bearbeiter satz{};
  short gelesen = q6::clerkCall(5, satz);
  if (gelesen != 0 && gelesen != 22) return;
  satz.kapastatus = status.leftB(1);  // an empty text stores a blank
  q6::clerkCall(3, satz);             // not examined, as for the other marks
}

void P_aufteabs_kapaausallgstat(short& wert) {
  q6::Frame frame(q6::code::P_aufteabs_kapaausallgstat);
  B_String satz;
  short status = 0;
  P_allgint0_satzausallgstatlesen0(satz, 29, 0, status);
  if (status <= 0) wert = static_cast<short>(std::round(satz.midB(22, 1).val()));
}

}  // extern "C"
