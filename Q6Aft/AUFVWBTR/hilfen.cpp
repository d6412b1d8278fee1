// The lock query and the amount format shared by the order-management
// operations.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/frame/host_settings.h>

#include <cmath>

extern "C" {

// Only ever sets the flag to 0, so the caller must give it another value before the call.
void P_weiterabfrage(short& weiter, B_String& belegnr) {
  q6::Frame frame(q6::code::P_weiterabfrage, 5000);
  B_Array<B_String, B_ArrayChecked> zeilen;
  zeilen.redim(1, 0, 2);
  zeilen.gA(1, 1) = B_String(u"Die Belegnummer : ") + belegnr + B_String(u"ist in der Auftragsverwaltung");
  zeilen.gA(1, 2) = B_String(u"zur Zeit gesperrt !!!       Weiter ?");
  B_String antwort(u"A");
  P_alertbox(antwort, 0, 0, 2, zeilen, B_String(), B_String(), 2);
  // Anything but "no" means try again: the flag stays as the caller set it.
  if (antwort == B_String(u"2")) weiter = 0;
}

void P_aufvwbtr_allgstat(B_String& format, short& nachkomma) {
  q6::Frame frame(q6::code::P_aufvwbtr_allgstat, 1850);
  B_String gelesen;
  short status = 0;
  P_allgint0_satzausallgstatlesen0(gelesen, 18, 0, status);
  if (status > 0) {
    // Two decimals are the fallback when the settings record can't be read.
    nachkomma = 2;
  } else {
    FixedText<30> satz;
    satz = gelesen;
    // The number of decimals is the single character at position 25; a blank there counts as 0.
    nachkomma = static_cast<short>(std::round(satz.str().midB(25, 1).val()));
  }
  // Builds a sample number with the wanted decimals: 2 gives 0.01, 0 gives 1.
  float einheit = 1.0f / std::pow(10.0f, static_cast<float>(nachkomma));
  format = B_Str(einheit).lTrim();
  // A whole number has no decimal point of its own, so one is added: "1" becomes "1.".
  if (nachkomma <= 0) format = format.rTrim() + B_String(u".");
}

// Formats two amounts and a percentage with one shared description, using the format and decimals
// that P_aufvwbtr_allgstat supplies.
void P_aufvwbtr_stringformat(double& wert1, B_String& text1, double& wert2, B_String& text2, double& wert3,
                             B_String& text3, B_String& format, short& nachkomma) {
  q6::Frame frame(q6::code::P_aufvwbtr_stringformat, 1700);
  formatfuerzahl f{};
  f.formattext = format;
  f.wert1 = -1;
  f.nachkommastellen = nachkomma;
  f.wert2 = 0;
  f.breite = 15;
  f.fuellzeichen = -32;
  f.wert3 = 0;
  f.dezimalzeichen = 46;  // "."
  f.nullzeichen = 48;     // "0"
  f.ausrichtung = u"R";
  f.wert4 = 1144;

  B_String arbeit;
  const B_String leer;
  P_formzahl(arbeit, wert1, f, leer, leer, text1, 0.0, 0);
  q6::Frame::line(1720);
  P_formzahl(arbeit, wert2, f, leer, leer, text2, 0.0, 0);
  q6::Frame::line(1730);
  // The same structure is reused, so the narrower width for the percentage may be set only after
  // both amounts are formatted at 15.
  f.breite = 7;
  P_formzahl(arbeit, wert3, f, leer, leer, text3, 0.0, 0);
}

}  // extern "C"
