// Small pieces that the order-management operations share.
#pragma once

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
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

// A number that becomes part of a file name and would leave its folder or
// name more than one file: a path separator, "..", a drive colon, a
// wildcard or a control character.
bool namensteilUnsicher(const B_String& teil);

// An alert of three lines: `zeile1`, then the second and third text of the
// message record of `textblock` (trailing blanks removed), the third
// followed by `zahl`. `art` is the box argument the caller shows it with.
void auftMeldung(const B_String& textblock, const B_String& zeile1, const B_String& zahl, short art);

// Reads the entry of a document into element 1 of `tabelle` with a no-wait
// lock; while another workstation holds it, the user is asked whether to try
// again. A "yes" keeps the answer, so the read repeats until "no" or until
// the lock is gone. Line `vorher` (unless 0) is set before each read,
// `nachher` after it.
template <class T>
void gesperrtLesen(B_String& belegnr, B_Array<T, B_ArrayChecked>& tabelle, short laenge, B_String& posblock,
                   short& offen, short& status, int32_t vorher, int32_t nachher) {
  short antwort = 1;
  do {
    B_String key = belegSchluessel(belegnr);
    if (vorher != 0) Frame::line(vorher);
    short operation = 205, nummer = 0, datenlaenge = laenge;
    short lo = tabelle.addrLo(1), hi = tabelle.addrHi(1);
    P_auftdateizugriff(operation, nummer, key, datenlaenge, lo, hi, posblock, offen, status);
    Frame::line(nachher);
    if (gesperrt(status))
      P_weiterabfrage(antwort, belegnr);
    else
      antwort = 0;
  } while (gesperrt(status) && antwort != 0);
}

// Writes element 1 of `tabelle` as the entry of a document: insert (2),
// update (3) or delete (4) under its key 0.
template <class T>
void eintragSchreiben(short operation, B_String& belegnr, B_Array<T, B_ArrayChecked>& tabelle, short laenge,
                      B_String& posblock, short& offen, short& status) {
  B_String key = belegSchluessel(belegnr);
  short nummer = 0, datenlaenge = laenge;
  short lo = tabelle.addrLo(1), hi = tabelle.addrHi(1);
  P_auftdateizugriff(operation, nummer, key, datenlaenge, lo, hi, posblock, offen, status);
}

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
