// The delivery-date file and its intermediate file: open with the lock,
// test, write, close and replace.
#include "auftrlt.h"

#include <Q6Aft/frame/host.h>

#include <algorithm>

namespace {

using q6::Frame;
namespace code = q6::code;

const B_String kGesperrt(u"BINARY |ACCESS |READ |WRITE |LOCK |READ |WRITE");
const B_String kOffen(u"BINARY |ACCESS |READ |WRITE");

B_String ordner() { return Q_Global::GetActive()->GetBereichS().gA(1, 1) + B_String(u"AUF\\"); }
bool vorhanden(const B_String& name) { return B_dpath(name, true).len() > 0; }

}  // namespace

namespace q6::rlt {

B_String lieferterminDatei() { return ordner() + B_String(u"AUFTRLT.DAT"); }
B_String zwischenDatei() { return ordner() + B_String(u"AUFTRLT.ZWI"); }

void ersetzen(short& dateinr, short& zwischennr) {
  if (zwischennr != 0) {
    B_flush(zwischennr);
    B_close(zwischennr);
    zwischennr = 0;
    B_replace(zwischenDatei(), lieferterminDatei());
  } else {
    // One left by an interrupted run holds nothing this run kept.
    if (vorhanden(zwischenDatei())) B_kill(zwischenDatei());
    if (dateinr != 0) B_killopen(dateinr);
    else if (vorhanden(lieferterminDatei())) B_kill(lieferterminDatei());
  }
  if (dateinr != 0) B_close(dateinr);
  dateinr = 0;
}

}  // namespace q6::rlt

short F_auftrlt_open(short& dateinr, B_String& dateiname) {
  Frame frame(code::F_auftrlt_open, 800);
  for (int versuch = 1;; ++versuch) {
    QPopError pop;
    B_on_local_error_goto();
    try {
      Frame::line(800);
      if (dateiname.trim().len() == 0) dateiname = q6::rlt::lieferterminDatei();
      dateinr = B_freefile();
      Frame::line(810);
      B_open(kGesperrt, dateinr, dateiname, -1, true);
      // A count beyond 16 bits is cut; the run keeps what it does not reach.
      return static_cast<short>(std::min<long>((B_lof(dateinr) - 4) / 40, 32767));
    } catch (const B_RuntimeError& e) {
      QImCatchBlock handler(e);
      Frame::line(890);
      B_closeall();
      // Another run holds the file: try again at once, six times in all.
      if (B_err() == B_Errors::PermissionDenied && B_erl() == 810 && versuch < 6) continue;
      return 0;
    }
  }
}

short F_auftrlt_close(short& dateinr, short& zwischennr) {
  Frame frame(code::F_auftrlt_close, 120);
  if (dateinr != 0) B_close(dateinr);
  if (zwischennr != 0) B_close(zwischennr);
  return -1;
}

short F_auftrlt_istdateivorhanden(B_String& dateiname) {
  Frame frame(code::F_auftrlt_istdateivorhanden, 200);
  if (dateiname.trim().len() == 0) dateiname = q6::rlt::lieferterminDatei();
  return vorhanden(dateiname) ? -1 : 0;
}

short F_auftrlt_zwischendateiopen(short& dateinr) {
  Frame frame(code::F_auftrlt_zwischendateiopen, 1200);
  // Written afresh: what an interrupted run left must not stand behind the
  // records of this one.
  const B_String name = q6::rlt::zwischenDatei();
  if (vorhanden(name)) B_kill(name);
  dateinr = B_freefile();
  B_open(kOffen, dateinr, name, -1, true);
  return -1;
}

void P_auftrlt_versioninzwischendatei(B_Array<auftrltversion, B_ArrayChecked>& kopf, short& dateinr) {
  Frame frame(code::P_auftrlt_versioninzwischendatei, 1100);
  B_putk(dateinr, -1, sizeof(auftrltversion), &kopf.gA(1, 0));
}

void P_auftrlt_auftraginzwischendatei(B_Array<auftrlt, B_ArrayChecked>& satz, short& dateinr) {
  Frame frame(code::P_auftrlt_auftraginzwischendatei, 110);
  B_putk(dateinr, -1, sizeof(auftrlt), &satz.gA(1, 0));
}

void P_auftrlt_zwischendateiinoriginaldatei(short&) {
  Frame frame(code::P_auftrlt_zwischendateiinoriginaldatei, 900);
  // One rename puts the intermediate file in place: there is no moment in
  // which its records exist under its name only.
  if (vorhanden(q6::rlt::zwischenDatei())) {
    Frame::line(910);
    B_replace(q6::rlt::zwischenDatei(), q6::rlt::lieferterminDatei());
  } else if (vorhanden(q6::rlt::lieferterminDatei())) {
    B_kill(q6::rlt::lieferterminDatei());
  }
}
