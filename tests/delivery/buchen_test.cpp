// The booking run end to end on real document files, a real order
// management and a real delivery-date file.
#include "delivery_fixture.h"

namespace delivery_test {
namespace {

// The week comes first, then the date in a field of ten characters, so 20240412 is followed by two
// blanks. The comparison covers the blanks too.
const Termin kGebucht{u"202415", u"20240412  "};
// A document no run has booked holds blanks at the same widths, six and ten.
const Termin kLeer{std::u16string(6, u' '), std::u16string(10, u' ')};

// Such a record leads to kGebucht once booked: 2024 and 15 give the week 202415, 2024 and 0412 the
// date.
auftrlt fuer(const char16_t* nr) { return satz(nr, u"2024", u"0412", u"15", 5); }

class Run : public DeliveryFixture {
 protected:
  // The mode goes on to the fixture; the classes derived from this one pass 1 and 3 instead.
  explicit Run(int mode = 2) : DeliveryFixture(mode) {}
  void SetUp() override {
    for (const char* nr : {"A1", "A2", "A3"}) order(nr);
  }
};

TEST_F(Run, EveryRecordBookedLeavesNoFile) {
  writeDates({fuer(u"A1"), fuer(u"A2"), fuer(u"A3")});
  book();
  EXPECT_FALSE(fs::exists(datFile()));
  EXPECT_FALSE(fs::exists(zwiFile()));
  for (const char* nr : {"A1", "A2", "A3"}) {
    EXPECT_EQ(inDocument(nr), kGebucht) << nr;
    EXPECT_EQ(inEntry(nr).woche, u"202415") << nr;
  }
  // The entry's date has no padding, unlike the ten characters in the document.
  EXPECT_EQ(inEntry("A1").datum, u"20240412");
}

TEST_F(Run, RecordsThatCannotBeBookedStayInTheirOrderWithTheHeader) {
  order("B1", {}, false);  // a document without an order-management entry
  auto holder = holdDocument("A3");
  // Waiting for this line makes sure the document is held before the run starts; otherwise the run
  // might book A3 first.
  ASSERT_EQ(holder.readLine(), "held");
  // Of the six, A1 and A2 can be booked. B1 has no entry, FEHLT no document, A3 is held, and ../A1
  // must not be followed as a path to A1. The odd version number shows that the header is carried
  // over and not written anew.
  writeDates({fuer(u"A1"), fuer(u"B1"), fuer(u"FEHLT"), fuer(u"A3"), fuer(u"A2"), fuer(u"../A1")}, 0x12345678);
  book();
  holder.release();
  auto d = readDates(datFile());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->version, 0x12345678);
  EXPECT_EQ(waiting(), (std::vector<std::u16string>{u"B1      ", u"FEHLT   ", u"A3      ", u"../A1   "}));
  EXPECT_FALSE(fs::exists(zwiFile()));
  EXPECT_EQ(inDocument("A1"), kGebucht);
  EXPECT_EQ(inDocument("A2"), kGebucht);
  EXPECT_EQ(inDocument("A3"), kLeer);
  EXPECT_EQ(inDocument("B1"), kGebucht);  // the document took it before the order management failed
  // The next run books what has become possible and keeps the rest.
  book();
  EXPECT_EQ(inDocument("A3"), kGebucht);
  // B1 stays once more although its document was booked in the first run: a record leaves the file
  // only when the order management has taken it too.
  EXPECT_EQ(waiting(), (std::vector<std::u16string>{u"B1      ", u"FEHLT   ", u"../A1   "}));
}

TEST_F(Run, NulsInTheOrderNumberCountAsBlanks) {
  auftrlt s = fuer(u"A1");
  // The order number has eight characters, so this turns the six behind "A1" from blanks into
  // NULs.
  for (int i = 2; i < 8; ++i) s.auftragsnr.set(i, u'\0');
  auftrlt innen = fuer(u"A1");
  innen.auftragsnr.set(1, u'\0');
  innen.auftragsnr.set(2, u'1');  // "A", NUL, "1": a blank inside, no file name
  writeDates({s, innen});
  book();
  EXPECT_EQ(inDocument("A1"), kGebucht);
  EXPECT_EQ(inEntry("A1").woche, u"202415");
  auto d = readDates(datFile());
  ASSERT_TRUE(d);
  // The first record was booked and dropped, so the one left is the number with the gap.
  ASSERT_EQ(d->saetze.size(), 1u);
  EXPECT_EQ(nrOf(d->saetze[0]), u"A 1     ");  // kept with the NUL as a blank
}

TEST_F(Run, AFileWithAHeaderOnlyIsLeftAsItIs) {
  // Three contents without a record: a bare header, a header with three stray bytes, and an empty
  // file. Each must stay the same byte for byte, so the run may neither delete nor rewrite it.
  for (const std::string& content : {bytes({9, {}, {}}), bytes({9, {}, "abc"}), std::string()}) {
    writeBytes(datFile(), content);
    book();
    EXPECT_EQ(readBytes(datFile()), content);
  }
}

TEST_F(Run, NoFileNoRun) {
  book();
  EXPECT_FALSE(fs::exists(datFile()));
  EXPECT_FALSE(fs::exists(zwiFile()));
}

TEST_F(Run, AnIntermediateFileLeftByAnInterruptedRunNeverComesBack) {
  const std::string left = bytes({3, {fuer(u"ALT")}, {}});
  // Nothing kept: the leftover goes, it does not become the file.
  writeBytes(zwiFile(), left);
  writeDates({fuer(u"A1")});
  book();
  EXPECT_FALSE(fs::exists(datFile()));
  EXPECT_FALSE(fs::exists(zwiFile()));
  // Something kept: only this run's records, nothing of the leftover behind them.
  writeBytes(zwiFile(), bytes({3, {fuer(u"ALT1"), fuer(u"ALT2"), fuer(u"ALT3")}, {}}));
  writeDates({fuer(u"A1"), fuer(u"FEHLT")});
  book();
  EXPECT_EQ(waiting(), std::vector<std::u16string>{u"FEHLT   "});
  EXPECT_FALSE(fs::exists(zwiFile()));
}

TEST_F(Run, ASecondRunWhileTheFirstHoldsTheFileBooksNothing) {
  writeDates({fuer(u"A1")});
  // The raw bytes are compared, so even a rewrite with equal records but another header would be
  // noticed.
  const std::string before = readBytes(datFile());
  auto holder = holdDates();
  ASSERT_EQ(holder.readLine(), "held");
  book();
  holder.release();
  EXPECT_EQ(readBytes(datFile()), before);
  EXPECT_EQ(inDocument("A1"), kLeer);
}

// The run counts records in 16 bits; what lies beyond waits, it is not lost.
TEST_F(Run, RecordsBeyondTheCountWaitForTheNextRun) {
  // 32767 is the highest count a signed 16-bit number holds, so three of these 32770 records lie
  // beyond it. None of those within the count has a document, so the file must keep its full
  // length.
  std::vector<auftrlt> many(32767 + 3, fuer(u"FEHLT"));
  // Counted from zero, this is record 32768, the first one the run does not reach.
  many[32767] = fuer(u"A1");
  many.back() = fuer(u"A2");
  writeDates(many);
  book();
  auto d = readDates(datFile());
  ASSERT_TRUE(d);
  ASSERT_EQ(d->saetze.size(), many.size());
  EXPECT_EQ(nrOf(d->saetze.back()), u"A2      ");
  EXPECT_EQ(inDocument("A2"), kLeer);
}

TEST_F(Run, KeepsTheCallersErrorLineCode) {
  // One record succeeds and one fails, so the caller's value has to survive both ways through the
  // run.
  writeDates({fuer(u"A1"), fuer(u"FEHLT")});
  Q_Global::GetActive()->GetFehlerZeileL() = 4711;
  book();
  EXPECT_EQ(Q_Global::GetActive()->GetFehlerZeileL(), 4711);
}

class RunPrintedOriginal : public Run {
 protected:
  explicit RunPrintedOriginal(int mode = 1) : Run(mode) {}
  // This replaces the set-up of Run, so A2 and A3 do not exist here. The second order differs by
  // the date in its originaldruck field, which marks it as printed.
  void SetUp() override {
    order("A1");
    order("GEDRUCKT", {capture_test::fullDocument()[2].set("originaldruck", "12.03.2024")});
    writeDates({fuer(u"A1"), fuer(u"GEDRUCKT"), fuer(u"FEHLT")});
  }
};

TEST_F(RunPrintedOriginal, ModeOneBooksOnlyWhatIsNotPrintedAsOriginal) {
  book();
  EXPECT_EQ(inDocument("A1"), kGebucht);
  EXPECT_EQ(inDocument("GEDRUCKT"), kLeer);
  // The order management must be untouched as well, not just the document.
  EXPECT_EQ(inEntry("GEDRUCKT").woche, std::u16string(6, u' '));
  EXPECT_EQ(waiting(), std::vector<std::u16string>{u"FEHLT   "});  // the printed one is gone
}

TEST_F(RunPrintedOriginal, TheOriginalPrintTestReadsTheDocumentOnBlock5) {
  // The array stays empty throughout: the answer comes from the document open on block 5, so each
  // case opens one there first. The result is -1 for "not printed" and 0 otherwise.
  B_Array<auftrlt, B_ArrayChecked> unread;
  EXPECT_EQ(F_auftrlt_istnichtoriginalgedruckt(unread), 0);  // nothing open: taken as printed
  struct Case {
    const char* order;
    short expected;
  } cases[] = {{"A1", -1}, {"GEDRUCKT", 0}};
  for (const auto& c : cases) {
    B_String name = B_String::fromUtf8(docFile(c.order).string() + " ");
    short status = -1, length = 0;
    P_btrvfar(0, status, block(5), 0, 0, length, name, 0, true);
    EXPECT_EQ(F_auftrlt_istnichtoriginalgedruckt(unread), c.expected) << c.order;
    // Block 5 is freed after each case, so the next open does not meet the previous document, and
    // the removal below works on a closed file.
    closeBlock5();
  }
  q6host::DocumentFile::open(docFile("A1")).remove("BEARBEITER");
  B_String name = B_String::fromUtf8(docFile("A1").string() + " ");
  short status = -1, length = 0;
  P_btrvfar(0, status, block(5), 0, 0, length, name, 0, true);
  EXPECT_EQ(F_auftrlt_istnichtoriginalgedruckt(unread), 0);  // no clerk record: taken as printed
}

class RunMode : public RunPrintedOriginal {
 protected:
  // Starts in mode 3; tests that need another mode write a new KAPA.INI, which the next run reads.
  RunMode() : RunPrintedOriginal(3) {}
};

TEST_F(RunMode, ModeThreeBooksNothingAndEmptiesTheFile) {
  book();
  EXPECT_EQ(inDocument("A1"), kLeer);
  EXPECT_EQ(inDocument("GEDRUCKT"), kLeer);
  // Only a record whose document cannot be opened stays, as in every mode.
  EXPECT_EQ(waiting(), std::vector<std::u16string>{u"FEHLT   "});
  // With no record that has to stay, the file itself goes, although nothing was booked.
  writeDates({fuer(u"A1")});
  book();
  EXPECT_FALSE(fs::exists(datFile()));
}

TEST_F(RunMode, ModeTwoBooksThePrintedOneToo) {
  writeKapaIni("[Norvik6Liefertermin]\r\nUebergebeLT=2\r\n");
  book();
  EXPECT_EQ(inDocument("GEDRUCKT"), kGebucht);
  EXPECT_EQ(waiting(), std::vector<std::u16string>{u"FEHLT   "});
}

TEST_F(RunMode, NoModeNoRun) {
  // No usable mode in six forms: empty file, missing key, key in another section, zero, a negative
  // number, and 65536, which wraps to 0 in 16 bits.
  for (const char* ini : {"", "[Norvik6Liefertermin]\r\n", "[Anderes]\r\nUebergebeLT=2\r\n",
                          "[Norvik6Liefertermin]\r\nUebergebeLT=0\r\n", "[Norvik6Liefertermin]\r\nUebergebeLT=-2\r\n",
                          "[Norvik6Liefertermin]\r\nUebergebeLT=65536\r\n"}) {
    writeKapaIni(ini);
    const std::string before = readBytes(datFile());
    short frei = 0;
    EXPECT_LE(F_auftrlt_kapaini(frei), 0) << ini;
    book();
    EXPECT_EQ(readBytes(datFile()), before) << ini;
  }
  // A missing file counts like a missing key and gives 0.
  fs::remove(inst_.dir / "KAPA.INI");
  short frei = 0;
  EXPECT_EQ(F_auftrlt_kapaini(frei), 0);
}

// The folder of KAPA.INI is general-settings record 23, trimmed, with the
// name appended as it stands; without the record there is no run.
TEST_F(RunMode, KapaIniLiesInTheFolderOfRecord23) {
  fs::path elsewhere = inst_.dir / "kapa";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "KAPA.INI") << "[Norvik6Liefertermin]\nUebergebeLT=2\n";
  auto installation = q6host::loadInstallation(inst_.dir);
  // The blanks on both sides have to be trimmed away, or the path would not lead to the folder.
  installation.generalSettings[23] = u"   " + q6host::areaPathText(elsewhere) + u"   ";
  q6host::saveInstallation(installation, inst_.dir);
  // The changed record takes effect only when the installation is activated again after saving.
  inst_.activate();
  short frei = 0;
  // The fixture was set up with mode 3, so a 2 can only come from the file in the other folder.
  EXPECT_EQ(F_auftrlt_kapaini(frei), 2);
  installation.generalSettings.erase(23);
  q6host::saveInstallation(installation, inst_.dir);
  inst_.activate();
  EXPECT_EQ(F_auftrlt_kapaini(frei), 0);
}

TEST_F(RunMode, TheModeIsTakenModulo65536) {
  struct Case {
    const char* value;
    // The remainder is read as a signed 16-bit number: 65538 - 65536 = 2, 65535 - 65536 = -1, and
    // -65534 + 65536 = 2. Blanks around the number do not matter.
    short mode;
  } cases[] = {{"2", 2}, {"65538", 2}, {"65535", -1}, {"-65534", 2}, {" 3 ", 3}};
  for (const auto& c : cases) {
    writeKapaIni(std::string("[Norvik6Liefertermin]\nUebergebeLT=") + c.value + "\n");
    short frei = 0;
    EXPECT_EQ(F_auftrlt_kapaini(frei), c.mode) << c.value;
  }
}

}  // namespace
}  // namespace delivery_test
