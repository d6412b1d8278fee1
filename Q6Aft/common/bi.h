// The read and write of the BI record of the open document that its
// counters and its check marks share: a missing record is inserted, any
// other failure is runtime error 100 + status at the caller's source line.
#pragma once

#include <Q6Aft/records/bi.h>

#include "common/beleg.h"

namespace q6 {

constexpr const char16_t* kBiTag = u"BI          ";

// Reads into `satz` (zeroed first) and returns the operation of the write
// that follows: 3 (update) for a record read, 2 (insert) for none.
inline short biLesen(bisatz& satz, const B_String& quelle, int zeile) {
  satz = bisatz{};
  short status = belegAufruf(5, satz, kBiTag);
  if (status == 0 || status == 22) return 3;
  if (status != 4) B_Error(100 + status, quelle, zeile);
  satz = bisatz{};
  return 2;
}

inline void biSchreiben(short operation, bisatz& satz, const B_String& quelle, int zeile) {
  short status = belegAufruf(operation, satz, kBiTag);
  if (status != 0) B_Error(100 + status, quelle, zeile);
}

}  // namespace q6
