// The BI record's counters, the check marks and the open quantities of an
// old document, on real document files.
#include "capacity_fixture.h"

#include <cmath>
#include <cstring>

namespace capacity_test {
namespace {

using capture_test::padded;

// Checks the routines that keep counters and check marks in a document's BI record, and the one
// that decides whether an old document still has open quantities. A test writes a document with
// chosen records and opens it, the routine reads the BI record and updates it or inserts a missing
// one, and bi() reads the result back. The old document is opened and closed separately, and its
// positions are only scanned. Loops close the document at the end of a turn because the next one
// opens the same file name.
struct Args {
  short zaehler = 0, wert2 = 0, wert1 = 0, wert5 = 0, wert6 = 0, wert3 = 0, wert4 = 0;
};

// The values follow the routine's parameter order, not their numbers: in {3, 4, 5, 6, 7, 8, 9} the
// 5 goes to biwert1 and the 8 to biwert3. Values left out are 0, so {1} adds 1 to the first
// counter and nothing to the other counters.
void biUpdate(Args a) {
  P_auftebiupdate(a.zaehler, a.wert2, a.wert1, a.wert5, a.wert6, a.wert3, a.wert4);
}

using BiRecord = CapacityFixture;

TEST_F(BiRecord, UpdateInsertsAMissingRecordWithOnlyItsFieldsSet) {
  // The document has a record but no BI record, so the update has to insert one.
  openDocument("A2400100.AUF", {record("bearbeiter")});
  inst_.context.GetFehlerZeileL() = 777;
  biUpdate({3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), 777);
  bisatz b = bi();
  EXPECT_EQ(b.satzart.str(), u"BI          ");
  EXPECT_EQ(b.bizaehler.get(), 3);
  EXPECT_EQ(b.bizaehlertext.str(), u"3       ");
  EXPECT_EQ(b.biwert2.get(), 4);
  EXPECT_EQ(b.biwert1.get(), 5);
  EXPECT_EQ(b.biwert5.get(), 6);
  EXPECT_EQ(b.biwert6.get(), 7);
  EXPECT_EQ(b.biwert3.get(), 8);
  EXPECT_EQ(b.biwert4.get(), 9);
  EXPECT_EQ(b.bimerker.get(), 1);
  // Every byte the update does not name is zero.
  bisatz expected{};
  // Works on a copy of the stored record: the fields the update names are set to zero, and
  // whatever is still not zero afterwards was written by mistake.
  std::memcpy(&expected, &b, sizeof b);
  expected.satzart = std::u16string(12, u'\0').c_str();
  std::memset(&expected.satzart, 0, sizeof expected.satzart);
  for (auto* f : {&expected.bizaehler, &expected.biwert1, &expected.biwert2, &expected.bimerker, &expected.biwert3,
                  &expected.biwert4, &expected.biwert5, &expected.biwert6})
    *f = short{0};
  std::memset(&expected.bizaehlertext, 0, sizeof expected.bizaehlertext);
  const bisatz zero{};
  EXPECT_EQ(std::memcmp(&expected, &zero, sizeof zero), 0);
}

TEST_F(BiRecord, CountersAddUpAndWrapAsSixteenBitNumbers) {
  struct Case {
    const char* what;
    short start;     // bizaehler, biwert2/3/4 before
    short merker;    // bimerker before
    short add;       // added to each counter
    short expected;  // the counters after
    const char16_t* text;
    short merkerAfter;
  };
  // The counters wrap, so 32767 + 1 gives -32768. The text shows the digits without the sign, here
  // 32768, a number that no longer fits into 16 bits. The marker changes only from 0 to 1; another
  // value, even -1, stays.
  const Case cases[] = {
      {"twelve", 10, 0, 2, 12, u"12      ", 1},
      {"negative keeps no sign", 0, 0, -5, -5, u"5       ", 1},
      {"wrap at 32767", 32767, 0, 1, -32768, u"32768   ", 1},
      {"wrap downward", -32768, 0, -1, 32767, u"32767   ", 1},
      {"marker kept", 0, 4, 1, 1, u"1       ", 4},
      {"negative marker kept", 0, -1, 1, 1, u"1       ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // biwert1 starts at 99, so adding 1 would give 100 and setting it gives 1.
    openDocument("A2400101.AUF", {record("bisatz")
                                      .set("bizaehler", c.start)
                                      .set("biwert2", c.start)
                                      .set("biwert3", c.start)
                                      .set("biwert4", c.start)
                                      .set("bimerker", c.merker)
                                      .set("biwert1", 99)
                                      .set("haekchen", 5)});
    biUpdate({c.add, c.add, 1, 2, 3, c.add, c.add});
    bisatz b = bi();
    EXPECT_EQ(b.bizaehler.get(), c.expected);
    EXPECT_EQ(b.biwert2.get(), c.expected);
    EXPECT_EQ(b.biwert3.get(), c.expected);
    EXPECT_EQ(b.biwert4.get(), c.expected);
    EXPECT_EQ(b.bizaehlertext.str(), c.text);
    EXPECT_EQ(b.bimerker.get(), c.merkerAfter);
    EXPECT_EQ(b.biwert1.get(), 1);  // set, not added
    EXPECT_EQ(b.biwert5.get(), 2);
    EXPECT_EQ(b.biwert6.get(), 3);
    EXPECT_EQ(b.haekchen.get(), 5);  // the check marks are not the counters' business
    closeDocument();
  }
}

TEST_F(BiRecord, TwoUpdatesAndTheFirstCounterSetAlone) {
  openDocument("A2400102.AUF", {});
  biUpdate({1});
  biUpdate({1});
  EXPECT_EQ(bi().bizaehler.get(), 2);
  EXPECT_EQ(bi().bizaehlertext.str(), u"2       ");

  // The counter goes from 2 to 7 and the text with it. P_auftetrebiupdate then sets the counter to
  // 5 instead of adding, and leaves the text at 7.
  biUpdate({5});
  short fuenf = 5;
  inst_.context.GetFehlerZeileL() = 1;
  P_auftetrebiupdate(fuenf);
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), 1);
  EXPECT_EQ(bi().bizaehler.get(), 5);
  EXPECT_EQ(bi().bizaehlertext.str(), u"7       ");  // still the last update's
}

TEST_F(BiRecord, FirstCounterAloneInsertsARecordWithoutText) {
  openDocument("A2400103.AUF", {});
  short drei = 3;
  P_auftetrebiupdate(drei);
  bisatz b = bi();
  EXPECT_EQ(b.satzart.str(), u"BI          ");
  EXPECT_EQ(b.bizaehler.get(), 3);
  // Unlike the full update, this one writes neither the text nor the marker into a new record, so
  // both stay zero.
  EXPECT_EQ(b.bizaehlertext.at(0), u'\0');
  EXPECT_EQ(b.bimerker.get(), 0);
}

TEST_F(BiRecord, ALongerRecordCountsAsRead) {
  // Status 22: the stored record is longer than the 520 bytes asked for.
  openDocument("A2400104.AUF", {DocumentRecord("BI          ", 600)});
  // The status for a record that is too long is taken as a successful read. If it counted as
  // missing, a new record would start at 0 and the counter would be 1.
  biUpdate({1});
  EXPECT_EQ(bi().bizaehler.get(), 32 + 1);  // a blank character read as a number
}

TEST_F(BiRecord, FailuresRaiseOneHundredPlusStatusAtTheirLines) {
  struct Case {
    const char* what;
    std::function<void()> op;
    int32_t code;
    const char* source;
    int readLine, writeLine;
  };
  // The last two numbers are the source lines reported when the read fails and when the write
  // fails, so the two failures can be told apart.
  const Case cases[] = {
      {"update", [] { biUpdate({1}); }, q6::code::P_auftebiupdate, "Q6Aft\\AUFTEBIU", 173, 203},
      {"first counter", [] { short n = 1; P_auftetrebiupdate(n); }, q6::code::P_auftetrebiupdate, "Q6Aft\\AUFTEBIU",
       387, 398},
      {"check marks", [] { short r = 0, m = 1; P_auftehaekchenschreiben(r, m); }, q6::code::P_auftehaekchenschreiben,
       "Q6Aft\\AUFTEHAK", 185, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No document on position block 5: the read gets status 3.
    inst_.context.GetFehlerZeileL() = 5;
    B_RuntimeError e = raised(c.op);
    // The error number is 100 plus the file status: 3 gives 103 here, and 46 gives 146 below.
    EXPECT_EQ(e.number(), 103);
    EXPECT_EQ(e.source(), c.source);
    EXPECT_EQ(e.sourceLine(), c.readLine);
    // The routine's code stays behind instead of the caller's 5, because the error leaves the
    // routine early.
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), c.code);

    // A document open read-only: the write gets status 46, nothing is written.
    openDocument("A2400105.AUF", {});
    // Reading still works in a read-only document and merely finds no BI record. The failure
    // therefore comes from the insert, at the write line.
    reopenReadOnly();
    e = raised(c.op);
    EXPECT_EQ(e.number(), 146);
    EXPECT_EQ(e.sourceLine(), c.writeLine);
    EXPECT_FALSE(hasRecord("BI          "));
    closeDocument();
  }
}

using CheckMarks = CapacityFixture;

TEST_F(CheckMarks, SetAndClearBitsOfTheSixteenBitField) {
  struct Case {
    const char* what;
    // An int, so that -1 can mean a missing record beside the field values from 0 upward.
    int before;  // -1: no BI record
    short richtung, maske;
    short after;
  };
  // Direction 0 sets the bits of the mask and another direction clears them. 5 is 101 in binary,
  // so clearing 4 leaves 1; 7 without 2 is 5. The mask -32768 is the top bit alone, and together
  // with 1 it reads as -32767.
  const Case cases[] = {
      {"set on a new record", -1, 0, 4, 4},
      {"clear bit 4 of 5", 5, 1, 4, 1},
      {"clear with mask 0", 5, 1, 0, 5},
      {"set a bit already set", 5, 0, 1, 5},
      {"any other direction clears", 7, -3, 2, 5},
      {"mask -1 sets all", 0, 0, -1, -1},
      {"mask -1 clears all", 0x1234, 1, -1, 0},
      {"mask -32768 sets the top bit", 1, 0, -32768, -32767},
      {"clear on a new record", -1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DocumentRecord> records;
    // The 9 in bizaehler must survive, since writing the marks may not disturb the counters.
    if (c.before >= 0) records.push_back(record("bisatz").set("haekchen", c.before).set("bizaehler", 9));
    openDocument("A2400110.AUF", records);
    short r = c.richtung, m = c.maske;
    inst_.context.GetFehlerZeileL() = 42;
    P_auftehaekchenschreiben(r, m);
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), 42);
    bisatz b = bi();
    EXPECT_EQ(b.haekchen.get(), c.after);
    EXPECT_EQ(b.satzart.str(), u"BI          ");
    if (c.before >= 0) {
      EXPECT_EQ(b.bizaehler.get(), 9);
    } else {
      // The comparison covers the whole record, so a stray byte in another field would show as
      // well.
      bisatz expected{};
      expected.satzart = u"BI          ";
      expected.haekchen = c.after;
      EXPECT_EQ(std::memcmp(&b, &expected, sizeof b), 0) << "a new record holds only tag and marks";
    }
    closeDocument();
  }
}

using OldDocument = CapacityFixture;

// The result starts at -7, which the routine does not return in these tests, so a result that was
// never set would be noticed.
short statusAlt(const char* art, short variante) {
  short ergebnis = -7;
  B_String frei, belegart = B_String::fromUtf8(art);
  P_auftestatusaltedatei(ergebnis, frei, belegart, variante);
  return ergebnis;
}

TEST_F(OldDocument, OpenQuantitiesByKindAndVariant) {
  // The next float above 2. A comparison with a tolerance would call the two equal and give 0; the
  // exact one gives 1.
  const float nahe = std::nextafter(2.0f, 3.0f);
  struct Case {
    const char* what;
    std::vector<DocumentRecord> records;
    const char* art;
    short variante;
    short expected;
  };
  // One position whose compared quantity equals the reference only at `p`.
  auto only = [](int p) {
    // The reference is 2. The field at p also gets 2 and the other three get 1, so a result of 0
    // proves that the routine compared the field at p.
    DocumentRecord r = position("PD0000000001", 2);
    for (int q : {425, 541, 545, 549}) r.set("menge" + std::to_string(q), q == p ? 2.0 : 1.0);
    return std::vector<DocumentRecord>{r};
  };
  // The result is 1 when positions with a positive reference exist and none of them matches. One
  // match is enough for 0, and so is having no positive reference at all. The field depends on the
  // kind: LIE uses 545, REC uses 549 for variant 0 and 425 for variant 1, and the other kinds here
  // use 541. That is why "lie" in small letters gives 1 although 545 matches.
  const Case cases[] = {
      {"no positions", {record("bearbeiter")}, "LIE", 0, 0},
      {"delivery: second position matches",
       {position("PD0000000001", 3, 545, 1), position("PD0000000002", 2, 545, 2)}, "LIE", 0, 0},
      {"delivery: nothing matches", {position("PD0000000001", 3, 545, 1), position("PD0000000002", 2, 545, 1)},
       "LIE", 0, 1},
      {"zero and negative references are not positive",
       {position("PD0000000001", 0, 545, 0), position("PD0000000002", -1, 545, -1)}, "LIE", 0, 0},
      {"a zero reference is not compared", {position("PD0000000001", 0, 545, 0), position("PD0000000002", 2, 545, 1)},
       "LIE", 0, 1},
      {"exact single-precision comparison", {position("PD0000000001", 2, 545, nahe)}, "LIE", 0, 1},
      {"order at 541", only(541), "AUF", 0, 0},
      {"order not at 545", only(545), "AUF", 0, 1},
      {"production order at 541", only(541), "FER", 3, 0},
      {"invoice variant 0 at 549", only(549), "REC", 0, 0},
      {"invoice variant 1 at 425", only(425), "REC", 1, 0},
      {"invoice variant 1 not at 549", only(549), "REC", 1, 1},
      {"other kinds at 541", only(541), "ANG", 0, 0},
      {"kind compared exactly", only(545), "lie", 0, 1},
      // Keys outside "PD..." are not scanned, before or after.
      {"records around the positions",
       {position("PC0000000001", 5, 545, 1), position("PD0000000001", 2, 545, 2), position("PE0000000001", 5, 545, 1)},
       "LIE", 0, 0},
      {"only records after the positions", {position("PE0000000001", 5, 545, 1)}, "LIE", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openOld("A2300001.AUF", c.records);
    inst_.context.GetFehlerZeileL() = 3;
    EXPECT_EQ(statusAlt(c.art, c.variante), c.expected);
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), 3);
    closeOld();
  }
}

TEST_F(OldDocument, AClosedBlockEndsTheScanWithoutError) {
  // No old document is open, so the first read fails. The scan takes this as the end and gives 0,
  // the same as for a document without positions, whereas the BI routines raise error 103.
  EXPECT_EQ(statusAlt("AUF", 0), 0);
}

}  // namespace
}  // namespace capacity_test
