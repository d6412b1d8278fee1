// The user's small settings records of the host's screens, copied field by
// field between the host's user settings and the host's text tables.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/frame/host_settings.h>

#include <initializer_list>

namespace {

using Tabelle = B_Array<B_String, B_ArrayChecked>;

inline bool gelesen(short status) { return status == 0 || status == 22; }

// Table element `element` and the field it corresponds to: entry `index`
// (from 0) of the record's list of switches or choices.
struct Feld {
  long element;
  int index;
};
FixedText<2>& feld(benutzerdatei& s, int i) { return s.druckerwahl[i]; }
FixedText<1>& feld(kalkwerte& s, int i) { return s.schalter[i]; }
FixedText<1>& feld(preisermittlungwerte& s, int i) { return s.schalter[i]; }

// Reads the record (mode 0) and copies each field into its element at full
// width; a failed read leaves the table as it was.
template <class T, class Host>
void lesen(Tabelle& tabelle, Host host, std::initializer_list<Feld> felder) {
  B_Array<T, B_ArrayChecked> satz;
  satz.redim(1, 1, 1);
  short status = 0;
  host(satz, 0, status);
  if (!gelesen(status)) return;
  for (const auto& f : felder) tabelle.gA(1, f.element) = feld(satz.gA(1, 1), f.index).str();
}

// Builds the record from zeros and the elements and writes it (mode 1); the
// status of the write is not examined.
template <class T, class Host>
void schreiben(Tabelle& tabelle, Host host, std::initializer_list<Feld> felder,
               std::initializer_list<int> leer = {}) {
  B_Array<T, B_ArrayChecked> satz;
  satz.redim(1, 1, 1);
  for (const auto& f : felder) feld(satz.gA(1, 1), f.index) = tabelle.gA(1, f.element);
  for (int i : leer) feld(satz.gA(1, 1), i) = u" ";
  short status = 0;
  host(satz, 1, status);
}

// Keys of the last values and the overview are four characters: a shorter
// key is extended with blanks and handed back so. A longer one cannot name a
// stored record and must not be cut into another key's record: it is
// refused, and the operation leaves everything as it was.
bool schluesselVierstellig(B_String& schluessel) {
  if (schluessel.len() > 4) return false;
  schluessel = schluessel + B_String(u' ', 4 - schluessel.len());
  return true;
}

// The overview numbers whose columns sit in rows 5 and 6.
bool sonderuebersicht(const B_String& schluessel) {
  const double v = schluessel.val();
  for (int n : {45, 56, 67, 76, 211, 312, 612})
    if (v == n) return true;
  return false;
}

const char16_t kMarke = u'\u00FE';  // "þ": a row value's marker, never stored

B_String ohneMarke(const B_String& wert) {
  return wert.leftB(1) == B_String(std::u16string(1, kMarke)) ? wert.midB(2) : wert;
}

}  // namespace

extern "C" {

void P_auftedruckerlesen(Tabelle& tabelle) {
  q6::Frame frame(q6::code::P_auftedruckerlesen, 7990);
  lesen<benutzerdatei>(tabelle, P_leseint0_benutzerfstdgrunddaten,
                       {{1, 2}, {2, 1}, {3, 3}, {4, 4}});  // bytes 32, 28, 36, 40
}

void P_auftekalkdatenlesen(Tabelle& tabelle) {
  q6::Frame frame(q6::code::P_auftekalkdatenlesen, 8990);
  lesen<kalkwerte>(tabelle, P_leseint0_benutzerkalkwerte, {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
}

void P_auftekalkdatenschreiben(Tabelle& tabelle) {
  q6::Frame frame(q6::code::P_auftekalkdatenschreiben, 9990);
  schreiben<kalkwerte>(tabelle, P_leseint0_benutzerkalkwerte, {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
}

// Planned times use the first and the last switch only.
void P_aufteplanzeitendatenlesen(Tabelle& tabelle) {
  q6::Frame frame(q6::code::P_aufteplanzeitendatenlesen, 11990);
  lesen<kalkwerte>(tabelle, P_leseint0_benutzerplanzeitenwerte, {{1, 0}, {4, 3}});
}

void P_aufteplanzeitendatenschreiben(Tabelle& tabelle) {
  q6::Frame frame(q6::code::P_aufteplanzeitendatenschreiben, 10990);
  schreiben<kalkwerte>(tabelle, P_leseint0_benutzerplanzeitenwerte, {{1, 0}, {4, 3}}, {1, 2});
}

void P_auftepreisermittlungdatenlesen(Tabelle& tabelle) {
  q6::Frame frame(q6::code::P_auftepreisermittlungdatenlesen, 7890);
  lesen<preisermittlungwerte>(tabelle, P_leseint0_benutzerpreisermittlungswerte,
                              {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}});
}

void P_auftepreisermittlungdatenschreiben(Tabelle& tabelle) {
  q6::Frame frame(q6::code::P_auftepreisermittlungdatenschreiben, 7790);
  schreiben<preisermittlungwerte>(tabelle, P_leseint0_benutzerpreisermittlungswerte,
                                  {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}});
}

void P_aufteletztedatenlesen(Tabelle& /*tabelle*/, B_String& schluessel, short& wert) {
  q6::Frame frame(q6::code::P_aufteletztedatenlesen, 7000);
  if (!schluesselVierstellig(schluessel)) return;
  B_Array<letztewerte, B_ArrayChecked> satz;
  satz.redim(1, 1, 1);
  short status = 0;
  P_leseint0_benutzerletztewerte(satz, schluessel, 0, status);
  if (gelesen(status)) wert = satz.gA(1, 1).wert.get();
}

void P_aufteletztewerteschreiben(Tabelle& /*tabelle*/, B_String& schluessel, short& wert) {
  q6::Frame frame(q6::code::P_aufteletztewerteschreiben, 6000);
  if (!schluesselVierstellig(schluessel)) return;
  B_Array<letztewerte, B_ArrayChecked> satz;
  satz.redim(1, 1, 1);
  satz.gA(1, 1).wert = wert;
  short status = 0;
  P_leseint0_benutzerletztewerte(satz, schluessel, 1, status);
}

void P_aufteuebersichtdatenlesen(Tabelle& tabelle, B_String& schluessel, short& auswahl) {
  q6::Frame frame(q6::code::P_aufteuebersichtdatenlesen, 4000);
  if (!schluesselVierstellig(schluessel)) return;
  B_Array<uebersichtswerte, B_ArrayChecked> satz;
  satz.redim(1, 1, 1);
  short status = 0;
  P_leseint0_benutzeruebersichtswerte(satz, schluessel, auswahl, 0, status);
  const uebersichtswerte& s = satz.gA(1, 1);
  const bool ok = gelesen(status);
  if (sonderuebersicht(schluessel)) {
    tabelle.gA(2, 5, 1) = ok ? s.spalte[1].str() : B_String(u"  ");
    tabelle.gA(2, 6, 1) = ok ? s.spalte[0].str() : B_String(u"  ");
  } else {
    tabelle.gA(2, 2, 1) = ok ? ohneMarke(s.spalte[0].str()) : B_String(u"  ");
    tabelle.gA(2, 3, 1) = ok ? ohneMarke(s.spalte[1].str()) : B_String(u"  ");
  }
}

void P_aufteuebersichtdatenschreiben(Tabelle& tabelle, B_String& schluessel, short& auswahl) {
  q6::Frame frame(q6::code::P_aufteuebersichtdatenschreiben, 5000);
  if (!schluesselVierstellig(schluessel)) return;
  B_Array<uebersichtswerte, B_ArrayChecked> satz;
  satz.redim(1, 1, 1);
  uebersichtswerte& s = satz.gA(1, 1);
  if (sonderuebersicht(schluessel)) {
    s.spalte[1] = tabelle.gA(2, 5, 1);
    s.spalte[0] = tabelle.gA(2, 6, 1);
  } else {
    s.spalte[0] = ohneMarke(tabelle.gA(2, 2, 1));
    s.spalte[1] = ohneMarke(tabelle.gA(2, 3, 1));
  }
  short status = 0;
  P_leseint0_benutzeruebersichtswerte(satz, schluessel, auswahl, 1, status);
}

}  // extern "C"
