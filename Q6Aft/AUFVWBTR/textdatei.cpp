// The order text file: created, opened and closed for the host, which reads
// and writes its records itself.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/records/order_text.h>

namespace {

B_String textdateiname() {
  return Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String(u"AUFVWTXT.DTA ");
}

}  // namespace

extern "C" {

void P_auftdateitextcreate(short& status) {
  q6::Frame frame(q6::code::P_auftdateitextcreate, 1300);
  B_String folge;
  P_deutschaltlesen(folge);

  q6::Frame::line(1310);
  B_Array<auftvtxtspezifikation, B_ArrayChecked> spez;
  spez.redim(1, 1, 1);
  B_String posblock(u' ', 128);
  auftvtxtspezifikation& s = spez.gA(1, 1);
  s.satzlaenge = 10;
  s.seitengroesse = 512;
  s.schluesselanzahl = 1;
  s.dateiflags = 1;  // variable-length records
  s.vorbelegteseiten = 0;
  s.schluesselposition = 1;
  s.schluessellaenge = 10;
  q6::Frame::line(1320);
  s.schluesselflags = 288;  // extended type, alternate collating sequence
  s.erweitertertyp.set(0, 0);  // text
  s.sortierfolge = folge;

  q6::Frame::line(1330);
  status = 0;
  short laenge = sizeof(auftvtxtspezifikation);
  B_String key = textdateiname();
  // Key number 0: a file of that name is replaced.
  P_btrvfar(14, status, posblock, spez.addrLo(1), spez.addrHi(1), laenge, key, 0, true);
}

void P_auftdateitextopen(B_Array<auftvtxt, B_ArrayChecked>& /*satz*/, short& status, B_String& posblock,
                         short& offen) {
  q6::Frame frame(q6::code::P_auftdateitextopen, 1400);
  offen = 0;

  q6::Frame::line(1410);
  posblock = B_String(u' ', 128);
  status = 0;
  short laenge = 0;
  B_String key = textdateiname();
  P_btrvfar(0, status, posblock, 0, 0, laenge, key, 0, true);

  q6::Frame::line(1420);
  if (status == 0) {
    offen = 1;
  } else if (status != 12) {
    // A missing file is the caller's to create; anything else is shown.
    P_statuszeile(B_String(u"Status:") + B_Str(status) + B_String(u" Auftragstext-Datei konnte nicht ge\u201Dffnet werden"),
                  B_String());
  }
}

void P_auftdateitextclose(B_Array<auftvtxt, B_ArrayChecked>& /*satz*/, short& status, B_String& posblock,
                          short& offen) {
  q6::Frame frame(q6::code::P_auftdateitextclose, 1200);
  status = 0;
  if (offen != 1) return;
  short laenge = 0;
  B_String key;
  // The flag stays: the caller resets it or opens again.
  P_btrvfar(1, status, posblock, 0, 0, laenge, key, 0, true);
}

}  // extern "C"
