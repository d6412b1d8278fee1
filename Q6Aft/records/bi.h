// The BI record of a document (tag "BI          ") with its counters and
// check marks, and the position records of a document (keys beginning with
// "PD") whose quantities are packed single-precision numbers.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

struct bisatz {
  FixedText<12> satzart;  // "BI          "
  unsigned char zahlen[4];
  LE<short> bizaehler;            // first counter
  FixedText<8> bizaehlertext;     // bizaehler as text, left-aligned
  LE<short> biwert1;
  LE<short> biwert2;
  LE<short> bimerker;             // 1 once the record has been counted
  FixedText<4> fueller1[20];
  LE<short> haekchen;             // check-mark bits
  FixedText<1> fueller2;
  unsigned char fueller3[2];
  FixedText<4> fueller4;
  LE<short> biwert3;
  LE<short> biwert4;
  FixedText<6> fueller5;
  FixedText<10> fueller6;
  FixedText<30> fueller7;
  FixedText<1> fueller8;
  LE<short> biwert5;
  LE<short> biwert6;
  FixedText<96> fueller9;
};
static_assert(sizeof(bisatz) == 520);
static_assert(offsetof(bisatz, zahlen) == 24);
static_assert(offsetof(bisatz, bizaehler) == 28);
static_assert(offsetof(bisatz, bizaehlertext) == 30);
static_assert(offsetof(bisatz, biwert1) == 46);
static_assert(offsetof(bisatz, biwert2) == 48);
static_assert(offsetof(bisatz, bimerker) == 50);
static_assert(offsetof(bisatz, fueller1) == 52);
static_assert(offsetof(bisatz, haekchen) == 212);
static_assert(offsetof(bisatz, fueller2) == 214);
static_assert(offsetof(bisatz, fueller3) == 216);
static_assert(offsetof(bisatz, fueller4) == 218);
static_assert(offsetof(bisatz, biwert3) == 226);
static_assert(offsetof(bisatz, biwert4) == 228);
static_assert(offsetof(bisatz, fueller5) == 230);
static_assert(offsetof(bisatz, fueller6) == 242);
static_assert(offsetof(bisatz, fueller7) == 262);
static_assert(offsetof(bisatz, fueller8) == 322);
static_assert(offsetof(bisatz, biwert5) == 324);
static_assert(offsetof(bisatz, biwert6) == 326);
static_assert(offsetof(bisatz, fueller9) == 328);

// A position of a document: one text whose first characters are its key.
// Quantities lie in it as four characters of one byte each (B_cvs).
struct belegposition {
  FixedText<5108> inhalt;
};
static_assert(sizeof(belegposition) == 10216);

