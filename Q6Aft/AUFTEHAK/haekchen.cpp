// Check marks: bits of the BI record of the open document.
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

#include "common/bi.h"

namespace {
const B_String kSource(u"Q6Aft\\AUFTEHAK");
}  // namespace

extern "C" {

void P_auftehaekchenschreiben(short& richtung, short& maske) {
  q6::Frame frame(q6::code::P_auftehaekchenschreiben, 990);
  bisatz satz;
  const short schreiben = q6::biLesen(satz, kSource, 185);
  q6::Frame::line(1000);
  // The mask as its 16-bit pattern, negative values included.
  const auto bits = static_cast<uint16_t>(maske);
  auto wert = static_cast<uint16_t>(satz.haekchen.get());
  wert = richtung == 0 ? static_cast<uint16_t>(wert | bits) : static_cast<uint16_t>(wert & ~bits);
  satz.haekchen = static_cast<short>(wert);
  satz.satzart = q6::kBiTag;
  q6::biSchreiben(schreiben, satz, kSource, 201);
}

}  // extern "C"
