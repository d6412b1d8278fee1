// The reference host's number formatter (behind P_formzahl).
#pragma once

#include <string>

namespace q6host {

struct NumberFormat {
  int decimals = 2;        // below 0 counts as 0
  int width = 0;           // 0 = as wide as needed
  char16_t fill = u' ';    // pads to the width
  char16_t decimalChar = u'.';
  char16_t zeroDigit = u'0';  // before the point when |value| < 1; 0 = none
  bool left = false;       // left-aligned instead of right-aligned
};

// The value rounded to `decimals` places, halves away from zero (decided on
// the shortest decimal text of the double, so 2.675 rounds to 2.68), aligned
// in the width. A value that does not fit, and NaN or infinity, give a row
// of "*" of the width.
std::u16string formatNumber(double value, const NumberFormat& format);

}  // namespace q6host
