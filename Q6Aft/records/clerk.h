// The clerk record of a document (tag "BEARBEITER  "). Besides the clerk's
// name and date it carries the change marks that material management and
// capacity planning consume.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

struct bearbeiter {
  FixedText<12> satzart;        // "BEARBEITER  "
  FixedText<10> datum;          // day.month.year
  FixedText<30> name;
  FixedText<8> fueller1;
  FixedText<8> feld8;
  FixedText<4> fueller2;
  FixedText<4> fueller3;
  FixedText<2> fueller4;
  FixedText<10> originaldruck;  // original-print marker
  FixedText<6> fueller5;
  LE<short> zahl1;
  FixedText<10> fueller6;
  FixedText<1> fueller7;
  FixedText<1> fueller8;
  FixedText<8> kapaauftragsnr;  // the order's number in the capacity planning
  FixedText<1> kapastatus;      // capacity change status
  LE<short> zahl2;
  FixedText<9> fueller9;
  FixedText<1> mawistatus;      // material-management change status
  FixedText<1> mawiallgstatus;  // general material-management change status
  FixedText<8> fueller10;
  FixedText<50> fueller11;
};
static_assert(sizeof(bearbeiter) == 372);
static_assert(offsetof(bearbeiter, datum) == 24);
static_assert(offsetof(bearbeiter, name) == 44);
static_assert(offsetof(bearbeiter, feld8) == 120);
static_assert(offsetof(bearbeiter, originaldruck) == 156);
static_assert(offsetof(bearbeiter, zahl1) == 188);
static_assert(offsetof(bearbeiter, kapaauftragsnr) == 214);
static_assert(offsetof(bearbeiter, kapastatus) == 230);
static_assert(offsetof(bearbeiter, zahl2) == 232);
static_assert(offsetof(bearbeiter, mawistatus) == 252);
static_assert(offsetof(bearbeiter, mawiallgstatus) == 254);
static_assert(offsetof(bearbeiter, fueller11) == 272);
