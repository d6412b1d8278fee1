// The order text file "AUFVWTXT.DTA" beside the order-management files: its
// record and its creation spec. The module creates, opens and closes the
// file; its records belong to the host.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

// A record of the order text file as the reference host keeps it: key 0 is
// the first 10 characters, the text follows. The module never builds or
// reads one; it only passes the caller's table through.
struct auftvtxt {
  FixedText<10> textschluessel;
  FixedText<60> textzeile;
};
static_assert(sizeof(auftvtxt) == 2 * 70);

// The creation spec of the order text file (582 bytes): one key of one
// segment and the alternate collating sequence. Fields that are not set stay
// code 0, as a freshly dimensioned record holds them.
struct auftvtxtspezifikation {
  LE<short> satzlaenge;
  LE<short> seitengroesse;
  LE<short> schluesselanzahl;
  FixedText<4> fueller1;
  LE<short> dateiflags;
  FixedText<2> reserviert1;
  LE<short> vorbelegteseiten;
  LE<short> schluesselposition;
  LE<short> schluessellaenge;
  LE<short> schluesselflags;
  FixedText<4> fueller2;
  FixedText<1> erweitertertyp;  // code 0 = text
  FixedText<1> nullwert;
  FixedText<4> reserviert2;
  FixedText<267> sortierfolge;  // the alternate collating sequence
};
static_assert(sizeof(auftvtxtspezifikation) == 582);
static_assert(offsetof(auftvtxtspezifikation, dateiflags) == 14);
static_assert(offsetof(auftvtxtspezifikation, vorbelegteseiten) == 20);
static_assert(offsetof(auftvtxtspezifikation, schluesselposition) == 22);
static_assert(offsetof(auftvtxtspezifikation, erweitertertyp) == 22 + 14);
static_assert(offsetof(auftvtxtspezifikation, nullwert) == 22 + 16);
static_assert(offsetof(auftvtxtspezifikation, reserviert2) == 22 + 18);
static_assert(offsetof(auftvtxtspezifikation, sortierfolge) == 48);
