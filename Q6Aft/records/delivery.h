// Records of the delivery-date file "AUFTRLT.DAT" and its intermediate file
// "AUFTRLT.ZWI": a 4-byte header, then 40-byte records, as the capacity
// planning writes them.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>
#include <cstdint>

// The header; passed through unread.
struct auftrltversion {
  LE<int32_t> version;
};
static_assert(sizeof(auftrltversion) == 4);

// One delivery date fixed by the capacity planning for an order.
struct auftrlt {
  FixedText<8> auftragsnr;  // order number; NULs count as blanks
  FixedText<4> jahr;
  FixedText<4> monattag;
  FixedText<2> woche;
  LE<int32_t> ltkennung;  // bits 1, 2, 4: what may fill an empty delivery date
};
static_assert(sizeof(auftrlt) == 40);
static_assert(offsetof(auftrlt, jahr) == 16);
static_assert(offsetof(auftrlt, monattag) == 24);
static_assert(offsetof(auftrlt, woche) == 32);
static_assert(offsetof(auftrlt, ltkennung) == 36);
