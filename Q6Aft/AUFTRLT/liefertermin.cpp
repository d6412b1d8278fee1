// A delivery date into the order's document and into its entry in the order
// management.
#include "auftrlt.h"

#include "common/beleg.h"

#include <Q6Aft/frame/host.h>
#include <Q6Aft/frame/tables.h>

namespace {

using q6::Frame;
namespace code = q6::code;

// Status 22, Btrieve's data buffer length code, counts as success for reads and writes alike.
bool gelungen(short status) { return status == 0 || status == 22; }

}  // namespace

short F_auftrlt_InitLieferTerminSatz(B_Array<termine, B_ArrayChecked>& satz) {
  Frame frame(code::F_auftrlt_InitLieferTerminSatz, 1000);
  termine& t = satz.gA(1, 0);
  B_SetChars(&t, 0, sizeof(termine) / 2, B_String());
  t.satzart = u"TERMINE     ";
  return -1;
}

// Reads, changes and rewrites the TERMINE record of the document already open; a status of -1
// makes the booking run keep the delivery date.
void P_auftrlt_liefertermininauftrag(B_Array<auftrlt, B_ArrayChecked>& satz, short& status) {
  Frame frame(code::P_auftrlt_liefertermininauftrag, 600);
  status = 0;
  const char16_t* tag = u"TERMINE     ";
  q6::tab::Tabelle<termine> t;
  t.redim(1, 0, 0);
  short st = q6::belegAufruf(5, t.addrLo(0), t.addrHi(0), tag, sizeof(termine));
  // Update by default; status 4, no such record, switches to insert because there is nothing to
  // replace.
  short schreiben = 3;
  if (st == 4) {
    F_auftrlt_InitLieferTerminSatz(t);
    schreiben = 2;
    st = 0;
  }
  if (!gelungen(st)) {
    status = -1;
    return;
  }
  // With week and date both blank, an ltkennung of 1 fills only the week, 5 or 6 fill both, 4
  // neither.
  q6::rlt::uebertragen(t.gA(1, 0).ltwoche1, t.gA(1, 0).ltdatum1, satz.gA(1, 0));
  Frame::line(610);
  st = q6::belegAufruf(schreiben, t.addrLo(0), t.addrHi(0), tag, sizeof(termine));
  if (!gelungen(st)) status = -1;
}

// The booking run gets here only after the document was written; -1 keeps the record, so a later
// run tries both places again.
void P_auftrlt_liefertermininauftragsverwaltung(B_Array<auftrlt, B_ArrayChecked>& satz, short& status) {
  Frame frame(code::P_auftrlt_liefertermininauftragsverwaltung, 700);
  status = 0;
  B_String block(u' ', 128);
  B_String name = Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String(u"AUFTVE02.DTA ");
  short st = 0, laenge = 0;
  P_btrvfar(0, st, block, 0, 0, laenge, name, 0, true);
  if (st != 0) {
    status = -1;
    return;
  }
  q6::tab::Tabelle<auftverw02> eintrag;
  eintrag.redim(1, 1, 1);
  B_String key = satz.gA(1, 0).auftragsnr.str() + B_String(u' ', 4);
  laenge = sizeof(auftverw02);
  P_btrvfar(5, st, block, eintrag.addrLo(1), eintrag.addrHi(1), laenge, key, 0, true);
  if (!gelungen(st)) {
    status = -1;
  } else {
    auftverw02& e = eintrag.gA(1, 1);
    q6::rlt::uebertragen(e.terminwoche1, e.termindatum1, satz.gA(1, 0));
    Frame::line(710);
    // The read may have left another length here, and the update needs the full record size.
    laenge = sizeof(auftverw02);
    P_btrvfar(3, st, block, eintrag.addrLo(1), eintrag.addrHi(1), laenge, key, 0, true);
    if (!gelungen(st)) status = -1;
  }
  laenge = 0;
  // Reached after a failed read too, so the opened file is closed; its status does not reach the
  // caller.
  P_btrvfar(1, st, block, 0, 0, laenge, key, 0, true);
}
