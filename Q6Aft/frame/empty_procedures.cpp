// Four entry points the host still calls but which have nothing left to do.
#include <Q6Aft/exports/exports.h>

extern "C" {
void P_auftedon_buchungbeidienstpg(B_String&) {}
void P_auftedon_buchungderstueckzahl(B_String&, short&) {}
void P_auftedon_kontrollederstueckzahl(short&) {}
void P_auftedon_sollundiststueckzahlanzeigen(B_String&) {}
}
