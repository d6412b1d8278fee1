// Adoption of a document into the next kind: the source entry is marked
// with what it became (or, for invoices in mode 2, counted), the target is
// captured, and the target entry is stamped with its status and predecessor.
#include "common.h"
#include "erfassen.h"

#include <Q6Aft/exports/exports.h>

#include <type_traits>

namespace {

using q6::Frame;
using q6::erfassen::gelesen;
using q6::erfassen::modus;

// What the source entry of a kind-02 document gets for the target kind;
// "" leaves it as it is.
B_String auftragsstatus(const B_String& zielart, bool modus2) {
  if (zielart == B_String(u"03")) return u"41 ";
  if (zielart == B_String(u"04")) return u"51 ";
  if (zielart == B_String(u"05")) return modus2 ? u"61 " : u"71 ";
  return B_String();
}

// One digit that goes round: "9" becomes "0", anything else the digit of its
// value plus one (a blank or a letter counts as 0).
void rechnungzaehlerWeiter(FixedText<1>& zaehler) {
  int n = static_cast<int>(zaehler.str().val());
  n = (n >= 9 || n < 0) ? 0 : n + 1;
  zaehler.set(0, static_cast<char16_t>(u'0' + n));
}

struct Aufruf {
  B_String& zielnr;
  B_String& quellnr;
  B_String& zielart;
  B_String& quellart;
  bool markieren;
  B_String& statuscode;
  B_String posblock;
  short offen = 0;
  short status = 0;
};

// Steps at lines 1910 and 1920: mark (or count) the source entry.
void quelleMarkieren(Aufruf& a) {
  Frame::line(1910);
  B_String datei = q6::auftDateiname(a.quellart);
  P_auftdateiopen(datei, a.posblock, a.offen, a.status, a.quellart);
  if (a.status != 0) return;

  Frame::line(1920);
  const bool modus2 = modus(u"2");
  q6::mitArt(a.quellart, [&](auto& tabelle, short laenge) {
    using R = std::remove_reference_t<decltype(tabelle.gA(1, 1))>;
    constexpr bool auftrag = std::is_same_v<R, auftverw02>;
    if constexpr (std::is_same_v<R, auftverw01> || auftrag || std::is_same_v<R, auftverw05>) {
      q6::gesperrtLesen(a.quellnr, tabelle, laenge, a.posblock, a.offen, a.status, 1920, 1920);
      if (gelesen(a.status)) {
        R& satz = tabelle.gA(1, 1);
        if constexpr (auftrag) {
          if (a.markieren) {
            B_String code = auftragsstatus(a.zielart, modus2);
            if (code.len() > 0) satz.belegstatus = code;
          }
          if (a.zielart == B_String(u"05") && modus2) rechnungzaehlerWeiter(satz.rechnungzaehler);
        } else if (a.markieren) {
          satz.belegstatus = std::is_same_v<R, auftverw01> ? u"41 " : u"81 ";
        }
      }
      // A record that did not fit (22) is changed here but never written:
      // the write would cut the stored record to the image.
      if (a.status == 0 && (a.markieren || (auftrag && modus2)))
        q6::eintragSchreiben(3, a.quellnr, tabelle, laenge, a.posblock, a.offen, a.status);
    }
  });
  P_auftdateiclose(datei, a.posblock, a.offen, a.status);
}

// Steps at lines 1940 to 1960: stamp the captured target entry.
void zielStempeln(Aufruf& a) {
  Frame::line(1940);
  B_String datei = q6::auftDateiname(a.zielart);
  P_auftdateiopen(datei, a.posblock, a.offen, a.status, a.zielart);
  if (a.status != 0) {
    q6::auftMeldung(B_String(u"AUFVWBTR4"), B_String(u"AUFTVE") + a.zielart + B_String(u".DTA"), B_Str(a.status), 2);
    return;
  }

  Frame::line(1950);
  q6::mitArt(a.zielart, [&](auto& tabelle, short laenge) {
    using R = std::remove_reference_t<decltype(tabelle.gA(1, 1))>;
    if constexpr (!std::is_same_v<R, auftverw01>) {
      q6::gesperrtLesen(a.zielnr, tabelle, laenge, a.posblock, a.offen, a.status, 1950, 1950);
      if (gelesen(a.status)) {
        R& satz = tabelle.gA(1, 1);
        satz.belegstatus = a.statuscode;
        satz.vorgaengerbelegnr = a.quellnr;
        Frame::line(1960);
        q6::eintragSchreiben(3, a.zielnr, tabelle, laenge, a.posblock, a.offen, a.status);
      }
    }
  });
  P_auftdateiclose(datei, a.posblock, a.offen, a.status);
}

}  // namespace

extern "C" void P_auftdateiuebernehmen(B_String& zielnr, B_String& quellnr, B_String& zielart, B_String& quellart,
                                       short& markieren, B_String& statuscode) {
  Frame frame(q6::code::P_auftdateiuebernehmen, 1900);
  // The source number becomes a key as well: one longer than the key would
  // mark another document's entry.
  if (q6::belegnrUngueltig(zielnr) || quellnr.len() > 8) return;
  statuscode = (statuscode + B_String(u"   ")).leftB(3);
  P_auftdateivorbelegen(zielart);

  Aufruf a{zielnr, quellnr, zielart, quellart, markieren == 1, statuscode, B_String(), 0, 0};
  quelleMarkieren(a);

  // The target is captured whatever became of the source.
  Frame::line(1930);
  P_auftdateierfassen(zielnr, zielart);

  zielStempeln(a);
}
