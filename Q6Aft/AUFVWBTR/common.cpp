#include "common.h"

namespace q6 {

bool belegnrUngueltig(const B_String& belegnr) {
  return belegnr.trim().len() == 0 || belegnr.inStrB(B_String(u'\0', 1)) > 0 || belegnr.len() > 8;
}

B_String belegSchluessel(const B_String& belegnr) { return belegnr + B_String(u' ', 8 - belegnr.len()); }

B_String auftDateiname(const B_String& art) {
  return Q_Global::GetActive()->GetBereichS().gA(1, 2) + B_String(u"AUFTVE") + art + B_String(u".DTA ");
}

}  // namespace q6
