// Records of the user's settings that the host keeps per user: the discount
// defaults, the master-data defaults of each material system and the small
// setting records of the host's screens. The module copies most of them
// whole; only the fields it reads or sets carry names.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

// The user's default discount texts.
struct benutzerabschlag {
  FixedText<12> benutzerschluessel;
  FixedText<35> zeilentext[20];
  FixedText<35> stufenbezeichnung[10];
};
static_assert(sizeof(benutzerabschlag) == 2124);
static_assert(offsetof(benutzerabschlag, zeilentext) == 24);
static_assert(offsetof(benutzerabschlag, stufenbezeichnung) == 1424);

// Master-data defaults; apart from the tag the layouts belong to the host.
// The order management keeps `feld7` of the general record and `feld8` of
// the wood record.
struct grunddatenallgemein {
  FixedText<12> satzart;
  FixedText<17> fueller1;
  FixedText<7> feld7;
  FixedText<110> fueller2;
};
static_assert(sizeof(grunddatenallgemein) == 292);
static_assert(offsetof(grunddatenallgemein, feld7) == 2 * 29);

struct grunddatenholz {
  FixedText<12> satzart;
  FixedText<554> fueller1;
  FixedText<8> feld8;
  FixedText<826> fueller2;
};
static_assert(sizeof(grunddatenholz) == 2800);
static_assert(offsetof(grunddatenholz, feld8) == 2 * 566);

struct grunddatenholzalu {
  FixedText<12> satzart;
  FixedText<1388> fueller1;
};
static_assert(sizeof(grunddatenholzalu) == 2800);

// Plastic and aluminium share this layout.
struct grunddatenkunst {
  FixedText<12> satzart;
  FixedText<207> fueller1;
  FixedText<2> eintragkz[9];
  FixedText<20> eintragname[9];
  FixedText<983> fueller2;
};
static_assert(sizeof(grunddatenkunst) == 2800);
static_assert(offsetof(grunddatenkunst, eintragkz) == 438);
static_assert(offsetof(grunddatenkunst, eintragname) == 474);

// Printer choices; the first of the five fields is the host's alone.
struct benutzerdatei {
  FixedText<12> fueller1;
  FixedText<2> druckerwahl[5];
  FixedText<53> fueller2;
};
static_assert(sizeof(benutzerdatei) == 150);
static_assert(offsetof(benutzerdatei, druckerwahl) == 24);

// Calculation switches; the planned-time switches use the same record.
struct kalkwerte {
  FixedText<12> fueller1;
  FixedText<1> schalter[4];
};
static_assert(sizeof(kalkwerte) == 32);
static_assert(offsetof(kalkwerte, schalter) == 24);

struct preisermittlungwerte {
  FixedText<12> fueller1;
  FixedText<1> schalter[8];
};
static_assert(sizeof(preisermittlungwerte) == 40);
static_assert(offsetof(preisermittlungwerte, schalter) == 24);

struct letztewerte {
  FixedText<12> fueller1;
  LE<short> wert;
};
static_assert(sizeof(letztewerte) == 26);
static_assert(offsetof(letztewerte, wert) == 24);

// Overview column choices.
struct uebersichtswerte {
  FixedText<12> fueller1;
  FixedText<2> spalte[2];
};
static_assert(sizeof(uebersichtswerte) == 32);
static_assert(offsetof(uebersichtswerte, spalte) == 24);
