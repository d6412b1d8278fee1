// Calls on a record of a document file, found by its 12-character tag (key 0
// of the document file): the document the host holds open on position block
// 5, or another one the caller opened on a position block of its own.
#pragma once

#include <Q6Aft/frame/host.h>

namespace q6 {

inline short belegAufruf(B_String& posblock, short operation, short adresseLo, short adresseHi, const char16_t* tag,
                         short laenge) {
  short status = 0;
  B_String key(tag);
  P_btrvfar(operation, status, posblock, adresseLo, adresseHi, laenge, key, 0, true);
  return status;
}

inline short belegAufruf(short operation, short adresseLo, short adresseHi, const char16_t* tag, short laenge) {
  return belegAufruf(Q_Global::GetActive()->GetPosBlockS().gA(1, 5), operation, adresseLo, adresseHi, tag, laenge);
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
