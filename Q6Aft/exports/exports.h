// The module's entry points. Filled in by the entry-point list.
#pragma once
#include <Pevra/Pevra.h>
extern "C" {
void P_auftedon_buchungbeidienstpg(B_String&);
void P_auftedon_buchungderstueckzahl(B_String&, short&);
void P_auftedon_kontrollederstueckzahl(short&);
void P_auftedon_sollundiststueckzahlanzeigen(B_String&);
}
