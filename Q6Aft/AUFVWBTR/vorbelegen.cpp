// Prefill, initialise and delete of order-management records.
#include "common.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

namespace {

// The kind a document of this kind is adopted from; "" for none.
B_String vorgaenger(const B_String& art) {
  if (art == B_String(u"02")) return u"01";
  if (art == B_String(u"03") || art == B_String(u"04") || art == B_String(u"05")) return u"02";
  if (art == B_String(u"06")) return u"05";
  return B_String();
}

void leeren(const B_String& art) {
  q6::mitArt(art, [](auto& tabelle, short) { tabelle.redim(1, 1, 1); });
}

}  // namespace

extern "C" {

void P_auftdateivorbelegen(B_String& art) {
  q6::Frame frame(q6::code::P_auftdateivorbelegen, 1500);
  leeren(art);
  leeren(vorgaenger(art));
}

void P_auftinitialisieren(B_String& art) {
  q6::Frame frame(q6::code::P_auftinitialisieren, 1600);
  q6::mitArt(art, [](auto& tabelle, short laenge) { P_fillblank(tabelle.addrHi(1), tabelle.addrLo(1), laenge); });
}

void P_auftloeschen(B_String& belegnr, B_String& art, short& status) {
  q6::Frame frame(q6::code::P_auftloeschen, 2100);
  // A longer number's key would name another document's entry.
  if (belegnr.len() > 8) {
    status = 4;
    return;
  }
  P_auftdateivorbelegen(art);

  q6::Frame::line(2110);
  B_String datei = q6::auftDateiname(art);
  B_String posblock;
  short offen = 0;
  P_auftdateiopen(datei, posblock, offen, status, art);
  if (status != 0) return;

  q6::mitArt(art, [&](auto& tabelle, short laenge) {
    q6::gesperrtLesen(belegnr, tabelle, laenge, posblock, offen, status, 0, 2120);
  });

  if (status == 0 || status == 22) {
    // Deletes the record the locked read made current.
    short operation = 4, nummer = 0, datenlaenge = 0, lo = 0, hi = 0;
    B_String key;
    P_auftdateizugriff(operation, nummer, key, datenlaenge, lo, hi, posblock, offen, status);
  }
  P_auftdateiclose(datei, posblock, offen, status);
}

}  // extern "C"
