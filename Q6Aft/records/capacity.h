// A request to the capacity planning (callkapa). The transfer fills the call
// kind, the capacity order number, the number and the document file name;
// every other byte stays 0.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

struct uebcallkapaaufruf {
  FixedText<1> aufrufart;        // call kind, "1" or "2"
  FixedText<12> kapaauftragsnr;  // the order's number in the capacity planning
  LE<short> zahl;
  FixedText<100> fueller1;
  FixedText<6> fueller2;
  FixedText<20> fueller3;
  FixedText<1> fueller4;
  FixedText<200> fueller5;
  FixedText<5> fueller6;
  FixedText<274> belegdatei;     // full name of the order's document file
  FixedText<8> fueller7;
  FixedText<92> fueller8;
};
static_assert(sizeof(uebcallkapaaufruf) == 1440);
static_assert(offsetof(uebcallkapaaufruf, kapaauftragsnr) == 2);
static_assert(offsetof(uebcallkapaaufruf, zahl) == 26);
static_assert(offsetof(uebcallkapaaufruf, fueller1) == 28);
static_assert(offsetof(uebcallkapaaufruf, fueller2) == 228);
static_assert(offsetof(uebcallkapaaufruf, fueller3) == 240);
static_assert(offsetof(uebcallkapaaufruf, fueller4) == 280);
static_assert(offsetof(uebcallkapaaufruf, fueller5) == 282);
static_assert(offsetof(uebcallkapaaufruf, fueller6) == 682);
static_assert(offsetof(uebcallkapaaufruf, belegdatei) == 692);
static_assert(offsetof(uebcallkapaaufruf, fueller7) == 1240);
static_assert(offsetof(uebcallkapaaufruf, fueller8) == 1256);
