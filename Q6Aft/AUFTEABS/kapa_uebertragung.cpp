// The capacity transfer: an order marked as changed goes to the capacity
// planning, its mark is reset, and the delivery dates the planning has left
// are booked into the orders.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/records/capacity.h>

#include "AUFTEABS/kennzeichen.h"
#include "common/dateiname.h"

namespace {

void oeffnen(const B_String& name, short& status) {
  B_String datei = name;
  short modus = 0, ergebnis = 1;
  B_Array<B_String, B_ArrayChecked> meldungen;
  meldungen.redim(1, 0, 1);
  P_aufteoeffnenmitlock(datei, status, modus, meldungen, ergebnis);
}

void buchen() {
  short frei = 0;
  P_auftrlt_lieferterminauskapabuchen(frei);
}

}  // namespace

extern "C" {

void P_aufteabs_kapauebertragung(B_String& auftragnr, B_String& belegart, B_String& aufrufart) {
  q6::Frame frame(q6::code::P_aufteabs_kapauebertragung, 200);
  QSaveGosubStack stapel;
  // The number names the document's file: one that would name another
  // folder's file, or none, never reaches the file system.
  if (belegart != B_String(u"AUF") || q6::dateinameUnsicher(auftragnr.trim())) return;
  // The document's name for the opens: a padded number names the same order.
  const B_String name = auftragnr.trim() + B_String(u".") + belegart;

  bearbeiter satz{};
  short status = q6::clerkCall(5, satz);
  bool selbstGeoeffnet = false;
  if (status == 3) {
    oeffnen(name, status);
    if (status != 0 && status != 4) return;
    selbstGeoeffnet = true;
    satz = bearbeiter{};
    status = q6::clerkCall(5, satz);
  }
  if (status != 0 && status != 22) return;
  if (satz.kapastatus.str() != B_String(u"1") && aufrufart != B_String(u"2")) return;

  B_String kapaNr = satz.kapaauftragsnr.str().trim();
  if (kapaNr.len() == 0) {
    kapaNr = auftragnr.trim();
    satz.kapaauftragsnr = auftragnr;
    q6::clerkCall(3, satz);
  }

  const B_String datei = Q_Global::GetActive()->GetBereichS().gA(1, 1) + belegart + B_String(u"\\") + name;
  q6::Frame::line(220);
  if (B_dpath(datei, true).len() == 0) return;

  B_Array<uebcallkapaaufruf, B_ArrayChecked> aufruf;
  aufruf.redim(1, 1, 1);
  uebcallkapaaufruf& a = aufruf.gA(1, 1);
  a.aufrufart = aufrufart;
  a.kapaauftragsnr = kapaNr;
  a.zahl = short{0};
  a.belegdatei = datei;
  callkapa(aufruf);  // what the planning answers comes back through the delivery-date file

  q6::Frame::line(250);
  B_String leer(u" ");
  P_aufteabs_kapaaenderungsstatussetzen(leer);
  buchen();
  if (!selbstGeoeffnet) oeffnen(name, status);
  buchen();
}

}  // extern "C"
