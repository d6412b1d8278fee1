// Order capture: opening, locking, the insert-or-update decision and the
// messages. The field transfers live in erfassen_adressen.cpp and
// erfassen_werte.cpp.
#include "common.h"
#include "erfassen.h"

#include <Q6Aft/exports/exports.h>

namespace {

using namespace q6::erfassen;

void meldung(const B_String& textblock, const B_String& zeile1, const B_String& zahl) {
  q6::auftMeldung(textblock, zeile1, zahl, 3);
}

}  // namespace

// Status 4 from the locked read leads to an insert, 0 and 22 to an update. Any other status skips
// the capture and the write, but the file is still closed.
extern "C" void P_auftdateierfassen(B_String& belegnr, B_String& art) {
  q6::Frame frame(q6::code::P_auftdateierfassen, 600);
  if (q6::belegnrUngueltig(belegnr)) return;

  Lauf lauf{belegnr, art, B_String(), 0};
  P_aufvwbtr_allgstat(lauf.format, lauf.nachkomma);
  // Has to come before the locked read, because it dimensions the table of this kind that the read
  // fills, along with the table of the kind it is adopted from.
  P_auftdateivorbelegen(art);

  q6::Frame::line(610);
  B_String datei = q6::auftDateiname(art);
  B_String posblock;
  short offen = 0;
  short status = 0;
  P_auftdateiopen(datei, posblock, offen, status, art);
  if (status != 0) {
    meldung(B_String(u"AUFVWBTR4"), B_String(u"AUFTVE") + art + B_String(u".DTA"), B_Str(status));
    return;
  }

  q6::mitArt(art, [&](auto& tabelle, short laenge) {
    q6::gesperrtLesen(belegnr, tabelle, laenge, posblock, offen, status, 620, 630);

    if (status == 4) P_auftinitialisieren(art);
    // Leaves only the lambda, so the close at the end still runs.
    if (status != 0 && status != 4 && status != 22) return;
    const bool neu = status == 4;

    auto& satz = tabelle.gA(1, 1);
    satz.belegnr = belegnr;
    // Only a status with the value 0 is replaced: an entry already at "41 " keeps it when captured
    // again.
    if (satz.belegstatus.str().val() == 0) satz.belegstatus = u"1  ";

    adressenUndBearbeiter(satz, lauf);
    termineUndWerte(satz, lauf);

    q6::Frame::line(800);
    // Btrieve operations: 2 inserts, 3 updates the record the locked read made current.
    short operation = neu ? 2 : 3;
    B_String key = q6::belegSchluessel(belegnr);
    q6::Frame::line(801);
    short nummer = 0, datenlaenge = laenge;
    short lo = tabelle.addrLo(1), hi = tabelle.addrHi(1);
    P_auftdateizugriff(operation, nummer, key, datenlaenge, lo, hi, posblock, offen, status);
    // The offset of 100 sets write failures apart from the plain status shown after a failed open:
    // status 5 appears as 105.
    if (status != 0) meldung(B_String(u"AUFVWBTR5"), belegnr, B_Str(static_cast<int>(100 + status)));
  });

  q6::Frame::line(820);
  P_auftdateiclose(datei, posblock, offen, status);
}
