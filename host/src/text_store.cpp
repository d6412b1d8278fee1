// Text store and blank fill: both write into a buffer named by its address
// token and never beyond the registered size.
#include <Q6Aft/frame/host.h>

#include "host_state.h"

#include <cstring>

namespace {

void blank(unsigned char* p, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) p[i] = (i % 2 == 0) ? 0x20 : 0x00;
}

}  // namespace

void P_fillblank(short addrHi, short addrLo, long byteLength) {
  if (byteLength <= 0) return;
  auto* p = static_cast<unsigned char*>(B_Address::resolve(addrLo, addrHi, static_cast<size_t>(byteLength)));
  if (p) blank(p, static_cast<size_t>(byteLength));
}

// The buffer is blanked first, then each text of the block is put at its
// place, cut where the buffer ends. An unknown key leaves blanks.
void P_fuellentext(short addrLo, short addrHi, const B_String& textKey, short byteLength) {
  if (byteLength <= 0) return;
  const size_t bytes = static_cast<size_t>(byteLength);
  auto* p = static_cast<unsigned char*>(B_Address::resolve(addrLo, addrHi, bytes));
  if (!p) return;
  blank(p, bytes);
  const auto* inst = q6host::detail::installation();
  if (!inst) return;
  auto it = inst->textBlocks.find(q6host::textBlockKey(textKey.str()));
  if (it == inst->textBlocks.end()) return;
  for (const auto& t : it->second.texts) {
    for (int i = 0; i < t.width; ++i) {
      size_t at = static_cast<size_t>(t.at) + 2 * static_cast<size_t>(i);
      if (at + 1 >= bytes) break;
      char16_t c = i < static_cast<int>(t.text.size()) ? t.text[static_cast<size_t>(i)] : u' ';
      p[at] = static_cast<unsigned char>(c & 0xFF);
      p[at + 1] = static_cast<unsigned char>(c >> 8);
    }
  }
}
