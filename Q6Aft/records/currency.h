// The currencies of a document (tag "WAEHRUNG    ") and one entry of the
// host's currency table. Both are fixed-width text only; the module stores
// and passes them on without reading the texts.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

// One entry of the host's currency table, as P_hiwut_lesewaehrung returns it.
struct waehrungtype {
  FixedText<6> schluessel;  // key; blank after trimming = not set
  FixedText<6> schluessel2;
  FixedText<30> text30;
  FixedText<15> text15;
  FixedText<1> nachkommastellen;  // decimal places, one digit
  FixedText<1> merkmal[5];
  FixedText<1> zeichen1;
  FixedText<2> zeichen2;
  FixedText<34> text34;
};
static_assert(sizeof(waehrungtype) == 200);
static_assert(offsetof(waehrungtype, schluessel2) == 2 * 6);
static_assert(offsetof(waehrungtype, text30) == 2 * 12);
static_assert(offsetof(waehrungtype, text15) == 2 * 42);
static_assert(offsetof(waehrungtype, nachkommastellen) == 2 * 57);
static_assert(offsetof(waehrungtype, merkmal) == 2 * 58);
static_assert(offsetof(waehrungtype, zeichen1) == 2 * 63);
static_assert(offsetof(waehrungtype, zeichen2) == 2 * 64);
static_assert(offsetof(waehrungtype, text34) == 2 * 66);

// Up to three currencies of a document: (1) the house currency, (2) a second
// one from the settings, (3) a further one or the customer's.
struct waehrungimbeleg {
  FixedText<12> satzart;  // "WAEHRUNG    "
  FixedText<1> kennzeichen[4];
  waehrungtype waehrung[3];
};
static_assert(sizeof(waehrungimbeleg) == 632);
static_assert(offsetof(waehrungimbeleg, kennzeichen) == 2 * 12);
static_assert(offsetof(waehrungimbeleg, waehrung) == 2 * 16);
static_assert(offsetof(waehrungimbeleg, waehrung) + sizeof(waehrungtype) == 2 * 116);
static_assert(offsetof(waehrungimbeleg, waehrung) + 2 * sizeof(waehrungtype) == 2 * 216);
