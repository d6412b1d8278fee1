// The discount record of the open document and the user's default texts.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>
#include <Q6Aft/frame/host_settings.h>
#include <Q6Aft/records/discount.h>

#include "common/beleg.h"

namespace {

// Creates or refreshes the discount record of the open document and saves the user's own texts for
// it. The main entry reads the user's defaults and the stored record, fills a new record if there
// is none, replaces the texts and writes the result back. Its steps share one Abschlag object and
// depend on their order: the text step marks all 20 lines "S ", and only then does the closing
// step set "K " and "L ".
const B_String kSource(u"Q6Aft\\AUFTEBEN");

template <int N>
void nullenZuBlanks(FixedText<N>& feld) {
  for (int i = 0; i < N; ++i)
    if (feld.at(i) == u'\0') feld.set(i, u' ');
}

// The call gets just an address in two halves and a byte count, so the layout of abschlagtexte
// decides which bytes become text1, text2 and so on.
void ausBlockLaden(abschlagtexte& texte) {
  B_BufferAddress adresse(texte);
  P_fuellentext(adresse.lo(), adresse.hi(), B_String(u"AUFTE0042"), sizeof(abschlagtexte));
}

// The state the local subroutines of P_aufteabschlagssatz share.
struct Abschlag {
  abschlagbildschirm satz{};
  // Needs its one element before benutzervorgaben runs; P_aufteabschlagssatz dimensions it.
  B_Array<benutzerabschlag, B_ArrayChecked> vorgaben;

  // Step 7: a new record starts from zeros with blank texts.
  void anlegen() {
    q6::Frame::line(3100);
    satz.satzart = u"ABSCHLAG    ";
    satz.kopfwert1 = 0.0;
    satz.kopfwert2 = 0.0;
    satz.mwstsatz = 0.0;
    satz.kopfwert3 = 0.0;
    satz.mwstkz = u"";
    satz.kopfkz = u"";
    satz.mwsttext = u"";
    for (int i = 0; i < 20; ++i) {
      satz.zeilenart[i] = u"";
      satz.zeilentext[i] = u"";
    }
    for (int i = 0; i < 10; ++i) {
      satz.stufenwert1[i] = 0.0;
      satz.stufenwert2[i] = 0.0;
      satz.stufenwert4[i] = 0.0;
      satz.stufenbezeichnung[i] = u"";
    }
    // Number 5 is not in the list; what is not assigned here keeps the zeros the caller puts into
    // satz just before.
    for (int i : {1, 2, 3, 4, 6, 7}) satz.summenwertN(i) = 0.0;
    satz.endwert1 = 0.0;
    satz.endwert2 = 0.0;
    satz.endwert4 = 0.0;
    satz.endwert5 = 0.0;
    satz.endzahl = short{0};
    satz.endwert6 = 0.0;
    q6::gosub([&] { systemvorgaben(); });
  }

  // Step 8: VAT defaults and the "L " line number from the system data; the
  // line number is left in position block 15 for the host.
  void systemvorgaben() {
    q6::Frame::line(3200);
    auto& ctx = *Q_Global::GetActive();
    B_String& block15 = ctx.GetPosBlockS().gA(1, 15);
    block15 = B_String(u' ', 4);
    B_Array<B_String, B_ArrayChecked> sd;
    sd.redim(1, 0, 5);
    short status = 0;
    P_sd0_lesen(sd, status);
    const B_String& text2 = sd.gA(1, 2);
    B_String zeile = text2.midB(38, 2);
    // The two characters go to places 3 and 4 of the four blanks: "07" gives "  07". A shorter
    // text leaves blanks behind it.
    for (int i = 0; i < zeile.len() && 2 + i < block15.len(); ++i)
      block15.str()[static_cast<size_t>(2 + i)] = zeile.str()[static_cast<size_t>(i)];
    satz.mwstkz = text2.midB(11, 4).trim();
    B_String satzText, mwstText;
    P_mwststeuersatz(satz.mwstkz.str().rTrim(), satzText, mwstText);
    satz.mwsttext = mwstText;
    satz.mwstsatz = satzText.val();
  }

  // Step 5: the user's line texts and captions, three captions the module's own.
  void benutzervorgaben() {
    q6::Frame::line(3300);
    const benutzerabschlag& v = vorgaben.gA(1, 1);
    for (int i = 0; i < 20; ++i) {
      satz.zeilenart[i] = u"S ";
      satz.zeilentext[i] = v.zeilentext[i];
      nullenZuBlanks(satz.zeilentext[i]);
    }
    for (int i = 0; i < 10; ++i) satz.stufenbezeichnung[i] = v.stufenbezeichnung[i];
    abschlagtexte texte{};
    ausBlockLaden(texte);
    // Rows 2, 5 and 8 get the same module texts as in standardtexte, whatever the user has stored
    // for them.
    satz.stufenbezeichnung[1] = texte.text2.str();
    satz.stufenbezeichnung[4] = texte.text6.str();
    satz.stufenbezeichnung[7] = texte.text9.str();
  }

  // Step 6: blank lines and the module's captions for rows 1 to 8.
  void standardtexte() {
    q6::Frame::line(3400);
    for (int i = 0; i < 20; ++i) {
      satz.zeilenart[i] = u"S ";
      satz.zeilentext[i] = u"";
    }
    abschlagtexte texte{};
    ausBlockLaden(texte);
    const B_String zeilen[] = {texte.text1, texte.text2, texte.text3, texte.text5,
                               texte.text6, texte.text7, texte.text8, texte.text9};
    // text4 is not used, so text5 lands in row 4. Rows 9 and 10 keep what the record already
    // holds.
    for (int i = 0; i < 8; ++i) satz.stufenbezeichnung[i] = zeilen[i];
  }

  // Step 9: line 1 is the "K " line unless the system data name it the "L " line.
  void abschliessen() {
    q6::Frame::line(3500);
    // Runs for stored records too, so their VAT code, text and rate are replaced on each call. It
    // must come before block 15 is read below.
    q6::gosub([&] { systemvorgaben(); });
    q6::Frame::line(3520);
    satz.zeilenart[0] = u"K ";
    // "  07" gives 7 and marks zeilenart[6]. Blanks give 0 and no "L " line; 1 replaces the "K "
    // just set.
    long n = static_cast<long>(Q_Global::GetActive()->GetPosBlockS().gA(1, 15).midB(3, 2).val());
    if (n > 0) {
      B_ArrayChecked::idxRange(n, 1, 20);
      satz.zeilenart[n - 1] = u"L ";
    }
  }
};

short discountCall(short operation, abschlagbildschirm& satz) {
  return q6::belegAufruf(operation, satz, u"ABSCHLAG    ");
}

}  // namespace

extern "C" {

void P_aufteabschlagssatz(short& /*frei*/) {
  q6::Frame frame(q6::code::P_aufteabschlagssatz, 3000);
  QSaveGosubStack stapel;
  Abschlag a;

  a.vorgaben.redim(1, 1, 1);
  short status = 0;
  P_leseint0_benutzerabschlagdaten(a.vorgaben, 0, status);
  // Status 22, a record longer than the buffer, counts as read; 4 means no defaults are stored and
  // selects standardtexte.
  if (status != 0 && status != 22 && status != 4) B_Error(100 + status, kSource, 192);
  const bool vorgabenDa = status != 4;

  q6::Frame::line(3010);
  status = discountCall(5, a.satz);
  if (status != 0 && status != 22 && status != 4) B_Error(100 + status, kSource, 202);
  const bool vorhanden = status != 4;

  q6::Frame::line(3020);
  if (!vorhanden) {
    a.satz = abschlagbildschirm{};
    q6::gosub([&] { a.anlegen(); });
  }

  q6::Frame::line(3030);
  if (vorgabenDa)
    q6::gosub([&] { a.benutzervorgaben(); });
  else
    q6::gosub([&] { a.standardtexte(); });

  q6::Frame::line(3040);
  q6::gosub([&] { a.abschliessen(); });

  q6::Frame::line(3050);
  // Operation 3 updates the record made current by operation 5, so no step in between may move the
  // position in the document. Here 22 is an error too.
  status = discountCall(vorhanden ? 3 : 2, a.satz);
  if (status != 0) B_Error(100 + status, kSource, 266);
  q6::Frame::line(3060);
}

// Elements 1 to 20 are the line texts and 21 to 30 the captions, so element 21 becomes
// stufenbezeichnung[0]. The open document is not changed; P_aufteabschlagssatz brings the texts
// into it.
void P_aufteabschlagtextspeichern(B_Array<B_String, B_ArrayChecked>& texte) {
  q6::Frame frame(q6::code::P_aufteabschlagtextspeichern, 3600);
  B_Array<benutzerabschlag, B_ArrayChecked> satz;
  satz.redim(1, 1, 1);
  benutzerabschlag& v = satz.gA(1, 1);
  for (int i = 1; i <= 20; ++i) {
    v.zeilentext[i - 1] = texte.gA(1, i);
    nullenZuBlanks(v.zeilentext[i - 1]);
  }
  q6::Frame::line(3610);
  for (int i = 1; i <= 10; ++i) v.stufenbezeichnung[i - 1] = texte.gA(1, 20 + i);
  q6::Frame::line(3650);
  short status = 0;
  P_leseint0_benutzerabschlagdaten(satz, 1, status);
}

}  // extern "C"
