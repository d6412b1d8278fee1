// Small pieces that the order-management operations share.
#pragma once

#include <Q6Aft/frame/host.h>
#include <Q6Aft/frame/tables.h>

namespace q6 {

// A document number that must not reach an order-management file: empty
// after trimming, holding a code-0 character, or longer than the 8
// characters of key 0 (its key would name another document's entry).
bool belegnrUngueltig(const B_String& belegnr);

// Key 0 of an order-management file: the number padded to 8 characters.
B_String belegSchluessel(const B_String& belegnr);

// Area path 2 + "AUFTVE" + kind + ".DTA " (the trailing blank ends the name).
B_String auftDateiname(const B_String& art);

inline bool gesperrt(short status) { return status == 84 || status == 85; }

// Calls f(table, image length) with the module table 1 to 6 of the kind;
// false (and no call) for a kind other than "01" to "06".
template <class F>
bool mitArt(const B_String& art, F&& f) {
  if (art == B_String(u"01")) f(tab::satz01, short{sizeof(auftverw01)});
  else if (art == B_String(u"02")) f(tab::satz02, short{sizeof(auftverw02)});
  else if (art == B_String(u"03")) f(tab::satz03, short{sizeof(auftverw03)});
  else if (art == B_String(u"04")) f(tab::satz04, short{sizeof(auftverw04)});
  else if (art == B_String(u"05")) f(tab::satz05, short{sizeof(auftverw05)});
  else if (art == B_String(u"06")) f(tab::satz06, short{sizeof(auftverw06)});
  else return false;
  return true;
}

}  // namespace q6
