// Records of a document file that the order management reads: addresses,
// representatives, delivery dates and accounting. Each begins with its
// 12-character tag, key 0 of the document file. Naming as in
// order_management.h: arrays where the elements of a repeated field lie side
// by side, one field per element where they do not; fillers unnamed.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

// First address of a document (tag "ADRESSE1    ").
struct adresse1 {
  FixedText<12> satzart;
  FixedText<15> kenn[2];
  FixedText<50> zeile[5];
  FixedText<20> feld20;
  FixedText<50> feld50[2];
  FixedText<15> fueller1;
  FixedText<3> code3;
  FixedText<9> zahl[3];
  FixedText<40> fueller2;
  FixedText<60> fueller3[4];
  FixedText<25> fueller4;
  FixedText<4> code4;
  FixedText<30> fueller5;
  FixedText<10> code10;
  FixedText<60> fueller6[2];
  FixedText<6> fueller7[2];
  FixedText<30> fueller8;
  FixedText<15> fueller9;
  FixedText<1> kz[3];
};
static_assert(sizeof(adresse1) == 1972);
static_assert(offsetof(adresse1, kenn) == 2 * 12);
static_assert(offsetof(adresse1, zeile) == 2 * 42);
static_assert(offsetof(adresse1, feld20) == 2 * 292);
static_assert(offsetof(adresse1, feld50) == 2 * 312);
static_assert(offsetof(adresse1, fueller1) == 2 * 412);
static_assert(offsetof(adresse1, code3) == 2 * 427);
static_assert(offsetof(adresse1, zahl) == 2 * 430);
static_assert(offsetof(adresse1, fueller2) == 2 * 457);
static_assert(offsetof(adresse1, fueller3) == 2 * 497);
static_assert(offsetof(adresse1, fueller4) == 2 * 737);
static_assert(offsetof(adresse1, code4) == 2 * 762);
static_assert(offsetof(adresse1, fueller5) == 2 * 766);
static_assert(offsetof(adresse1, code10) == 2 * 796);
static_assert(offsetof(adresse1, fueller6) == 2 * 806);
static_assert(offsetof(adresse1, fueller7) == 2 * 926);
static_assert(offsetof(adresse1, fueller8) == 2 * 938);
static_assert(offsetof(adresse1, fueller9) == 2 * 968);
static_assert(offsetof(adresse1, kz) == 2 * 983);

// Second address (tag "ADRESSE2    "): the first 427 characters of the
// first address's layout.
struct adresse2 {
  FixedText<12> satzart;
  FixedText<15> kenn[2];
  FixedText<50> zeile[5];
  FixedText<20> feld20;
  FixedText<50> feld50[2];
  FixedText<15> fueller1;
};
static_assert(sizeof(adresse2) == 854);
static_assert(offsetof(adresse2, zeile) == offsetof(adresse1, zeile));
static_assert(offsetof(adresse2, fueller1) == offsetof(adresse1, fueller1));

// The document's representatives (tag "VERTRETER   ").
struct vertreterliste {
  FixedText<12> satzart;
  FixedText<15> vertreter[4];
};
static_assert(sizeof(vertreterliste) == 144);
static_assert(offsetof(vertreterliste, vertreter) == 2 * 12);

// Delivery dates of a document (tag "TERMINE     "): weeks as year and week
// (6 digits), dates as year, month, day (8 digits) and two blanks. The
// fourth pair carries no name of its own; the order management reads it.
struct termine {
  FixedText<12> satzart;
  FixedText<6> ltwoche1;
  FixedText<10> ltdatum1;
  FixedText<6> ltwoche2;
  FixedText<10> ltdatum2;
  FixedText<6> ltwoche3;
  FixedText<10> ltdatum3;
  FixedText<3> fueller1;
  FixedText<6> ltwoche4;
  FixedText<10> ltdatum4;
  FixedText<50> fueller2[4];
  FixedText<1> fueller3;
  FixedText<25> fueller4;
  FixedText<20> fueller5;
};
static_assert(sizeof(termine) == 650);
static_assert(offsetof(termine, ltwoche1) == 24);
static_assert(offsetof(termine, ltdatum1) == 36);
static_assert(offsetof(termine, ltwoche2) == 56);
static_assert(offsetof(termine, ltdatum2) == 68);
static_assert(offsetof(termine, ltwoche3) == 88);
static_assert(offsetof(termine, ltdatum3) == 100);
static_assert(offsetof(termine, fueller1) == 120);
static_assert(offsetof(termine, ltwoche4) == 126);
static_assert(offsetof(termine, ltdatum4) == 138);
static_assert(offsetof(termine, fueller2) == 158);
static_assert(offsetof(termine, fueller3) == 558);
static_assert(offsetof(termine, fueller4) == 560);
static_assert(offsetof(termine, fueller5) == 610);

// Accounting record of a document (tag "FIBU        "). The two accounts
// are what the order management of kinds 05 and 06 keeps.
struct fibu {
  FixedText<12> satzart;
  FixedText<15> konto[2];
  FixedText<5> fueller1[2];
  FixedText<48> fueller2;
};
static_assert(sizeof(fibu) == 200);
static_assert(offsetof(fibu, konto) == 2 * 12);
static_assert(offsetof(fibu, fueller1) == 2 * 42);
static_assert(offsetof(fibu, fueller2) == 2 * 52);
