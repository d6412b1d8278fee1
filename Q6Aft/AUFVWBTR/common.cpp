/*
 * Checks document numbers and file name parts, builds the keys and names by which order-management
 * files are reached, and fills and shows their three-line alert.
 */
#include "common.h"

#include <Q6Aft/records/order_management.h>

namespace q6 {

bool belegnrUngueltig(const B_String& belegnr) {
  // The untrimmed length counts, so eight digits followed by a blank are refused.
  return belegnr.trim().len() == 0 || belegnr.inStrB(B_String(u'\0', 1)) > 0 || belegnr.len() > 8;
}

// Needs at most 8 characters, or the padding count turns negative; "4711" gets four blanks.
B_String belegSchluessel(const B_String& belegnr) { return belegnr + B_String(u' ', 8 - belegnr.len()); }

B_String auftDateiname(const B_String& art) {
  return Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String(u"AUFTVE") + art + B_String(u".DTA ");
}

bool namensteilUnsicher(const B_String& teil) {
  for (char16_t c : teil.str())
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?') return true;
  return teil.inStrB(B_String(u"..")) > 0;
}

void auftMeldung(const B_String& textblock, const B_String& zeile1, const B_String& zahl, short art) {
  B_Array<auftmeldungtexte, B_ArrayChecked> texte;
  texte.redim(1, 1, 1);
  P_fuellentext(texte.addrLo(1), texte.addrHi(1), textblock, sizeof(auftmeldungtexte));
  B_Array<B_String, B_ArrayChecked> zeilen;
  // Rows 1 to 3 carry the alert's lines; row 0 is left unset.
  zeilen.redim(1, 0, 3);
  zeilen.gA(1, 1) = zeile1;
  zeilen.gA(1, 2) = texte.gA(1, 1).text2.str().rTrim();
  zeilen.gA(1, 3) = texte.gA(1, 1).text3.str().rTrim() + zahl;
  B_String antwort;
  P_alertbox(antwort, 0, 0, art, zeilen, B_String(), B_String(), 0);
  zeilen.erase();
  texte.erase();
}

}  // namespace q6
