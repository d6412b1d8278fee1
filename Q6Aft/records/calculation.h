// The surcharge rates of the calculation: a record of the surcharge master
// file "ZufKKalk.Dat " (area path 3), the calculation record of a document
// (tag "KALKULATION ") that carries them, and the module's captions of the
// material surcharges. Texts are 25 characters, rates 32-bit floats.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

// One surcharge of the master file; key 0 is its 3-character key ("M1 ",
// "H5 ", "K07").
struct zuschlagstamm {
  FixedText<3> zuschlagschluessel;
  FixedText<25> zuschlagtext;
  LE<float> zuschlagwert1;
  LE<float> zuschlagwert2;  // group K only
  FixedText<19> fueller1;
};
static_assert(sizeof(zuschlagstamm) == 102);
static_assert(offsetof(zuschlagstamm, zuschlagtext) == 6);
static_assert(offsetof(zuschlagstamm, zuschlagwert1) == 56);
static_assert(offsetof(zuschlagstamm, zuschlagwert2) == 60);

// An entry of the fixed and of the free surcharge table.
struct zuschlagfest {
  FixedText<25> zuschlagtext;
  LE<float> zuschlagwert1;
};
static_assert(sizeof(zuschlagfest) == 54);

struct zuschlagfrei {
  FixedText<25> zuschlagtext;
  LE<float> zuschlagwert1;
  LE<float> zuschlagwert2;
};
static_assert(sizeof(zuschlagfrei) == 58);

// The calculation record: 24 fixed surcharges in the groups M (1-8), H
// (9-13), S (14-19), E (20-24) and up to 99 free ones (group K).
struct kalkulation {
  FixedText<12> satzart;  // "KALKULATION "
  zuschlagfest festzuschlag[24];
  zuschlagfrei freizuschlag[99];
  FixedText<15> texte[10];
  unsigned char zahlen[8];
  FixedText<10> text;
};
static_assert(sizeof(kalkulation) == 7390);
static_assert(offsetof(kalkulation, festzuschlag) == 24);
static_assert(offsetof(kalkulation, freizuschlag) == 1320);
static_assert(offsetof(kalkulation, texte) == 7062);
static_assert(offsetof(kalkulation, zahlen) == 7362);
static_assert(offsetof(kalkulation, text) == 7370);

// Text block 2 of "AUFTEBEN": the captions of the eight material surcharges.
struct zuschlagtexte {
  FixedText<14> kopf;
  FixedText<25> text[8];
};
static_assert(sizeof(zuschlagtexte) == 428);
static_assert(offsetof(zuschlagtexte, text) == 28);
