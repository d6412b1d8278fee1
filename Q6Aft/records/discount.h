// The discount record of a document (tag "ABSCHLAG    ") and the texts that
// prepare it. The numbers belong to the host's discount screen; the module
// zeroes them on creation and reads the totals for the order management.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

struct abschlagbildschirm {
  FixedText<12> satzart;  // "ABSCHLAG    "
  LE<double> kopfwert1;
  LE<double> kopfwert2;
  FixedText<3> mwstkz;     // default VAT code
  FixedText<35> mwsttext;  // its text
  LE<double> mwstsatz;     // its rate
  FixedText<3> kopfkz;
  LE<double> kopfwert3;
  FixedText<2> zeilenart[20];  // "K ", "L ", "S " or blanks
  FixedText<35> zeilentext[20];
  LE<double> stufenwert1[10];
  LE<double> stufenwert2[10];
  LE<double> stufenwert3[10];
  LE<double> stufenwert4[10];
  LE<double> stufenwert5[10];
  LE<double> summenwert[9];  // summenwert1 .. summenwert9
  FixedText<8> stufenkz[10];
  FixedText<10> stufentext1[10];
  FixedText<10> stufentext2[10];
  unsigned char stufenzahl[80];
  FixedText<1> schalter[3];
  FixedText<35> stufenbezeichnung[10];  // caption of each row
  LE<double> endwert1;
  LE<double> endwert2;
  LE<double> endwert3;
  LE<double> endwert4;
  LE<double> endwert5;
  LE<short> endzahl;
  LE<double> endwert6;

  // Fields named from 1 as the discount screen counts them.
  LE<double>& summenwertN(int i) { return summenwert[i - 1]; }
};
static_assert(sizeof(abschlagbildschirm) == 3486);
static_assert(offsetof(abschlagbildschirm, kopfwert1) == 24);
static_assert(offsetof(abschlagbildschirm, mwstkz) == 40);
static_assert(offsetof(abschlagbildschirm, mwsttext) == 46);
static_assert(offsetof(abschlagbildschirm, mwstsatz) == 116);
static_assert(offsetof(abschlagbildschirm, kopfkz) == 124);
static_assert(offsetof(abschlagbildschirm, kopfwert3) == 130);
static_assert(offsetof(abschlagbildschirm, zeilenart) == 138);
static_assert(offsetof(abschlagbildschirm, zeilentext) == 218);
static_assert(offsetof(abschlagbildschirm, stufenwert1) == 1618);
static_assert(offsetof(abschlagbildschirm, stufenwert2) == 1698);
static_assert(offsetof(abschlagbildschirm, stufenwert3) == 1778);
static_assert(offsetof(abschlagbildschirm, stufenwert4) == 1858);
static_assert(offsetof(abschlagbildschirm, stufenwert5) == 1938);
static_assert(offsetof(abschlagbildschirm, summenwert) == 2018);
static_assert(offsetof(abschlagbildschirm, stufenkz) == 2090);
static_assert(offsetof(abschlagbildschirm, stufentext1) == 2250);
static_assert(offsetof(abschlagbildschirm, stufentext2) == 2450);
static_assert(offsetof(abschlagbildschirm, stufenzahl) == 2650);
static_assert(offsetof(abschlagbildschirm, schalter) == 2730);
static_assert(offsetof(abschlagbildschirm, stufenbezeichnung) == 2736);
static_assert(offsetof(abschlagbildschirm, endwert1) == 3436);
static_assert(offsetof(abschlagbildschirm, endwert2) == 3444);
static_assert(offsetof(abschlagbildschirm, endwert4) == 3460);
static_assert(offsetof(abschlagbildschirm, endzahl) == 3476);
static_assert(offsetof(abschlagbildschirm, endwert6) == 3478);

// The module's own captions for the discount screen, filled by the text
// service from text block 2 of "AUFTE004". Only the texts named here are
// read; text 4 (at 528) is not used.
struct abschlagtexte {
  unsigned char fueller1[318];
  FixedText<35> text1;  // 318
  FixedText<35> text2;  // 388
  FixedText<35> text3;  // 458
  FixedText<35> text4;  // 528
  FixedText<35> text5;  // 598
  FixedText<35> text6;  // 668
  FixedText<35> text7;  // 738
  unsigned char fueller2[380];
  FixedText<35> text8;  // 1188
  unsigned char fueller3[1992];
  FixedText<20> text9;  // 3250
  unsigned char fueller4[40];
};
static_assert(sizeof(abschlagtexte) == 3330);
static_assert(offsetof(abschlagtexte, text1) == 318);
static_assert(offsetof(abschlagtexte, text7) == 738);
static_assert(offsetof(abschlagtexte, text8) == 1188);
static_assert(offsetof(abschlagtexte, text9) == 3250);
