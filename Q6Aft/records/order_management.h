// Order-management records: one record type per document kind "01" to "06",
// all beginning with the same 420-character head that the nine keys index,
// and the records the file operations use (creation spec, message texts).
//
// Every field is text (packed integers are two characters). A repeated field
// whose elements lie side by side is an array (element i is name[i - 1]);
// one whose elements lie apart or differ in width has a field per element
// (vertreter1 ...).
// Unnamed fields are fillers at their widths; they travel unchanged.
#pragma once

#include <Pevra/FixedText.h>

#include <cstddef>

// Offsets of the derived record types are checked with offsetof on purpose:
// the head is the first and only base, so the layout is a plain sequence.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The common head, character offsets 0 to 419.
struct auftverwkopf {
  FixedText<8> belegnr;          // key 0
  FixedText<15> adrkenn[2];      // key 1 on the first
  FixedText<30> adrzeile3;       // key 2
  FixedText<25> adrzeile2;
  FixedText<25> adrzeile4;
  FixedText<30> adrzeile5;
  FixedText<8> adrfeld1;
  FixedText<30> adrfeld2;
  FixedText<15> adrfeld3;
  FixedText<4> adrfeld4;
  FixedText<30> adr2zeile3;      // key 7
  FixedText<8> termindatum1;     // 8-digit dates, 6-digit weeks
  FixedText<6> terminwoche1;     // key 8
  FixedText<8> termindatum2;
  FixedText<6> terminwoche2;
  FixedText<8> termindatum3;
  FixedText<6> terminwoche3;
  FixedText<8> termindatum4;
  FixedText<6> terminwoche4;
  FixedText<30> bearbeitername;
  FixedText<8> kopfdatum[4];     // first capture, latest capture; key 3 on the third
  FixedText<3> adrcode3;
  FixedText<3> adrzahl1;         // three numbers of unequal width
  FixedText<3> adrzahl2;
  FixedText<5> adrzahl3;
  FixedText<10> adrfeld5;
  FixedText<3> belegstatus;      // key 4
  FixedText<4> kennung[2];       // keys 5 and 6
  FixedText<8> holzwert;
  FixedText<8> allgwert;
  FixedText<8> kopffeld[2];
};
static_assert(sizeof(auftverwkopf) == 2 * 420);
static_assert(offsetof(auftverwkopf, adrkenn) == 2 * 8);
static_assert(offsetof(auftverwkopf, adrzeile3) == 2 * 38);
static_assert(offsetof(auftverwkopf, adrzeile2) == 2 * 68);
static_assert(offsetof(auftverwkopf, adrzeile4) == 2 * 93);
static_assert(offsetof(auftverwkopf, adrzeile5) == 2 * 118);
static_assert(offsetof(auftverwkopf, adrfeld1) == 2 * 148);
static_assert(offsetof(auftverwkopf, adrfeld2) == 2 * 156);
static_assert(offsetof(auftverwkopf, adrfeld3) == 2 * 186);
static_assert(offsetof(auftverwkopf, adrfeld4) == 2 * 201);
static_assert(offsetof(auftverwkopf, adr2zeile3) == 2 * 205);
static_assert(offsetof(auftverwkopf, termindatum1) == 2 * 235);
static_assert(offsetof(auftverwkopf, terminwoche1) == 2 * 243);
static_assert(offsetof(auftverwkopf, termindatum2) == 2 * 249);
static_assert(offsetof(auftverwkopf, terminwoche2) == 2 * 257);
static_assert(offsetof(auftverwkopf, termindatum3) == 2 * 263);
static_assert(offsetof(auftverwkopf, terminwoche3) == 2 * 271);
static_assert(offsetof(auftverwkopf, termindatum4) == 2 * 277);
static_assert(offsetof(auftverwkopf, terminwoche4) == 2 * 285);
static_assert(offsetof(auftverwkopf, bearbeitername) == 2 * 291);
static_assert(offsetof(auftverwkopf, kopfdatum) == 2 * 321);
static_assert(offsetof(auftverwkopf, adrcode3) == 2 * 353);
static_assert(offsetof(auftverwkopf, adrzahl1) == 2 * 356);
static_assert(offsetof(auftverwkopf, adrzahl2) == 2 * 359);
static_assert(offsetof(auftverwkopf, adrzahl3) == 2 * 362);
static_assert(offsetof(auftverwkopf, adrfeld5) == 2 * 367);
static_assert(offsetof(auftverwkopf, belegstatus) == 2 * 377);
static_assert(offsetof(auftverwkopf, kennung) == 2 * 380);
static_assert(offsetof(auftverwkopf, holzwert) == 2 * 388);
static_assert(offsetof(auftverwkopf, allgwert) == 2 * 396);
static_assert(offsetof(auftverwkopf, kopffeld) == 2 * 404);

// Characters 420 to 594, shared by the layouts of kinds 01, 02, 05 and 06;
// no field of it is named.
struct auftverwmitte {
  FixedText<15> fueller1[2];
  FixedText<8> fueller2;
  FixedText<15> fueller3[3];
  FixedText<7> fueller4[3];
  FixedText<15> fueller5;
  FixedText<7> fueller6[8];
};
static_assert(sizeof(auftverwmitte) == 2 * 175);

// Kind 01, 800 characters.
struct auftverw01 : auftverwkopf {
  auftverwmitte mitte;
  FixedText<2> fueller1;
  FixedText<8> fueller2;
  FixedText<15> fueller3;
  FixedText<1> fueller4;
  FixedText<15> fueller5[2];
  FixedText<6> fueller6;
  FixedText<15> vertreter[4];
  FixedText<1> adrkz;
  FixedText<2> fueller7;
  FixedText<25> fueller8;
  FixedText<1> fueller9;
  FixedText<15> wert1;
  FixedText<15> wert2;
  FixedText<7> wertprozent;
  FixedText<2> endzahl;  // packed integer
  FixedText<15> fueller10;
};
static_assert(sizeof(auftverw01) == 1600);
static_assert(offsetof(auftverw01, mitte) == 2 * 420);
static_assert(offsetof(auftverw01, fueller1) == 2 * 595);
static_assert(offsetof(auftverw01, vertreter) == 2 * 657);
static_assert(offsetof(auftverw01, adrkz) == 2 * 717);
static_assert(offsetof(auftverw01, wert1) == 2 * 746);
static_assert(offsetof(auftverw01, wert2) == 2 * 761);
static_assert(offsetof(auftverw01, wertprozent) == 2 * 776);
static_assert(offsetof(auftverw01, endzahl) == 2 * 783);

// Kind 02, the orders, 820 characters.
struct auftverw02 : auftverwkopf {
  auftverwmitte mitte;
  FixedText<2> teilrechnungzaehler;  // decimal text
  FixedText<8> vorgaengerbelegnr;
  FixedText<15> fueller1;
  FixedText<1> fueller2;
  FixedText<15> fueller3[2];
  FixedText<6> fueller4;
  FixedText<15> vertreter1;
  FixedText<15> fueller5;  // not a representative in this kind
  FixedText<15> vertreter2;
  FixedText<15> vertreter3;
  FixedText<15> vertreter4;
  FixedText<1> adrkz;
  FixedText<2> fueller6;
  FixedText<25> fueller7;
  FixedText<4> fueller8;
  FixedText<1> fueller9;
  FixedText<1> rechnungzaehler;  // one digit
  FixedText<1> fueller10;
  FixedText<15> wert1;
  FixedText<15> wert2;
  FixedText<7> wertprozent;
  FixedText<1> fueller11;
  FixedText<2> endzahl;         // packed integer
  FixedText<2> mawizaehler[2];  // packed integers
  FixedText<9> fueller12;
};
static_assert(sizeof(auftverw02) == 1640);
static_assert(offsetof(auftverw02, teilrechnungzaehler) == 2 * 595);
static_assert(offsetof(auftverw02, vorgaengerbelegnr) == 2 * 597);
static_assert(offsetof(auftverw02, vertreter1) == 2 * 657);
static_assert(offsetof(auftverw02, vertreter2) == 2 * 687);
static_assert(offsetof(auftverw02, vertreter3) == 2 * 702);
static_assert(offsetof(auftverw02, vertreter4) == 2 * 717);
static_assert(offsetof(auftverw02, adrkz) == 2 * 732);
static_assert(offsetof(auftverw02, rechnungzaehler) == 2 * 765);
static_assert(offsetof(auftverw02, wert1) == 2 * 767);
static_assert(offsetof(auftverw02, wert2) == 2 * 782);
static_assert(offsetof(auftverw02, wertprozent) == 2 * 797);
static_assert(offsetof(auftverw02, endzahl) == 2 * 805);
static_assert(offsetof(auftverw02, mawizaehler) == 2 * 807);
static_assert(offsetof(auftverw02, fueller12) == 2 * 811);

// Kind 03, 466 characters.
struct auftverw03 : auftverwkopf {
  FixedText<8> vorgaengerbelegnr;
  FixedText<1> fueller1;
  FixedText<2> fueller2;
  FixedText<25> fueller3;
  FixedText<4> fueller4;
  FixedText<1> fueller5;
  FixedText<5> fueller6;
};
static_assert(sizeof(auftverw03) == 932);
static_assert(offsetof(auftverw03, vorgaengerbelegnr) == 2 * 420);
static_assert(offsetof(auftverw03, fueller6) == 2 * 461);

// Kind 04, 548 characters.
struct auftverw04 : auftverwkopf {
  FixedText<15> fueller1[3];
  FixedText<1> fueller2;
  FixedText<15> fueller3[2];
  FixedText<6> fueller4;
  FixedText<8> vorgaengerbelegnr;
  FixedText<1> fueller5;
  FixedText<2> fueller6;
  FixedText<25> fueller7;
  FixedText<10> fueller8;
};
static_assert(sizeof(auftverw04) == 1096);
static_assert(offsetof(auftverw04, fueller2) == 2 * 465);
static_assert(offsetof(auftverw04, fueller4) == 2 * 496);
static_assert(offsetof(auftverw04, vorgaengerbelegnr) == 2 * 502);
static_assert(offsetof(auftverw04, fueller8) == 2 * 538);

// Kind 05, the invoices, 3161 characters (the file's fixed part is shorter).
struct auftverw05 : auftverwkopf {
  struct block1 {
    FixedText<35> fueller1;
    FixedText<15> fueller2;
    FixedText<15> fueller3;
    FixedText<35> fueller4;
  };
  struct block2 {
    FixedText<8> fueller1;
    FixedText<15> fueller2;
    FixedText<1> fueller3;
    FixedText<30> fueller4;
    FixedText<10> fueller5;
    FixedText<15> fueller6;
    FixedText<10> fueller7;
    FixedText<11> fueller8;
  };
  auftverwmitte mitte;
  FixedText<1> teilrechnung;  // "J" for a partial invoice
  FixedText<1> modus2kz;      // "J" once captured in mode 2
  FixedText<8> vorgaengerbelegnr;
  FixedText<15> fueller1;
  FixedText<1> fueller2;
  FixedText<15> fueller3[2];
  FixedText<6> fueller4;
  FixedText<15> vertreter1;
  FixedText<8> mahntext8;
  FixedText<8> fueller5;
  FixedText<15> fueller6[3];
  FixedText<15> mahntext15;
  FixedText<15> fueller7;
  FixedText<1> mahnzeichen1;
  FixedText<1> mahnzeichen2;
  FixedText<8> fueller8;
  block1 bloecke1[10];
  block2 bloecke2[12];
  FixedText<15> fibukonto[2];
  FixedText<15> vertreter2;
  FixedText<15> vertreter3;
  FixedText<15> vertreter4;
  FixedText<1> adrkz;
  FixedText<2> fueller9;
  FixedText<25> fueller10;
  FixedText<1> modus1kz;  // "1" when mode 1 found no address
  FixedText<15> wert1;
  FixedText<15> wert2;
  FixedText<7> wertprozent;
  FixedText<1> modus3kz;  // "1" once captured in mode 3
  FixedText<15> fueller11;
  FixedText<8> fueller12[2];
  FixedText<15> fueller13;
};
static_assert(sizeof(auftverw05::block1) == 2 * 100 && sizeof(auftverw05::block2) == 2 * 100);
static_assert(sizeof(auftverw05) == 6322);
static_assert(offsetof(auftverw05, teilrechnung) == 2 * 595);
static_assert(offsetof(auftverw05, modus2kz) == 2 * 596);
static_assert(offsetof(auftverw05, vorgaengerbelegnr) == 2 * 597);
static_assert(offsetof(auftverw05, vertreter1) == 2 * 657);
static_assert(offsetof(auftverw05, mahntext8) == 2 * 672);
static_assert(offsetof(auftverw05, fueller6) == 2 * 688);
static_assert(offsetof(auftverw05, mahntext15) == 2 * 733);
static_assert(offsetof(auftverw05, mahnzeichen1) == 2 * 763);
static_assert(offsetof(auftverw05, mahnzeichen2) == 2 * 764);
static_assert(offsetof(auftverw05, bloecke1) == 2 * 773);
static_assert(offsetof(auftverw05, bloecke2) == 2 * 1773);
static_assert(offsetof(auftverw05, fibukonto) == 2 * 2973);
static_assert(offsetof(auftverw05, vertreter2) == 2 * 3003);
static_assert(offsetof(auftverw05, vertreter3) == 2 * 3018);
static_assert(offsetof(auftverw05, vertreter4) == 2 * 3033);
static_assert(offsetof(auftverw05, adrkz) == 2 * 3048);
static_assert(offsetof(auftverw05, modus1kz) == 2 * 3076);
static_assert(offsetof(auftverw05, wert1) == 2 * 3077);
static_assert(offsetof(auftverw05, wert2) == 2 * 3092);
static_assert(offsetof(auftverw05, wertprozent) == 2 * 3107);
static_assert(offsetof(auftverw05, modus3kz) == 2 * 3114);
static_assert(offsetof(auftverw05, fueller12) == 2 * 3130);
static_assert(offsetof(auftverw05, fueller13) == 2 * 3146);

// Kind 06, 1570 characters; up to character 764 the widths of kind 05.
struct auftverw06 : auftverwkopf {
  struct block1 {
    FixedText<35> fueller1;
    FixedText<15> fueller2;
    FixedText<15> fueller3;
  };
  auftverwmitte mitte;
  FixedText<2> fueller1;
  FixedText<8> vorgaengerbelegnr;
  FixedText<15> fueller2;
  FixedText<1> fueller3;
  FixedText<15> fueller4[2];
  FixedText<6> fueller5;
  FixedText<15> vertreter1;
  FixedText<8> fueller6[2];
  FixedText<15> fueller7[5];
  FixedText<1> fueller8[2];
  block1 bloecke1[10];
  FixedText<15> fibukonto[2];
  FixedText<15> vertreter2;
  FixedText<15> vertreter3;
  FixedText<15> vertreter4;
  FixedText<1> adrkz;
  FixedText<2> fueller9;
  FixedText<25> fueller10;
  FixedText<15> wert1;
  FixedText<15> wert2;
  FixedText<7> wertprozent;
  FixedText<15> fueller11;
};
static_assert(sizeof(auftverw06::block1) == 2 * 65);
static_assert(sizeof(auftverw06) == 3140);
static_assert(offsetof(auftverw06, vorgaengerbelegnr) == 2 * 597);
static_assert(offsetof(auftverw06, vertreter1) == 2 * 657);
static_assert(offsetof(auftverw06, fueller8) == 2 * 763);
static_assert(offsetof(auftverw06, bloecke1) == 2 * 765);
static_assert(offsetof(auftverw06, fibukonto) == 2 * 1415);
static_assert(offsetof(auftverw06, vertreter2) == 2 * 1445);
static_assert(offsetof(auftverw06, vertreter3) == 2 * 1460);
static_assert(offsetof(auftverw06, vertreter4) == 2 * 1475);
static_assert(offsetof(auftverw06, adrkz) == 2 * 1490);
static_assert(offsetof(auftverw06, wert1) == 2 * 1518);
static_assert(offsetof(auftverw06, wert2) == 2 * 1533);
static_assert(offsetof(auftverw06, wertprozent) == 2 * 1548);
static_assert(offsetof(auftverw06, fueller11) == 2 * 1555);

#pragma GCC diagnostic pop

// The creation spec of an order-management file (790 bytes). Key positions
// count characters from 1.
struct schluesselsegment {
  LE<short> position;
  LE<short> laenge;
  LE<short> flags;
  FixedText<4> fueller1;
  FixedText<1> erweitertertyp;  // code 0 = text
  FixedText<1> nullwert;
  FixedText<4> reserviert;
};
static_assert(sizeof(schluesselsegment) == 26);
static_assert(offsetof(schluesselsegment, erweitertertyp) == 14);
static_assert(offsetof(schluesselsegment, nullwert) == 16);
static_assert(offsetof(schluesselsegment, reserviert) == 18);

struct dateispezifikation {
  LE<short> satzlaenge;
  LE<short> seitengroesse;
  LE<short> schluesselanzahl;
  FixedText<4> fueller1;
  LE<short> dateiflags;
  FixedText<2> reserviert;
  LE<short> vorbelegteseiten;
  schluesselsegment schluessel[9];
  FixedText<267> sortierfolge;  // the alternate collating sequence
};
static_assert(sizeof(dateispezifikation) == 790);
static_assert(offsetof(dateispezifikation, seitengroesse) == 2);
static_assert(offsetof(dateispezifikation, schluesselanzahl) == 4);
static_assert(offsetof(dateispezifikation, fueller1) == 6);
static_assert(offsetof(dateispezifikation, dateiflags) == 14);
static_assert(offsetof(dateispezifikation, reserviert) == 16);
static_assert(offsetof(dateispezifikation, vorbelegteseiten) == 20);
static_assert(offsetof(dateispezifikation, schluessel) == 22);
static_assert(offsetof(dateispezifikation, sortierfolge) == 256);

// Message texts from the host's text store; the first text of each is not
// shown.
struct auftopentexte {  // open failure on the status line ("AUFVWBTR" 1)
  FixedText<14> text1;
  FixedText<7> text2;   // before the status
  FixedText<55> text3;  // after the status
};
static_assert(sizeof(auftopentexte) == 152);

struct auftmeldungtexte {  // failure alerts of the capture ("AUFVWBTR" 4, 5)
  FixedText<14> text1;
  FixedText<60> text2;
  FixedText<15> text3;
};
static_assert(sizeof(auftmeldungtexte) == 178);

struct auftmodus1text {  // address text of an invoice in mode 1 ("AUFVWBTR" 2)
  FixedText<14> text1;
  FixedText<30> text2;
};
static_assert(sizeof(auftmodus1text) == 88);
