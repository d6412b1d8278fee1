// Opening, creating, closing and accessing the order-management files.
#include "common.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/frame.h>

#include <cstddef>

namespace {

using q6::Frame;

constexpr short kSpezLaenge = sizeof(dateispezifikation);

B_String positionsblock() { return B_String(u' ', 128); }

// Record length of a file's creation spec; 0 for an unknown file number.
short satzlaenge(const B_String& dateinr) {
  if (dateinr == B_String(u"01")) return 1600;
  if (dateinr == B_String(u"02")) return 1640;
  if (dateinr == B_String(u"03")) return 932;
  if (dateinr == B_String(u"04")) return 1096;
  if (dateinr == B_String(u"05")) return 1752;  // fixed part; the records are longer
  if (dateinr == B_String(u"06")) return 3140;
  return 0;
}

// Module table 7 to 12 of the file number.
void dateitabelleDimensionieren(const B_String& dateinr) {
  namespace tab = q6::tab;
  if (dateinr == B_String(u"01")) tab::datei01.redim(1, 1, 1);
  else if (dateinr == B_String(u"02")) tab::datei02.redim(1, 1, 1);
  else if (dateinr == B_String(u"03")) tab::datei03.redim(1, 1, 1);
  else if (dateinr == B_String(u"04")) tab::datei04.redim(1, 1, 1);
  else if (dateinr == B_String(u"05")) tab::datei05.redim(1, 1, 1);
  else if (dateinr == B_String(u"06")) tab::datei06.redim(1, 1, 1);
}

struct Schluesseldef {
  short position, laenge, flags;
};
// Unique, modifiable, extended type, alternate collating sequence; the
// others allow duplicates as well.
constexpr Schluesseldef kSchluessel[9] = {
    {1, 8, 0x122},   {9, 15, 0x123},  {39, 30, 0x123}, {338, 8, 0x123},  {378, 3, 0x123},
    {381, 4, 0x123}, {385, 4, 0x123}, {206, 30, 0x123}, {244, 6, 0x123},
};

// Each key covers its field of the head exactly.
constexpr bool deckt(const Schluesseldef& s, size_t byteOffset, size_t bytes) {
  return static_cast<size_t>(s.position - 1) * 2 == byteOffset && static_cast<size_t>(s.laenge) * 2 == bytes;
}
static_assert(deckt(kSchluessel[0], offsetof(auftverwkopf, belegnr), sizeof(auftverwkopf::belegnr)));
static_assert(deckt(kSchluessel[1], offsetof(auftverwkopf, adrkenn), sizeof(FixedText<15>)));
static_assert(deckt(kSchluessel[2], offsetof(auftverwkopf, adrzeile3), sizeof(auftverwkopf::adrzeile3)));
static_assert(deckt(kSchluessel[3], offsetof(auftverwkopf, kopfdatum) + 2 * sizeof(FixedText<8>), 16));
static_assert(deckt(kSchluessel[4], offsetof(auftverwkopf, belegstatus), sizeof(auftverwkopf::belegstatus)));
static_assert(deckt(kSchluessel[5], offsetof(auftverwkopf, kennung), sizeof(FixedText<4>)));
static_assert(deckt(kSchluessel[6], offsetof(auftverwkopf, kennung) + sizeof(FixedText<4>), 8));
static_assert(deckt(kSchluessel[7], offsetof(auftverwkopf, adr2zeile3), sizeof(auftverwkopf::adr2zeile3)));
static_assert(deckt(kSchluessel[8], offsetof(auftverwkopf, terminwoche1), sizeof(auftverwkopf::terminwoche1)));

void segmentFuellen(schluesselsegment& s, const Schluesseldef& d) {
  s.position = d.position;
  s.laenge = d.laenge;
  s.flags = d.flags;
  s.fueller1 = u"";
  s.erweitertertyp.set(0, 0);  // text
  s.nullwert = u" ";
  s.reserviert = u"";
}

// The create of P_auftdateicreate. Key number 0 replaces an existing file,
// -1 leaves it as it is and gives 59.
void dateiAnlegen(const B_String& dateiname, short& status, short satzlaenge, short schluesselnr) {
  Frame frame(q6::code::P_auftdateicreate, 200);
  B_Array<dateispezifikation, B_ArrayChecked> spez;
  spez.redim(1, 0, 1);
  B_String folge;
  P_deutschaltlesen(folge);

  Frame::line(210);
  dateispezifikation& s = spez.gA(1, 1);
  s.satzlaenge = satzlaenge;
  s.seitengroesse = 2560;
  s.schluesselanzahl = 9;
  s.fueller1 = u"";
  s.dateiflags = 5;  // variable-length records, pre-allocation
  s.reserviert = u"";
  s.vorbelegteseiten = 10;
  for (int k = 0; k < 9; ++k) {
    Frame::line(210 + 10 * k);
    segmentFuellen(s.schluessel[k], kSchluessel[k]);
  }

  Frame::line(295);
  s.sortierfolge = folge;
  B_String posblock = positionsblock();
  status = 0;
  short laenge = kSpezLaenge;
  B_String key = dateiname;
  P_btrvfar(14, status, posblock, spez.addrLo(1), spez.addrHi(1), laenge, key, schluesselnr, true);
}

}  // namespace

extern "C" {

void P_auftdateiopen(B_String& dateiname, B_String& posblock, short& offen, short& status, B_String& dateinr) {
  Frame frame(q6::code::P_auftdateiopen, 1100);
  QSaveGosubStack gosubStack;
  dateitabelleDimensionieren(dateinr);

  auto& texte = q6::tab::opentexte;
  texte.redim(1, 1, 1);
  P_fuellentext(texte.addrLo(1), texte.addrHi(1), B_String(u"AUFVWBTR1"), sizeof(auftopentexte));

  offen = 0;
  posblock = positionsblock();
  status = 0;

  short laenge = 0;
  auto oeffnen = [&] {
    Frame::line(1150);
    laenge = satzlaenge(dateinr);
    if (laenge == 0) return;
    short datenlaenge = 0;
    B_String key = dateiname;
    P_btrvfar(0, status, posblock, 0, 0, datenlaenge, key, 0, true);
  };
  auto meldung = [&] {
    Frame::line(1160);
    const auftopentexte& t = texte.gA(1, 1);
    P_statuszeile(t.text2.str() + B_Str(status) + t.text3.str(), B_String());
  };

  Frame::line(1110);
  q6::gosub(oeffnen);
  if (status == 0) {
    offen = 1;
  } else if (status == 12) {
    Frame::line(1120);
    // Several workstations may meet here on the first use of a kind: the
    // file is created only where there is none, and one that another
    // workstation created meanwhile (59) is opened like any other.
    dateiAnlegen(dateiname, status, laenge, -1);
    if (status == 0 || status == 59) {
      posblock = positionsblock();
      status = 0;
      Frame::line(1130);
      q6::gosub(oeffnen);
      if (status == 0) offen = 1;
      else q6::gosub(meldung);
    } else {
      q6::gosub(meldung);
    }
  } else {
    q6::gosub(meldung);
  }
  texte.erase();
}

void P_auftdateicreate(B_String& dateiname, short& status, B_String& /*dateinr*/, short& satzlaenge) {
  dateiAnlegen(dateiname, status, satzlaenge, 0);
}

void P_auftdateiclose(B_String& /*dateiname*/, B_String& posblock, short& offen, short& status) {
  Frame frame(q6::code::P_auftdateiclose, 100);
  status = 0;
  if (offen != 1) return;
  short laenge = 0;
  B_String key;
  P_btrvfar(1, status, posblock, 0, 0, laenge, key, 0, true);
}

void P_auftdateizugriff(short& operation, short& schluesselnr, B_String& schluessel, short& datenlaenge,
                        short& adresselo, short& adressehi, B_String& posblock, short& offen, short& status) {
  Frame frame(q6::code::P_auftdateizugriff, 1700);
  if (offen != 1) {
    status = 3;
    return;
  }
  status = 0;
  if (operation == 27) {
    // An unlock names no record: key and buffer of the caller do not matter.
    B_String key;
    P_btrvfar(27, status, posblock, 0, 0, datenlaenge, key, schluesselnr, true);
    return;
  }
  P_btrvfar(operation, status, posblock, adresselo, adressehi, datenlaenge, schluessel, schluesselnr, true);
}

}  // extern "C"
