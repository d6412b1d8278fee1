// One record-manager operation on an entry of an order-management file, on
// a position block of its own, as another workstation would make it.
#pragma once

#include <Q6Aft/frame/host.h>

#include <string>

// Opens area path 2 + "AUFTVE" + kind + ".DTA", calls `operation` with the
// entry's key (the number padded to 8) and `satz` as data, closes; the
// status of the call (or of the open when that failed).
template <class R>
short omCall(const char* kind, short operation, const std::string& number, R& satz) {
  B_String pb(u' ', 128), none;
  B_String name = Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String(u"AUFTVE") + B_String::fromUtf8(kind) +
                  B_String(u".DTA ");
  short status = 0, length = 0;
  P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
  if (status != 0) return status;
  B_BufferAddress adresse(satz);
  B_String key = B_String::fromUtf8(number);
  key = key + B_String(u' ', 8 - key.len());
  short result = 0;
  if (operation == 3) {  // an update needs the entry read on the same block first
    R stored{};
    B_BufferAddress gelesen(stored);
    length = sizeof(R);
    P_btrvfar(5, result, pb, gelesen.lo(), gelesen.hi(), length, key, 0, true);
  }
  length = sizeof(R);
  if (result == 0) P_btrvfar(operation, result, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
  length = 0;
  P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);
  return result;
}
