/*
 * Tests a name against a list of forbidden forms, so true means reject; "A1.txt" passes because a
 * single inner dot is allowed.
 */
#include "dateiname.h"

#include <string_view>

namespace q6 {

bool dateinameUnsicher(const B_String& name) {
  const std::u16string& s = name.str();
  if (s.empty() || s[0] == u'.' || s.find(u"..") != std::u16string::npos) return true;
  constexpr std::u16string_view verboten = u"\\/:*?\"<>| ";
  for (char16_t c : s)
    if (c < 0x20 || c == 0x7F || verboten.find(c) != std::u16string_view::npos) return true;
  return false;
}

}  // namespace q6
