// Open quantities of an older document that the host holds on position
// block 20.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/records/bi.h>

namespace {

// The quantity compared with the reference quantity, by kind and variant.
int vergleichsposition(const B_String& art, short variante) {
  if (art == B_String(u"LIE")) return 545;
  if (art == B_String(u"REC")) return variante == 0 ? 549 : 425;
  return 541;  // "AUF", "FER" and every other kind
}

float menge(const belegposition& satz, int position) { return B_cvs(satz.inhalt.str().midB(position, 4)); }

}  // namespace

extern "C" {

void P_auftestatusaltedatei(short& ergebnis, B_String& /*frei*/, B_String& belegart, short& variante) {
  q6::Frame frame(q6::code::P_auftestatusaltedatei, 3000);
  const int vergleich = vergleichsposition(belegart, variante);
  ergebnis = 0;
  bool positiv = false, gleich = false;

  q6::Frame::line(3010);
  B_Array<belegposition, B_ArrayChecked> puffer;
  puffer.redim(1, 1, 1);
  B_String key = B_String(u"PD") + B_String(u'\0', 10);
  B_String& block = Q_Global::GetActive()->GetPosBlockS().gA(1, 20);
  short status = 0;
  for (short operation = 9;; operation = 6) {
    short laenge = static_cast<short>(sizeof(belegposition));
    P_btrvfar(operation, status, block, puffer.addrLo(1), puffer.addrHi(1), laenge, key, 0, true);
    if ((status != 0 && status != 22) || key.leftB(2) != B_String(u"PD")) break;
    q6::Frame::line(3020);
    const belegposition& satz = puffer.gA(1, 1);
    if (menge(satz, 369) > 0) {
      positiv = true;
      if (menge(satz, vergleich) == menge(satz, 369)) gleich = true;
    }
    if (gleich) break;
  }
  ergebnis = gleich ? 0 : positiv ? 1 : 0;
}

}  // extern "C"
