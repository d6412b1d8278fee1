// Opening, creating, closing and accessing order-management files.
#include "aufvwbtr_fixture.h"
#include "aufvwbtr_workstation.h"

#include <Q6Aft/frame/codes.h>
#include <recman/engine.h>

#include <fstream>

namespace {

using Dateien = AufvwbtrTest;

// Runs the open, create, access and close routines for order-management files against files on
// disk and checks what they leave behind. A Datei carries position block, open flag and status
// from oeffnen through zugriff to schliessen, so the calls come in that order. Side effects are
// checked beside the status: the module tables, the texts sent to the message port and the value
// behind fehlerZeile(). The record engine and a second workstation look at the same files
// independently of these routines.
struct Schluessel {
  uint16_t position, laenge, flags;
};
// The order is the key number, because entry k is compared with spec.keys[k]. Positions count from
// 1: the first key covers bytes 1 to 8 and the second starts at byte 9.
constexpr Schluessel kSchluessel[9] = {{1, 8, 0x122},   {9, 15, 0x123},  {39, 30, 0x123},
                                       {338, 8, 0x123}, {378, 3, 0x123}, {381, 4, 0x123},
                                       {385, 4, 0x123}, {206, 30, 0x123}, {244, 6, 0x123}};

TEST_F(Dateien, OpeningAMissingFileCreatesItWithTheGermanSequenceAndOpensIt) {
  std::ifstream in(inst.dir / "SYSTEM" / "DEUTSCH.ALT", std::ios::binary);
  std::string alt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 265 is 1 signature byte, 8 name bytes and 256 weights; the offsets 1 and 9 used below rest on
  // this.
  ASSERT_EQ(alt.size(), 265u);

  const struct {
    const char* art;
    uint16_t satzlaenge;
  } faelle[] = {{"01", 1600}, {"02", 1640}, {"03", 932}, {"04", 1096}, {"05", 1752}, {"06", 3140}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.art);
    ASSERT_FALSE(std::filesystem::exists(pfad(f.art)));
    // A successful open must hand the caller's value back, so 99 has to be there again afterwards.
    fehlerZeile() = 99;
    Datei d = oeffnen(B_String(f.art));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.offen, 1);
    EXPECT_EQ(fehlerZeile(), 99);
    EXPECT_TRUE(q6::tab::opentexte.empty());
    schliessen(d);

    // Reopening through the engine itself checks the layout stored on disk, not what the open
    // routine reports.
    recman::Engine engine;
    recman::PositionBlock block;
    ASSERT_EQ(engine.open(block, pfad(f.art).string()), 0);
    recman::FileSpec spec;
    // Starts at 1 so that the 0 expected below proves the count was filled in.
    uint64_t saetze = 1;
    ASSERT_EQ(engine.spec(block, spec, saetze), 0);
    engine.close(block);
    EXPECT_EQ(saetze, 0u);
    EXPECT_EQ(spec.recordLength, f.satzlaenge);
    EXPECT_EQ(spec.pageSize, 2560);
    EXPECT_EQ(spec.fileFlags, 5);
    EXPECT_EQ(spec.preallocatedPages, 10);
    ASSERT_EQ(spec.keys.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
      ASSERT_EQ(spec.keys[k].segments.size(), 1u) << k;
      const recman::Segment& s = spec.keys[k].segments[0];
      EXPECT_EQ(s.position, kSchluessel[k].position) << k;
      EXPECT_EQ(s.length, kSchluessel[k].laenge) << k;
      EXPECT_EQ(s.flags, kSchluessel[k].flags) << k;
      EXPECT_EQ(s.type, recman::keytype::string) << k;
      EXPECT_EQ(s.nullValue, 0x20) << k;
    }
    ASSERT_TRUE(spec.acs.has_value());
    EXPECT_EQ(spec.acs->name, alt.substr(1, 8));
    // The cast keeps bytes above 127 from turning negative where char is signed.
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(spec.acs->weights[i], static_cast<uint8_t>(alt[9 + i])) << i;
  }
}

TEST_F(Dateien, OpeningDimensionsTheTableOfItsFileOnly) {
  // Table 01 starts erased and table 03 holds an old entry, so both a stray redim and a missing
  // clear would show.
  q6::tab::datei01.erase();
  q6::tab::datei03.redim(1, 1, 1);
  q6::tab::datei03.gA(1, 1).belegnr = u"ALT";
  Datei d = oeffnen(u"03");
  ASSERT_EQ(d.status, 0);
  EXPECT_TRUE(q6::tab::datei01.empty());
  ASSERT_EQ(q6::tab::datei03.count(), 1u);
  EXPECT_EQ(q6::tab::datei03.gA(1, 1).belegnr.at(0), 0);  // freshly cleared
  schliessen(d);

  // A file number outside 01 to 06 opens nothing and reports an open file.
  Datei x = oeffnen(u"07");
  EXPECT_EQ(x.status, 0);
  EXPECT_EQ(x.offen, 1);
  // Status and flag look like a normal open here; the block of 128 blanks is what shows that no
  // file is behind it.
  EXPECT_EQ(x.posblock, B_String(u' ', 128));
  EXPECT_FALSE(std::filesystem::exists(pfad("07")));
  EXPECT_TRUE(q6::tab::datei01.empty());
  EXPECT_TRUE(inst.port->statusTexts().empty());
}

TEST_F(Dateien, AFileThatCannotBeOpenedIsReportedOnTheStatusLine) {
  // The file exists but holds no valid header, so the open fails with something other than 12, the
  // status for a missing file.
  std::ofstream(pfad("01"), std::ios::binary) << std::string(4096, 'x');
  Datei d = oeffnen(u"01");
  EXPECT_NE(d.status, 0);
  EXPECT_NE(d.status, 12);
  EXPECT_EQ(d.offen, 0);
  ASSERT_EQ(inst.port->statusTexts().size(), 1u);
  std::u16string hinten = u" - Auftragsverwaltung kann nicht geöffnet werden";
  // The text has 48 characters, so 7 blanks follow it. The padding counts from after the number,
  // not from the start of the line.
  hinten.resize(55, u' ');
  EXPECT_EQ(inst.port->statusTexts()[0].text, u"Status:" + B_Str(d.status).str() + hinten);
  EXPECT_TRUE(inst.port->statusTexts()[0].second.empty());
  EXPECT_TRUE(q6::tab::opentexte.empty());

  // A file that cannot be created either: its status is the one shown.
  std::filesystem::remove_all(inst.dir / "AUFVW");
  // Drops the first message, so the single one counted below belongs to this open.
  inst.port->clear();
  Datei e = oeffnen(u"02");
  EXPECT_NE(e.status, 0);
  EXPECT_EQ(e.offen, 0);
  ASSERT_EQ(inst.port->statusTexts().size(), 1u);
  EXPECT_EQ(inst.port->statusTexts()[0].text, u"Status:" + B_Str(e.status).str() + hinten);
}

TEST_F(Dateien, ARuntimeErrorInsideOpenLeavesItsCodeAndTheSubroutineCount) {
  inst.context.GetStackIndex() = 100;  // no room for the open subroutine
  fehlerZeile() = 99;
  Datei d;
  d.name = dateiname(u"02");
  d.art = u"02";
  EXPECT_THROW(P_auftdateiopen(d.name, d.posblock, d.offen, d.status, d.art), B_RuntimeError);
  // An error leaves the routine's own code in place of the caller's 99, which tells where it
  // happened.
  EXPECT_EQ(fehlerZeile(), q6::code::P_auftdateiopen);
  EXPECT_EQ(B_erl(), 1110);
  EXPECT_EQ(inst.context.GetStackIndex(), 100);
  // The error came before the create step, so no file was left behind.
  EXPECT_FALSE(std::filesystem::exists(pfad("02")));
}

TEST_F(Dateien, AccessPassesRecordsThroughAndCloseEndsThePositionBlock) {
  Datei d = oeffnen(u"02");
  ASSERT_EQ(d.status, 0);
  auto satz = eintrag<auftverw02>(u"4711", u"Tischlerei Holzwurm");
  satz.vertreter2 = u"V-NORD";
  satz.mawizaehler[0] = B_mkiS(3);
  EXPECT_EQ(zugriff(d, 2, satz, u"4711"), 0);

  auftverw02 gelesen{};
  EXPECT_EQ(zugriff(d, 5, gelesen, u"4711"), 0);
  EXPECT_EQ(gelesen.belegnr.str(), B_String(u"4711    "));
  EXPECT_EQ(gelesen.adrzeile3.str().rTrim(), B_String(u"Tischlerei Holzwurm"));
  EXPECT_EQ(gelesen.vertreter2.str().rTrim(), B_String(u"V-NORD"));
  EXPECT_EQ(B_cvi(gelesen.mawizaehler[0].str()), 3);
  // eintrag leaves unset fields blank, and two blanks read as a number give 32 * 256 + 32 = 8224.
  // Counters that were not set are therefore not 0.
  EXPECT_EQ(B_cvi(gelesen.mawizaehler[1].str()), 8224);
  EXPECT_EQ(std::memcmp(&gelesen, &satz, sizeof satz), 0);

  // The close keeps the flag; the block is dead afterwards.
  schliessen(d);
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.offen, 1);
  // The flag is still 1, so the access is attempted, and the closed block answers with status 3.
  EXPECT_EQ(zugriff(d, 5, gelesen, u"4711"), 3);

  // A file whose flag is not 1 is neither accessed nor closed.
  d.offen = 0;
  gelesen.belegnr = u"UNBERUEH";
  EXPECT_EQ(zugriff(d, 5, gelesen, u"4711"), 3);
  EXPECT_EQ(gelesen.belegnr.str(), B_String(u"UNBERUEH"));
  // Closing sets the status to 0 even when the flag makes it skip the file; 77 would otherwise
  // remain.
  d.status = 77;
  schliessen(d);
  EXPECT_EQ(d.status, 0);
}

TEST_F(Dateien, UnlockReleasesTheLockWhateverKeyAndBufferTheCallerPasses) {
  Datei d = oeffnen(u"03");
  ASSERT_EQ(d.status, 0);
  auto satz = eintrag<auftverw03>(u"A-17", u"Glaserei");
  ASSERT_EQ(zugriff(d, 2, satz, u"A-17"), 0);
  // 205 is the read 5 plus 200 for a lock. The 84 that the other workstation gets below shows that
  // the lock is held.
  ASSERT_EQ(zugriff(d, 205, satz, u"A-17"), 0);

  OtherWorkstation andere(pfad("03").string());
  ASSERT_EQ(andere.openStatus(), 0);
  EXPECT_EQ(andere.lock(u"A-17    "), 84);

  // Length 0, arbitrary buffer values and a text that is no key: the unlock must work without them
  // and must not write the key back.
  short operation = 27, nummer = 0, laenge = 0, lo = 12345, hi = 321;
  B_String key(u"kein Schluessel");
  P_auftdateizugriff(operation, nummer, key, laenge, lo, hi, d.posblock, d.offen, d.status);
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(key, B_String(u"kein Schluessel"));
  EXPECT_EQ(andere.lock(u"A-17    "), 0);
  schliessen(d);
}

TEST_F(Dateien, CreateReplacesAnExistingFileWhileOpenCreatesOnlyAMissingOne) {
  Datei d = oeffnen(u"02");
  ASSERT_EQ(d.status, 0);
  auto satz = eintrag<auftverw02>(u"4711", u"Tischlerei Holzwurm");
  ASSERT_EQ(zugriff(d, 2, satz, u"4711"), 0);
  schliessen(d);

  // Opening an existing file leaves its entries.
  Datei e = oeffnen(u"02");
  auftverw02 gelesen{};
  EXPECT_EQ(zugriff(e, 5, gelesen, u"4711"), 0);
  schliessen(e);

  // The create operation itself empties it, as its callers expect.
  B_String name = dateiname(u"02"), art = u"02";
  // 1640 is the record length of kind 02, the same as in the table of the first test.
  short status = -1, laenge = 1640;
  P_auftdateicreate(name, status, art, laenge);
  EXPECT_EQ(status, 0);
  Datei f = oeffnen(u"02");
  // Status 4 means that no entry has this key, so the earlier 4711 is gone.
  EXPECT_EQ(zugriff(f, 5, gelesen, u"4711"), 4);
  schliessen(f);
}

}  // namespace
