// The booking run: the delivery dates the capacity planning left in the
// delivery-date file go into their orders, as "KAPA.INI" says.
#include "auftrlt.h"

#include "common/beleg.h"

#include <Q6Aft/frame/host.h>
#include <Q6Aft/frame/tables.h>
#include <Q6Aft/records/clerk.h>

#include <cstdint>

namespace {

using q6::Frame;
namespace code = q6::code;

// Key buffers and NULs in an order number count as blanks.
void nulErsetzen(FixedText<8>& nr) {
  for (int i = 0; i < nr.size(); ++i)
    if (nr.at(i) == u'\0') nr.set(i, u' ');
}

}  // namespace

short F_auftrlt_kapaini(short&) {
  Frame frame(code::F_auftrlt_kapaini, 400);
  B_String satz;
  short status = 0;
  P_allgint0_satzausallgstatlesen0(satz, 23, 0, status);
  if (status > 0) return 0;
  B_String pfad = satz.trim() + B_String(u"KAPA.INI");
  unsigned int wert = GetPrivateProfileIntW(u"Norvik6Liefertermin", u"UebergebeLT", status, pfad.data());
  return static_cast<short>(static_cast<uint16_t>(wert));
}

short F_auftrlt_istnichtoriginalgedruckt(B_Array<auftrlt, B_ArrayChecked>&) {
  Frame frame(code::F_auftrlt_istnichtoriginalgedruckt, 300);
  bearbeiter satz{};
  short status = q6::belegAufruf(5, satz, u"BEARBEITER  ");
  return (status == 0 || status == 22) && satz.originaldruck.str().trim().len() == 0 ? -1 : 0;
}

void P_auftrlt_lieferterminauskapabuchen(short& frei) {
  Frame frame(code::P_auftrlt_lieferterminauskapabuchen, 500);
  q6::tab::Tabelle<auftrltversion> kopf;
  kopf.redim(1, 0, 0);
  q6::tab::Tabelle<auftrlt> satz;
  satz.redim(1, 0, 0);
  q6::tab::Tabelle<B_String> meldungen;
  meldungen.redim(1, 0, 1);
  short dateinr = 0, zwischennr = 0, oeffnungen = 0;
  const B_String endung(u".AUF");
  B_String pfad = q6::rlt::lieferterminDatei();

  if (F_auftrlt_istdateivorhanden(pfad) == 0) return;
  short modus = F_auftrlt_kapaini(frei);
  Frame::line(510);
  if (modus <= 0) return;
  short n = F_auftrlt_open(dateinr, pfad);
  if (n <= 0) {
    F_auftrlt_close(dateinr, zwischennr);
    return;
  }
  B_getk(dateinr, -1, sizeof(auftrltversion), &kopf.gA(1, 0));
  Frame::line(520);

  // A record that is not booked goes to the intermediate file, which is
  // opened (and given the header) at the first such record.
  auto behalten = [&] {
    if (oeffnungen == 0) {
      zwischennr = 0;
      F_auftrlt_zwischendateiopen(zwischennr);
      if (zwischennr != 0) {
        P_auftrlt_versioninzwischendatei(kopf, zwischennr);
        ++oeffnungen;
      }
    }
    if (zwischennr != 0) P_auftrlt_auftraginzwischendatei(satz, zwischennr);
  };

  for (int i = 1; i <= n; ++i) {
    B_getk(dateinr, -1, sizeof(auftrlt), &satz.gA(1, 0));
    short status = 0, sperre = 0;
    nulErsetzen(satz.gA(1, 0).auftragsnr);
    B_String name = satz.gA(1, 0).auftragsnr.str().trim() + endung;
    short null = 0, eins = 1;
    P_aufteoeffnenmitlock(name, sperre, null, meldungen, eins);
    if (sperre == 0 || sperre == 22) {
      Frame::line(530);
      if ((modus == 1 && F_auftrlt_istnichtoriginalgedruckt(satz) != 0) || modus == 2) {
        P_auftrlt_liefertermininauftrag(satz, status);
        if (status == 0) P_auftrlt_liefertermininauftragsverwaltung(satz, status);
      }
    } else {
      status = -1;
    }
    Frame::line(540);
    if (status == -1) behalten();
  }
  // Records past what the 16-bit count reaches wait for the next run.
  for (long rest = (B_lof(dateinr) - 4) / 40 - n; rest > 0; --rest) {
    B_getk(dateinr, -1, sizeof(auftrlt), &satz.gA(1, 0));
    behalten();
  }

  Frame::line(550);
  q6::rlt::ersetzen(dateinr, zwischennr);
}
