// Further host services as the module sees them: the user's settings, VAT
// rates and number formatting. Scalar inputs by value, outputs by reference.
#pragma once

#include <Pevra/Pevra.h>
#include <Q6Aft/records/user_settings.h>

#include <cstddef>

// The host formatter's descriptor (character fields are 16-bit code units,
// numbers 16-bit). The reference host reads: decimals, width, fill, the
// decimal character, the zero digit and the alignment (docs/host.md).
struct formatfuerzahl {
  FixedText<10> formattext;   // the smallest unit as text, e.g. ".01"
  LE<short> wert1;            // -1
  LE<short> nachkommastellen; // decimal places
  LE<short> wert2;            // 0
  LE<short> breite;           // width of the result
  LE<short> fuellzeichen;     // fill character code; -32 = blank
  LE<short> wert3;            // 0
  LE<short> dezimalzeichen;   // 46 = "."
  LE<short> nullzeichen;      // 48 = "0", the digit before the point of |x| < 1
  FixedText<1> ausrichtung;   // "R" right, "L" left
  LE<short> wert4;            // 1144
};
static_assert(sizeof(formatfuerzahl) == 40);
static_assert(offsetof(formatfuerzahl, breite) == 26);
static_assert(offsetof(formatfuerzahl, dezimalzeichen) == 32);
static_assert(offsetof(formatfuerzahl, ausrichtung) == 36);

// Number to text: `result` receives `value` formatted as `format` says.
void P_formzahl(B_String& work, double value, const formatfuerzahl& format, const B_String& text1,
                const B_String& text2, B_String& result, double extra, short flag);

// VAT rate of a code: the rate as a numeric text and the VAT text.
void P_mwststeuersatz(const B_String& code, B_String& rate, B_String& text);

// The user's settings records, element 1 of a one-element table. Mode 0 reads,
// 1 writes. Status 0 = done, 4 = the user has no such record, 22 = the stored
// record was longer than the buffer (what fits was read).
void P_leseint0_benutzerabschlagdaten(B_Array<benutzerabschlag, B_ArrayChecked>& table, short mode, short& status);
void P_leseint0_benutzergrunddatenallg(B_Array<grunddatenallgemein, B_ArrayChecked>& table, short mode,
                                       short& status);
void P_leseint0_benutzergrunddatenholz(B_Array<grunddatenholz, B_ArrayChecked>& table, short mode, short& status);
void P_leseint0_benutzergrunddatenholzalu(B_Array<grunddatenholzalu, B_ArrayChecked>& table, short mode,
                                          short& status);
void P_leseint0_benutzergrunddatenkunst(B_Array<grunddatenkunst, B_ArrayChecked>& table, short mode, short& status);
void P_leseint0_benutzergrunddatenalu(B_Array<grunddatenkunst, B_ArrayChecked>& table, short mode, short& status);
void P_leseint0_benutzerfstdgrunddaten(B_Array<benutzerdatei, B_ArrayChecked>& table, short mode, short& status);
void P_leseint0_benutzerkalkwerte(B_Array<kalkwerte, B_ArrayChecked>& table, short mode, short& status);
void P_leseint0_benutzerplanzeitenwerte(B_Array<kalkwerte, B_ArrayChecked>& table, short mode, short& status);
void P_leseint0_benutzerpreisermittlungswerte(B_Array<preisermittlungwerte, B_ArrayChecked>& table, short mode,
                                              short& status);
void P_leseint0_benutzerletztewerte(B_Array<letztewerte, B_ArrayChecked>& table, const B_String& key, short mode,
                                    short& status);
void P_leseint0_benutzeruebersichtswerte(B_Array<uebersichtswerte, B_ArrayChecked>& table, const B_String& key,
                                         short selector, short mode, short& status);
