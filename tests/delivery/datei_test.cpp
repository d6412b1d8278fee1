// The delivery-date file's operations: open with the lock, test, write,
// close and replace, on real files in the installation's "AUF" folder.
#include "delivery_fixture.h"

#include <Pevra/B_File.h>

namespace delivery_test {
namespace {

using DateTest = DeliveryFixture;

// Calls the delivery-date file's operations directly, in the test process, on files written byte
// for byte by the fixture. File numbers start at 0, meaning nothing open; the open functions fill
// them in and F_auftrlt_close takes both the number of the data file and that of the intermediate
// file. A normal run opens the data file, writes a header and the kept records to the intermediate
// file, closes both and then replaces the first with the second. The tests take these steps
// singly, including held files, leftovers and invalid file numbers.
TEST_F(DateTest, OpenCountsWholeRecordsAndIgnoresTheRest) {
  struct Case {
    // The count is the whole 40-byte records after the 4-byte header: 43 bytes hold 39 after it
    // and give 0, 44 give 1, and 163 give 3 with 39 bytes left over.
    size_t length;
    short records;
  } cases[] = {{0, 0}, {3, 0}, {4, 0}, {43, 0}, {44, 1}, {4 + 40 * 3, 3}, {4 + 40 * 3 + 39, 3}};
  for (const auto& c : cases) {
    writeBytes(datFile(), std::string(c.length, 'x'));
    short nr = 0;
    B_String name;
    EXPECT_EQ(F_auftrlt_open(nr, name), c.records) << c.length;
    // The file is open even when the count is 0, so it still has to be closed.
    EXPECT_GT(nr, 0);
    short none = 0;
    EXPECT_EQ(F_auftrlt_close(nr, none), -1);
  }
}

TEST_F(DateTest, BlankNamesBecomeTheDefaultOthersStayAsTheyAre) {
  const B_String standard = areaName("AUFTRLT.DAT");
  for (const char16_t* given : {u"", u"   "}) {
    fs::remove(datFile());
    B_String name(given);
    // The default name is written back to the caller's string even though the file is missing and
    // the answer is 0.
    EXPECT_EQ(F_auftrlt_istdateivorhanden(name), 0);
    EXPECT_EQ(name, standard);
    // Blanked again so that the open has to fill in the default by itself.
    name = B_String(given);
    short nr = 0;
    F_auftrlt_open(nr, name);  // creates the missing file
    EXPECT_EQ(name, standard);
    short none = 0;
    F_auftrlt_close(nr, none);
  }
  B_String name = standard;
  // The open above created the file, so the answer is now -1, the runtime's true.
  EXPECT_EQ(F_auftrlt_istdateivorhanden(name), -1);
  B_String other = areaName("ANDERE.DAT");
  EXPECT_EQ(F_auftrlt_istdateivorhanden(other), 0);
  EXPECT_EQ(other, areaName("ANDERE.DAT"));
}

TEST_F(DateTest, CloseClosesWhatIsOpenAndKeepsTheCallersCode) {
  // An arbitrary marker: closing must not overwrite the code that a caller has set for its own
  // error report.
  Q_Global::GetActive()->GetFehlerZeileL() = 12345;
  short a = 0, b = 0;
  // With both numbers 0 there is nothing to close, and that counts as success too.
  EXPECT_EQ(F_auftrlt_close(a, b), -1);
  EXPECT_EQ(Q_Global::GetActive()->GetFehlerZeileL(), 12345);
  writeDates({});
  B_String name;
  F_auftrlt_open(a, name);
  F_auftrlt_zwischendateiopen(b);
  EXPECT_EQ(F_auftrlt_close(a, b), -1);
  // The lowest free number is 1 again only if both files were closed.
  EXPECT_EQ(B_freefile(), 1);
}

TEST_F(DateTest, AHeldFileGivesNothingAndClosesEveryRuntimeFile) {
  writeDates({satz(u"A1", u"2024", u"0405", u"14", 5)});
  auto holder = holdDates();
  ASSERT_EQ(holder.readLine(), "held");
  short other = B_freefile();
  B_open("BINARY |ACCESS |READ |WRITE", other, areaName("ANDERES.BIN"), -1);
  short nr = 0;
  B_String name;
  EXPECT_EQ(F_auftrlt_open(nr, name), 0);
  EXPECT_EQ(B_freefile(), 1);  // the other file was closed on the way
  holder.release();
  // The same call succeeds once the lock is gone, so the failed attempt left nothing behind that
  // blocks it.
  EXPECT_EQ(F_auftrlt_open(nr, name), 1);
}

TEST_F(DateTest, HeaderAndRecordsAreWrittenAsTheyStand) {
  // Zero, negative values and a value using both 16-bit halves show that the header is copied
  // without being checked or normalised.
  for (int32_t version : {0, -1, static_cast<int32_t>(0x80000001), 0x00010002}) {
    B_Array<auftrltversion, B_ArrayChecked> kopf;
    kopf.redim(1, 0, 0);
    kopf.gA(1, 0).version = version;
    B_Array<auftrlt, B_ArrayChecked> rec;
    rec.redim(1, 0, 0);
    rec.gA(1, 0) = satz(u"A2400017", u"2024", u"0405", u"14", -7);
    short nr = 0;
    EXPECT_EQ(F_auftrlt_zwischendateiopen(nr), -1);
    // Writes follow one another in the file, so the header has to go first.
    P_auftrlt_versioninzwischendatei(kopf, nr);
    P_auftrlt_auftraginzwischendatei(rec, nr);
    // The same record again; comparing the second one below shows that it was appended whole and
    // not written over the first.
    P_auftrlt_auftraginzwischendatei(rec, nr);
    short none = 0;
    F_auftrlt_close(none, nr);
    auto d = readDates(zwiFile());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->version, version);
    ASSERT_EQ(d->saetze.size(), 2u);
    EXPECT_EQ(std::memcmp(&d->saetze[1], &rec.gA(1, 0), sizeof(auftrlt)), 0);
    EXPECT_TRUE(d->rest.empty());
  }
}

// Mend: an intermediate file left by an interrupted run is written afresh,
// so none of its records can stand behind those of the next run.
TEST_F(DateTest, TheIntermediateFileIsWrittenAfresh) {
  // The leftover is 84 bytes long. After a run that writes only a header, exactly 4 may remain.
  writeBytes(zwiFile(), bytes({7, {satz(u"ALT1", u"2023", u"0101", u"01", 5), satz(u"ALT2", u"2023", u"0101", u"01", 5)}, {}}));
  short nr = 0;
  F_auftrlt_zwischendateiopen(nr);
  B_Array<auftrltversion, B_ArrayChecked> kopf;
  kopf.redim(1, 0, 0);
  P_auftrlt_versioninzwischendatei(kopf, nr);
  short none = 0;
  F_auftrlt_close(none, nr);
  EXPECT_EQ(readBytes(zwiFile()).size(), 4u);
}

TEST_F(DateTest, ReplacementLeavesTheIntermediateFileOrNothing) {
  const std::string dat = bytes({1, {satz(u"DAT", u"2024", u"0101", u"01", 5)}, {}});
  const std::string zwi = bytes({2, {satz(u"ZWI", u"2024", u"0101", u"01", 5)}, {}});
  struct Case {
    bool withDat, withZwi;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    fs::remove(datFile());
    fs::remove(zwiFile());
    if (c.withDat) writeBytes(datFile(), dat);
    if (c.withZwi) writeBytes(zwiFile(), zwi);
    short frei = 0;
    P_auftrlt_zwischendateiinoriginaldatei(frei);
    EXPECT_FALSE(fs::exists(zwiFile()));
    // The data file is removed in either case. Without an intermediate file nothing takes its
    // place, so a caller must have written one before calling this.
    EXPECT_EQ(fs::exists(datFile()), c.withZwi) << c.withDat << c.withZwi;
    if (c.withZwi) {
      EXPECT_EQ(readBytes(datFile()), zwi);
    }
  }
}

TEST_F(DateTest, ReplacementRefusesAFileAnotherProcessHolds) {
  writeDates({satz(u"DAT", u"2024", u"0101", u"01", 5)});
  writeBytes(zwiFile(), bytes({2, {}, {}}));
  auto holder = holdDates();
  ASSERT_EQ(holder.readLine(), "held");
  short frei = 0;
  try {
    P_auftrlt_zwischendateiinoriginaldatei(frei);
    ADD_FAILURE() << "replaced a held file";
  } catch (const B_RuntimeError& e) {
    // Runtime error 70 is "Permission denied"; the operation leaves its own code beside it, so a
    // report can name the place.
    EXPECT_EQ(e.number(), 70);
    EXPECT_EQ(Q_Global::GetActive()->GetFehlerZeileL(), q6::code::P_auftrlt_zwischendateiinoriginaldatei);
  }
  holder.release();
  // The old content survived the refusal. The number comes back padded to its fixed eight
  // characters.
  EXPECT_EQ(waiting(), std::vector<std::u16string>{u"DAT     "});
}

}  // namespace
}  // namespace delivery_test

namespace delivery_test {
namespace {

// The operations without a handler of their own: an error leaves with the
// operation's code in place for the host to report.
TEST_F(DateTest, AnErrorLeavesTheOperationsCode) {
  B_Array<auftrlt, B_ArrayChecked> rec;
  rec.redim(1, 0, 0);
  // A file number that was never opened, which gives runtime error 52, "Bad file name or number".
  short closed = 9;
  // Set to another value first, so that the later check proves the operation stored its own code.
  Q_Global::GetActive()->GetFehlerZeileL() = 1;
  try {
    P_auftrlt_auftraginzwischendatei(rec, closed);
    ADD_FAILURE();
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), 52);
    EXPECT_EQ(e.errorLine(), 110);
  }
  EXPECT_EQ(Q_Global::GetActive()->GetFehlerZeileL(), q6::code::P_auftrlt_auftraginzwischendatei);
  // An array without dimensions fails on access with error 9, "Subscript out of range", before the
  // file number matters.
  B_Array<auftrlt, B_ArrayChecked> notDimensioned;
  try {
    P_auftrlt_auftraginzwischendatei(notDimensioned, closed);
    ADD_FAILURE();
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
  }
}

}  // namespace
}  // namespace delivery_test
