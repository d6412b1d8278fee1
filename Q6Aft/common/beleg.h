// Calls on a record of the document the host holds open on position block 5,
// found by its 12-character tag (key 0 of the document file).
#pragma once

#include <Q6Aft/frame/host.h>

namespace q6 {

inline short belegAufruf(short operation, short adresseLo, short adresseHi, const char16_t* tag, short laenge) {
  short status = 0;
  B_String key(tag);
  P_btrvfar(operation, status, Q_Global::GetActive()->GetPosBlockS().gA(1, 5), adresseLo, adresseHi, laenge, key, 0,
            true);
  return status;
}

// Element 1 of a one-record table.
template <class T>
short belegAufruf(short operation, B_Array<T, B_ArrayChecked>& puffer, const char16_t* tag, short laenge) {
  return belegAufruf(operation, puffer.addrLo(1), puffer.addrHi(1), tag, laenge);
}

// A local record, with its whole image.
template <class T>
short belegAufruf(short operation, T& satz, const char16_t* tag) {
  B_BufferAddress adresse(satz);
  return belegAufruf(operation, adresse.lo(), adresse.hi(), tag, static_cast<short>(sizeof(T)));
}

}  // namespace q6
