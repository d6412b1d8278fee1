// The user's master-data defaults of each material system: copied into the
// open document and back. The records travel whole; only the tag and entry 5
// of the two lists of the plastic and aluminium records are touched.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/frame/host_settings.h>

#include "common/beleg.h"

namespace {

const B_String kSource(u"Q6Aft\\AUFTEBEN");

// Entry 5 is the host's own choice on each side and never carried over.
void eintrag5Leeren(grunddatenkunst& satz) {
  satz.eintragkz[4] = u"";
  satz.eintragname[4] = u"";
}
template <class T>
void eintrag5Leeren(T&) {}

// One row of the kinds: the record type, its tag in the document and the
// user-settings call of the host.
template <class T>
struct Art {
  using Satz = T;
  const char16_t* tag;
  void (*benutzer)(B_Array<T, B_ArrayChecked>&, short, short&);
};

// Calls f with the row a kind selects; false when it selects none. One
// character selects H, L and O by its code; K and A are compared as texts.
template <class F>
bool mitArt(const B_String& art, F&& f) {
  if (art.len() == 1 && (art.asc() == u'H' || art.asc() == u'L' || art.asc() == u'O')) {
    switch (art.asc()) {
      case u'H':
        f(Art<grunddatenholz>{u"GRUNDHOLZ   ", P_leseint0_benutzergrunddatenholz});
        break;
      case u'L':
        f(Art<grunddatenallgemein>{u"GRUNDALLG   ", P_leseint0_benutzergrunddatenallg});
        break;
      default:
        f(Art<grunddatenholzalu>{u"GRUNDHOAL   ", P_leseint0_benutzergrunddatenholzalu});
        break;
    }
  } else if (art == B_String(u"K")) {
    f(Art<grunddatenkunst>{u"GRUNDKUNS   ", P_leseint0_benutzergrunddatenkunst});
  } else if (art == B_String(u"A")) {
    f(Art<grunddatenkunst>{u"GRUNDALU    ", P_leseint0_benutzergrunddatenalu});
  } else {
    return false;
  }
  return true;
}

inline bool gelesen(short status) { return status == 0 || status == 22; }

}  // namespace

extern "C" {

void P_auftebenutzerdatenlesen(B_String& art, short& zaehler) {
  q6::Frame frame(q6::code::P_auftebenutzerdatenlesen, 1990);
  // A kind that selects nothing keeps the starting status and still counts.
  short status = 0;
  mitArt(art, [&](auto zeile) {
    using T = typename decltype(zeile)::Satz;
    B_Array<T, B_ArrayChecked> satz;
    satz.redim(1, 1, 1);
    zeile.benutzer(satz, 0, status);
    if (!gelesen(status)) return;
    T& s = satz.gA(1, 1);
    s.satzart = zeile.tag;
    eintrag5Leeren(s);
    q6::Frame::line(2000);
    status = q6::belegAufruf(2, satz, zeile.tag, static_cast<short>(sizeof(T)));
  });
  if (gelesen(status))
    ++zaehler;
  else if (status != 4)
    B_Error(100 + status, kSource, 682);
}

void P_auftebenutzerdatenschreiben(B_String& art) {
  q6::Frame frame(q6::code::P_auftebenutzerdatenschreiben, 990);
  mitArt(art, [&](auto zeile) {
    using T = typename decltype(zeile)::Satz;
    B_Array<T, B_ArrayChecked> satz;
    satz.redim(1, 1, 1);
    short status = q6::belegAufruf(5, satz, zeile.tag, static_cast<short>(sizeof(T)));
    if (!gelesen(status)) return;
    eintrag5Leeren(satz.gA(1, 1));
    q6::Frame::line(1000);
    zeile.benutzer(satz, 1, status);  // a failed write is not reported
  });
}

}  // extern "C"
