// Records of the geometry and area functions: an outline element, a polygon
// corner and a segment.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>
#include <cstdint>

// One boundary element of a shaped outline: a straight edge ("l") or an arc
// whose segment is added ("i", also written "k") or subtracted ("a").
struct berechnungbildgrenzen {
  FixedText<1> art;
  FixedText<1> kantencode;  // straight edges merge only with the same code
  LE<float> x1, y1;         // start
  LE<float> x2, y2;         // end
  unsigned char frei[6];    // the host's; passed through unchanged
  LE<float> xm, ym;         // arc centre
  LE<float> radius;
};
static_assert(sizeof(berechnungbildgrenzen) == 38);
static_assert(offsetof(berechnungbildgrenzen, kantencode) == 2);
static_assert(offsetof(berechnungbildgrenzen, x1) == 4);
static_assert(offsetof(berechnungbildgrenzen, y1) == 8);
static_assert(offsetof(berechnungbildgrenzen, x2) == 12);
static_assert(offsetof(berechnungbildgrenzen, y2) == 16);
static_assert(offsetof(berechnungbildgrenzen, frei) == 20);
static_assert(offsetof(berechnungbildgrenzen, xm) == 26);
static_assert(offsetof(berechnungbildgrenzen, ym) == 30);
static_assert(offsetof(berechnungbildgrenzen, radius) == 34);

// One corner of the polygon being clipped; naechster is the next corner of
// the ring.
struct eckpunkt {
  LE<float> x, y;
  LE<int16_t> naechster;
};
static_assert(sizeof(eckpunkt) == 10);
static_assert(offsetof(eckpunkt, y) == 4);
static_assert(offsetof(eckpunkt, naechster) == 8);

// A segment from (x1, y1) to (x2, y2).
struct echtkoord {
  LE<float> x1, y1, x2, y2;
};
static_assert(sizeof(echtkoord) == 16);
static_assert(offsetof(echtkoord, y1) == 4);
static_assert(offsetof(echtkoord, x2) == 8);
static_assert(offsetof(echtkoord, y2) == 12);
