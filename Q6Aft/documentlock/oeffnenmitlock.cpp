// Opening a named document on position block 5 with a lock, for the
// operations that write into documents the host has not opened (the booking
// run, the capacity transfer).
#include "common/dateiname.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

#include <chrono>
#include <thread>

namespace {

using q6::Frame;

constexpr short kExklusiv = -4;  // open mode: no other opener besides this block
constexpr auto kPause = std::chrono::milliseconds(100);

bool belegt(short status) { return status == 84 || status == 85; }

B_String meldung(const B_String& name, short status) {
  B_String nr = B_Str(status).trim();
  if (status == 11) return B_String(u"Der Belegname ist kein gültiger Dateiname (Status 11).");
  if (belegt(status))
    return B_String(u"Der Beleg ") + name + B_String(u" wird an einem anderen Arbeitsplatz bearbeitet (Status ") + nr +
           B_String(u").");
  if (status == 12) return B_String(u"Der Beleg ") + name + B_String(u" ist nicht vorhanden (Status 12).");
  return B_String(u"Der Beleg ") + name + B_String(u" lässt sich nicht öffnen (Status ") + nr + B_String(u").");
}

// NULs become blanks and every run of blanks one blank.
void normalisieren(B_String& text) {
  std::u16string& s = text.str();
  for (char16_t& c : s)
    if (c == u'\0') c = u' ';
  size_t at;
  while ((at = s.find(u"  ")) != std::u16string::npos) s.erase(at, 1);
}

void schliessen(B_String& block) {
  short status = 0, laenge = 0;
  B_String key;
  P_btrvfar(1, status, block, 0, 0, laenge, key, 0, true);  // a block that names no file gives 3
  block = B_String(u' ', 128);
}

}  // namespace

void P_aufteoeffnenmitlock(B_String& dateiname, short& status, short& modus,
                           B_Array<B_String, B_ArrayChecked>& meldungen, short& ergebnis) {
  Frame frame(q6::code::P_aufteoeffnenmitlock, 100);
  meldungen.gA(1, 1) = B_String();
  ergebnis = 1;
  const int versuche = modus == 1 ? 20 : 5;
  Frame::line(200);
  if (q6::dateinameUnsicher(dateiname)) {
    status = 11;  // never reaches the file system; the host's document stays open
  } else {
    B_String& block = Q_Global::GetActive()->GetPosBlockS().gA(1, 5);
    schliessen(block);
    B_String pfad = Q_Global::GetActive()->GetBereichS().gA(1, 1) + B_String(u"AUF\\") + dateiname + B_String(u" ");
    Frame::line(250);
    for (int versuch = 1;; ++versuch) {
      short laenge = 0;
      P_btrvfar(0, status, block, 0, 0, laenge, pfad, kExklusiv, true);
      if (!belegt(status) || versuch == versuche) break;
      std::this_thread::sleep_for(kPause);  // another workstation may be about to let go
    }
    if (status != 0) block = B_String(u' ', 128);
  }
  Frame::line(300);
  if (status == 22) status = 0;
  if (status != 0) {
    meldungen.gA(1, 1) = meldung(dateiname, status);
    ergebnis = 0;
  }
  normalisieren(meldungen.gA(1, 1));
}
