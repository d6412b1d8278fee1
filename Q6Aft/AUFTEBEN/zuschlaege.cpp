// The company's surcharge rates into a new calculation record of the open
// document: 24 fixed surcharges in four groups and up to 99 free ones, read
// key by key from the surcharge master file in area path 3.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/records/calculation.h>

#include <cmath>
#include <cstring>

#include "common/beleg.h"

namespace {

const B_String kSource(u"Q6Aft\\AUFTEBEN");

// The groups in the order they are read, with their first entry in the
// fixed table (group K fills the free table).
struct Gruppe {
  char16_t buchstabe;
  int anzahl;
  int erster;
};
constexpr Gruppe kGruppen[] = {{u'M', 8, 0}, {u'H', 5, 8}, {u'S', 6, 13}, {u'E', 5, 19}};

// Number of free surcharges: characters 36 and 37 of system-data text 2.
int anzahlFrei() {
  B_Array<B_String, B_ArrayChecked> sd;
  sd.redim(1, 0, 5);
  short status = 0;
  P_sd0_lesen(sd, status);
  double n = std::round(sd.gA(1, 2).midB(36, 2).val());  // halves away from zero
  return n < 0 ? 0 : n > 99 ? 99 : static_cast<int>(n);
}

// "H1 ": the letter and the number without leading zeros, blank-padded;
// group K takes two digits ("K07").
B_String schluessel(char16_t buchstabe, int nummer) {
  B_String nr = B_Str(nummer).trim();
  if (buchstabe == u'K' && nummer < 10) nr = B_String(u"0") + nr;
  B_String k = B_String(std::u16string(1, buchstabe)) + nr;
  return k + B_String(u' ', 3 - k.len());
}

// The master file on a position block of its own.
class Stammdatei {
 public:
  Stammdatei() : block_(u' ', 128) {
    B_String name = Q_Global::GetActive()->GetBereichS().gA(1, 3) + B_String(u"ZufKKalk.Dat ");
    short laenge = 0;
    P_btrvfar(0, status_, block_, 0, 0, laenge, name, 0, true);
  }
  ~Stammdatei() {
    if (status_ != 0) return;
    short status = 0, laenge = 0;
    B_String leer;
    P_btrvfar(1, status, block_, 0, 0, laenge, leer, 0, true);  // not examined
  }
  Stammdatei(const Stammdatei&) = delete;
  Stammdatei& operator=(const Stammdatei&) = delete;
  bool offen() const { return status_ == 0; }

  // The record of a key into `satz`; true when found.
  bool lesen(const B_String& key, zuschlagstamm& satz) {
    satz = zuschlagstamm{};
    B_BufferAddress adresse(satz);
    B_String k = key;
    short status = 0, laenge = sizeof(zuschlagstamm);
    P_btrvfar(5, status, block_, adresse.lo(), adresse.hi(), laenge, k, 0, true);
    return status == 0 || status == 22;
  }

 private:
  B_String block_;
  short status_ = 0;
};

// Texts and rates travel as their bytes, unchanged.
template <class A, class B>
void kopieren(A& ziel, const B& quelle) {
  static_assert(sizeof(A) == sizeof(B));
  std::memcpy(&ziel, &quelle, sizeof(A));
}

}  // namespace

extern "C" {

void P_auftezuschlaegeschreiben(short& /*frei*/) {
  q6::Frame frame(q6::code::P_auftezuschlaegeschreiben, 4990);
  zuschlagtexte texte{};
  {
    B_BufferAddress adresse(texte);
    P_fuellentext(adresse.lo(), adresse.hi(), B_String(u"AUFTEBEN2"), sizeof(zuschlagtexte));
  }
  const int frei = anzahlFrei();

  kalkulation kalk{};
  {
    Stammdatei stamm;
    if (!stamm.offen()) return;  // no master file: nothing to carry over
    zuschlagstamm satz;
    for (const Gruppe& g : kGruppen) {
      for (int j = 1; j <= g.anzahl; ++j) {
        zuschlagfest& e = kalk.festzuschlag[g.erster + j - 1];
        const bool da = stamm.lesen(schluessel(g.buchstabe, j), satz);
        if (g.buchstabe == u'M') {
          // The material surcharges take the module's own captions; a
          // missing one keeps its zero text.
          if (da) {
            kopieren(e.zuschlagtext, texte.text[j - 1]);
            kopieren(e.zuschlagwert1, satz.zuschlagwert1);
          } else {
            e.zuschlagwert1 = 0.0f;
          }
        } else if (da) {
          kopieren(e.zuschlagtext, satz.zuschlagtext);
          kopieren(e.zuschlagwert1, satz.zuschlagwert1);
        } else {
          e.zuschlagtext = u"";
          e.zuschlagwert1 = 0.0f;
        }
      }
    }
    for (int j = 1; j <= frei; ++j) {
      zuschlagfrei& e = kalk.freizuschlag[j - 1];
      if (stamm.lesen(schluessel(u'K', j), satz)) {
        kopieren(e.zuschlagtext, satz.zuschlagtext);
        kopieren(e.zuschlagwert1, satz.zuschlagwert1);
        kopieren(e.zuschlagwert2, satz.zuschlagwert2);
      } else {
        e.zuschlagtext = u"";
        e.zuschlagwert1 = 0.0f;
        e.zuschlagwert2 = 0.0f;
      }
    }
  }

  kalk.satzart = u"KALKULATION ";
  short status = q6::belegAufruf(2, kalk, u"KALKULATION ");
  if (status != 0) B_Error(100 + status, kSource, 1269);
}

}  // extern "C"
