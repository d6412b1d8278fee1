// One line of a VAT summary. The discount calculation entry takes two such
// tables and passes them through unread; the layout is this host's.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

struct posmwst0 {
  FixedText<3> mwstkz;    // VAT code
  LE<double> mwstsatz;    // rate in percent
  LE<double> netto;       // net amount at that rate
  LE<double> mwstbetrag;  // VAT amount
};
static_assert(sizeof(posmwst0) == 30);
static_assert(offsetof(posmwst0, mwstsatz) == 6);
