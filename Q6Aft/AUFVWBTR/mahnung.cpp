// Dunning marks of an invoice, for runs over many invoices: the caller keeps
// the invoices file open between calls.
#include "common.h"

#include <Q6Aft/exports/exports.h>

extern "C" void P_auftdateimahnung(B_String& posblock, short& offen, short& status, B_String& rechnungnr,
                                   B_String& mahnzeichen2, B_String& mahnzeichen1, B_String& mahntext8,
                                   B_String& mahntext15) {
  q6::Frame frame(q6::code::P_auftdateimahnung, 1000);
  auto& tabelle = q6::tab::datei05;
  tabelle.redim(1, 1, 1);
  // A longer number's key would name another invoice's entry.
  if (q6::belegnrUngueltig(rechnungnr)) {
    status = 4;
    return;
  }

  q6::Frame::line(1010);
  if (offen == 0) {
    // Under area path 2 like every other access to the invoices file.
    B_String datei = q6::auftDateiname(u"05"), art(u"05");
    P_auftdateiopen(datei, posblock, offen, status, art);
    if (status != 0) return;
  }

  constexpr short laenge = sizeof(auftverw05);
  q6::gesperrtLesen(rechnungnr, tabelle, laenge, posblock, offen, status, 0, 1020);
  if (status != 0 && status != 22) return;

  auftverw05& satz = tabelle.gA(1, 1);
  satz.mahnzeichen1 = mahnzeichen1;
  satz.mahnzeichen2 = mahnzeichen2;
  if (mahnzeichen2.val() == 0) satz.mahntext8 = mahntext8;
  satz.mahntext15 = mahntext15;

  short operation = 3, nummer = 0, datenlaenge = laenge;
  short lo = tabelle.addrLo(1), hi = tabelle.addrHi(1);
  B_String key = q6::belegSchluessel(rechnungnr);
  P_auftdateizugriff(operation, nummer, key, datenlaenge, lo, hi, posblock, offen, status);
}
