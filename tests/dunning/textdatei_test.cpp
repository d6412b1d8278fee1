// The order text file: created with its wide spec, opened and closed with
// the position block and the flag in the caller's hands.
#include "aufvwbtr_fixture.h"

#include <Q6Aft/frame/codes.h>
#include <Q6Aft/records/order_text.h>
#include <recman/engine.h>

#include <fstream>

namespace {

class Textdatei : public AufvwbtrTest {
 public:
  std::filesystem::path pfad() { return inst.dir / "AUFVW" / "AUFVWTXT.DTA"; }

  short anlegen() {
    short status = -1;
    P_auftdateitextcreate(status);
    return status;
  }
  void oeffnen() { P_auftdateitextopen(satz, status, posblock, offen); }
  void schliessen() { P_auftdateitextclose(satz, status, posblock, offen); }

  // A record as the host writes it, on a position block of its own.
  short einfuegen(const char* schluessel, const char* text) {
    B_String pb(u' ', 128), name = inst.context.GetBereichS().gA(1, 2) + B_String(u"AUFVWTXT.DTA "), none;
    short st = 0, laenge = 0;
    P_btrvfar(0, st, pb, 0, 0, laenge, name, 0, true);
    if (st != 0) return st;
    auftvtxt r{};
    r.textschluessel = B_String::fromUtf8(schluessel);
    r.textzeile = B_String::fromUtf8(text);
    B_BufferAddress adresse(r);
    B_String key = r.textschluessel.str();
    laenge = sizeof r;
    short ergebnis = 0;
    P_btrvfar(2, ergebnis, pb, adresse.lo(), adresse.hi(), laenge, key, 0, true);
    laenge = 0;
    P_btrvfar(1, st, pb, 0, 0, laenge, none, 0, true);
    return ergebnis;
  }
  // Keys of the file in key order, read by another program.
  std::vector<std::string> schluessel() {
    recman::Engine engine;
    recman::PositionBlock block;
    std::vector<std::string> out;
    if (engine.open(block, pfad().string()) != 0) return out;
    std::vector<unsigned char> puffer(512);
    std::u16string key(10, u' ');
    for (int op = 12;; op = 6) {
      uint16_t laenge = static_cast<uint16_t>(puffer.size());
      if (engine.call(op, block, puffer.data(), laenge, key, 0) != 0) break;
      out.push_back(B_String(key).rTrim().utf8());
    }
    engine.close(block);
    return out;
  }

  B_Array<auftvtxt, B_ArrayChecked> satz;
  B_String posblock;
  short status = -1, offen = -1;
};

TEST_F(Textdatei, CreateWritesTheWideSpecWithTheGermanSequence) {
  fehlerZeile() = 99;
  EXPECT_EQ(anlegen(), 0);
  EXPECT_EQ(fehlerZeile(), 99);
  EXPECT_TRUE(inst.port->statusTexts().empty());

  recman::Engine engine;
  recman::PositionBlock block;
  ASSERT_EQ(engine.open(block, pfad().string()), 0);
  recman::FileSpec spec;
  uint64_t saetze = 1;
  ASSERT_EQ(engine.spec(block, spec, saetze), 0);
  engine.close(block);
  EXPECT_EQ(saetze, 0u);
  EXPECT_EQ(spec.recordLength, 10);
  EXPECT_EQ(spec.pageSize, 512);
  EXPECT_EQ(spec.fileFlags, 1);
  EXPECT_EQ(spec.preallocatedPages, 0);
  ASSERT_EQ(spec.keys.size(), 1u);
  ASSERT_EQ(spec.keys[0].segments.size(), 1u);
  const recman::Segment& s = spec.keys[0].segments[0];
  EXPECT_EQ(s.position, 1);
  EXPECT_EQ(s.length, 10);
  EXPECT_EQ(s.flags, 288);
  EXPECT_EQ(s.type, recman::keytype::string);
  EXPECT_EQ(s.nullValue, 0);
  ASSERT_TRUE(spec.acs.has_value());

  // The sequence is the installation's DEUTSCH.ALT: name and weights.
  std::ifstream in(inst.dir / "SYSTEM" / "DEUTSCH.ALT", std::ios::binary);
  std::string alt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(alt.size(), 265u);
  EXPECT_EQ(spec.acs->name, alt.substr(1, 8));
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(spec.acs->weights[i], static_cast<uint8_t>(alt[9 + i])) << i;
}

TEST_F(Textdatei, RecordsLongerThanTheFixedPartSortInGermanOrder) {
  ASSERT_EQ(anlegen(), 0);
  EXPECT_EQ(einfuegen("Zange", "Werkzeug"), 0);
  EXPECT_EQ(einfuegen("\xc3\x96lkanne", "Pflege"), 0);  // "Ölkanne"
  EXPECT_EQ(einfuegen("Pinsel", "Farbe"), 0);
  EXPECT_EQ(einfuegen("Pinsel", "doppelt"), 5);  // unique key
  EXPECT_EQ(schluessel(), (std::vector<std::string>{"\xc3\x96lkanne", "Pinsel", "Zange"}));
}

TEST_F(Textdatei, CreatingAgainReplacesTheFileUnlessItIsOpen) {
  ASSERT_EQ(anlegen(), 0);
  ASSERT_EQ(einfuegen("Notiz", "alt"), 0);
  EXPECT_EQ(anlegen(), 0);
  EXPECT_TRUE(schluessel().empty());

  // Open on a block of the caller: the file is not replaced under it.
  oeffnen();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(anlegen(), 85);
  schliessen();
  EXPECT_EQ(status, 0);

  // A folder that is not there: only the status tells.
  std::filesystem::remove_all(inst.dir / "AUFVW");
  short st = anlegen();
  EXPECT_NE(st, 0);
  EXPECT_TRUE(inst.port->statusTexts().empty());
}

TEST_F(Textdatei, OpenSetsTheFlagOnlyOnSuccessAndShowsOtherFailures) {
  std::u16string meldung = u" Auftragstext-Datei konnte nicht ge\u201Dffnet werden";
  const struct Fall {
    const char* name;
    std::function<void(Textdatei&)> vorher;
    bool offen, meldet;
  } faelle[] = {
      {"missing file: 12, silent", [](Textdatei&) {}, false, false},
      {"created file", [](Textdatei& t) { ASSERT_EQ(t.anlegen(), 0); }, true, false},
      {"not a record-manager file",
       [](Textdatei& t) { std::ofstream(t.pfad(), std::ios::binary) << std::string(4096, 'x'); }, false, true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove(pfad());
    inst.port->clear();
    f.vorher(*this);
    offen = 1;  // open starts from "closed"
    status = -1;
    posblock = u"alt";
    fehlerZeile() = 99;
    oeffnen();
    EXPECT_EQ(fehlerZeile(), 99);
    EXPECT_EQ(offen, f.offen ? 1 : 0);
    EXPECT_EQ(posblock.len(), 128);
    if (f.offen) {
      EXPECT_EQ(status, 0);
      EXPECT_NE(posblock, B_String(u' ', 128));
    } else if (!f.meldet) {
      EXPECT_EQ(status, 12);
    } else {
      EXPECT_NE(status, 0);
      EXPECT_NE(status, 12);
    }
    if (f.meldet) {
      ASSERT_EQ(inst.port->statusTexts().size(), 1u);
      EXPECT_EQ(inst.port->statusTexts()[0].text, u"Status:" + B_Str(status).str() + meldung);
      EXPECT_TRUE(inst.port->statusTexts()[0].second.empty());
    } else {
      EXPECT_TRUE(inst.port->statusTexts().empty());
    }
    if (offen == 1) schliessen();
  }
}

TEST_F(Textdatei, CloseKeepsTheFlagSoASecondCloseCallsAgain) {
  ASSERT_EQ(anlegen(), 0);
  oeffnen();
  ASSERT_EQ(status, 0);
  ASSERT_EQ(offen, 1);
  fehlerZeile() = 99;
  schliessen();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(offen, 1);
  EXPECT_EQ(fehlerZeile(), 99);
  // The block is dead now: the record manager says so.
  schliessen();
  EXPECT_EQ(status, 3);
  EXPECT_EQ(offen, 1);

  // With the flag not 1 nothing is called and the status is 0.
  offen = 0;
  status = 77;
  schliessen();
  EXPECT_EQ(status, 0);

  // The file is whole after the close: another program opens it exclusively.
  recman::Engine engine;
  recman::PositionBlock block;
  EXPECT_EQ(engine.open(block, pfad().string(), recman::mode::exclusive), 0);
  engine.close(block);
}

// The sequence is read first: without it nothing is created, and the error
// names the read.
TEST_F(Textdatei, WithoutTheCollatingSequenceNothingIsCreated) {
  std::filesystem::remove(inst.dir / "SYSTEM" / "DEUTSCH.ALT");
  fehlerZeile() = 99;
  short st = -1;
  EXPECT_THROW(P_auftdateitextcreate(st), B_RuntimeError);
  EXPECT_EQ(fehlerZeile(), q6::code::P_deutschaltlesen);
  EXPECT_FALSE(std::filesystem::exists(pfad()));
}

}  // namespace
