// The host's entry for the discount, surcharge and down-payment calculation
// of a document. It computes nothing into its tables; for an order in mode 1
// it marks the order as changed for capacity planning and material
// management.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

namespace {

bool imAuftragssteuerprogramm() { return Q_Global::GetActive()->GetHpS() == B_String(u"AUFTSTEU"); }

// A stored "9" is the one capacity mark the order program does not simply
// overwrite with the changed mark.
void kapaMarkieren() {
  q6::Frame::line(1100);
  B_String status(u"1");
  if (imAuftragssteuerprogramm()) {
    P_aufteabs_kapaaenderungsstatuslesen(status);
    status = status == B_String(u"9") ? B_String(u" ") : B_String(u"1");
  }
  P_aufteabs_kapaaenderungsstatussetzen(status);
}

void mawiMarkieren() {
  q6::Frame::line(1500);
  short wert = 1;
  if (imAuftragssteuerprogramm()) {
    B_String gelesen;
    P_aufteabs_MawiAenderungsStatusLesen(gelesen);
    if (gelesen == B_String(u"9")) wert = 0;
  }
  P_aufteabs_MawiAenderungsStatusSetzen(wert);
}

}  // namespace

extern "C" {

void P_auftezuabschlagrechnen(B_String& /*kennung1*/, B_String& /*kennung2*/, B_String& belegart, short& modus,
                              short& /*anzahl*/, B_Array<posmwst0, B_ArrayChecked>& /*mwst*/,
                              B_Array<abschlagbildschirm, B_ArrayChecked>& /*abschlag*/,
                              B_Array<posmwst0, B_ArrayChecked>& /*mwst2*/,
                              B_Array<abschlagbildschirm, B_ArrayChecked>& /*abschlag2*/,
                              B_Array<waehrungimbeleg, B_ArrayChecked>& /*waehrung*/) {
  q6::Frame frame(q6::code::P_auftezuabschlagrechnen, 1000);
  QSaveGosubStack stapel;
  if (modus != 1 || belegart != B_String(u"AUF")) return;
  q6::gosub(kapaMarkieren);
  q6::gosub(mawiMarkieren);
}

}  // extern "C"
