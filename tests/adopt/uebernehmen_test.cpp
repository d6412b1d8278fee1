// Adopting a document into another kind: the source entry's mark, the
// invoice counter of an order, the target's capture and stamp, and what is
// left alone when something is missing or unusable.
#include "adopt_fixture.h"

#include <Q6Aft/frame/tables.h>

#include <fstream>

namespace adopt_test {
namespace {

using Adopt = AdoptFixture;

// Where each target kind keeps the number of its predecessor.
int predecessorOffset(const std::string& kind) {
  // Offsets count characters, not bytes. Kind 01 has no such field and would fall through to 597,
  // so callers must leave it out.
  if (kind == "03") return 420;
  if (kind == "04") return 502;
  return 597;  // 02, 05, 06
}

// One adoption with the expected state of its source. The target's result is the same for all rows
// and is checked in the test itself.
struct Case {
  const char* source;
  const char* target;
  short mark;
  // True puts "2" into block 17, false a blank.
  bool mode2;
  const char16_t* sourceStatus;  // as stored afterwards
  // Null where the source is not an order; the check is then skipped.
  const char16_t* counter;       // rechnungzaehler of an order source afterwards
};

// The source entry starts with status "1  " and, for orders, counter "3".
constexpr Case kCases[] = {
    {"01", "02", 1, false, u"41 ", nullptr},
    {"01", "02", 1, true, u"41 ", nullptr},
    {"01", "02", 0, false, u"1  ", nullptr},
    {"01", "05", 1, false, u"41 ", nullptr},  // any target
    {"02", "03", 1, false, u"41 ", u"3"},
    {"02", "04", 1, false, u"51 ", u"3"},
    {"02", "05", 1, true, u"61 ", u"4"},
    {"02", "05", 1, false, u"71 ", u"3"},
    {"02", "05", 0, true, u"1  ", u"4"},  // counted and written without a mark
    {"02", "05", 0, false, u"1  ", u"3"},
    {"02", "03", 1, true, u"41 ", u"3"},  // the counter belongs to invoices only
    {"02", "03", 0, true, u"1  ", u"3"},
    {"02", "06", 1, false, u"1  ", u"3"},  // no row: read and written as it was
    {"02", "01", 1, true, u"1  ", u"3"},
    {"05", "06", 1, false, u"81 ", nullptr},
    {"05", "06", 1, true, u"81 ", nullptr},
    {"05", "06", 0, true, u"1  ", nullptr},
    {"03", "05", 1, true, u"1  ", nullptr},  // never read
    {"04", "05", 1, false, u"1  ", nullptr},
    {"06", "05", 1, false, u"1  ", nullptr},
};

// The source's new status depends on source kind, target kind, mark and mode together. An order
// adopted into an invoice with the mark gives 61 and raises the counter from 3 to 4 in mode 2, but
// gives 71 and leaves the counter at 3 otherwise. Without the mark the status stays, yet mode 2
// still counts.
TEST_F(Adopt, StatusTableOfSourceKindTargetKindMarkAndMode) {
  int i = 0;
  for (const Case& c : kCases) {
    ++i;
    // Own numbers for each row, Q101 and Z101 onwards, so no row meets an entry of an earlier one.
    std::string src = "Q" + std::to_string(100 + i), dst = "Z" + std::to_string(100 + i);
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target + " mark " + std::to_string(c.mark) +
                 (c.mode2 ? " mode 2" : ""));
    captured(src.c_str(), c.source);
    if (std::string(c.source) == "02") {
      auto e = entry<auftverw02>("02", src.c_str());
      ASSERT_TRUE(e);
      e->rechnungzaehler = u"3";
      rewrite("02", *e);
    }
    // Set in every row, also to blank, because the block keeps its value from the row before.
    mode(c.mode2 ? u"2" : u" ");
    adopt(dst.c_str(), src.c_str(), c.target, c.source, c.mark, u"7");

    EXPECT_EQ(status(c.source, src.c_str()), c.sourceStatus);
    if (c.counter) {
      EXPECT_EQ(field("02", src.c_str(), 765, 1), c.counter);
    }

    // The target is captured, then stamped (kind 01 is captured only).
    if (std::string(c.target) == "01") {
      EXPECT_EQ(status(c.target, dst.c_str()), u"1  ");
    } else {
      EXPECT_EQ(status(c.target, dst.c_str()), u"7  ");
      EXPECT_EQ(field(c.target, dst.c_str(), predecessorOffset(c.target), 8), padded(src.c_str(), 8));
    }
    EXPECT_EQ(field(c.target, dst.c_str(), 0, 8), padded(dst.c_str(), 8));
    // The clerk comes from the open target document, which shows that the capture ran before the
    // stamp.
    EXPECT_EQ(field(c.target, dst.c_str(), 291, 30), padded("Erika Mustermann", 30));
  }
  EXPECT_TRUE(alerts().empty());
}

TEST_F(Adopt, InvoiceCounterOfAnOrderGoesRound) {
  // A single character, so 9 is followed by 0. A blank or a letter counts as zero and gives 1.
  const std::pair<const char16_t*, const char16_t*> steps[] = {
      {u"0", u"1"}, {u"8", u"9"}, {u"9", u"0"}, {u" ", u"1"}, {u"X", u"1"}};
  captured("A2400040", "02");
  mode(u"2");
  int i = 0;
  for (const auto& [before, after] : steps) {
    SCOPED_TRACE(B_String(before).utf8());
    auto e = entry<auftverw02>("02", "A2400040");
    e->rechnungzaehler = before;
    rewrite("02", *e);
    // Mark 0 keeps the status out of it: whatever changes in the source is the counter. Each step
    // adopts into a new invoice.
    adopt(("R24000" + std::to_string(50 + i++)).c_str(), "A2400040", "05", "02", 0, u"1");
    EXPECT_EQ(field("02", "A2400040", 765, 1), after);
  }
}

TEST_F(Adopt, TheTargetStatusIsExactlyThreeCharacters) {
  captured("A2400041", "01");
  // The operation also changes the caller's parameter: it comes back filled up or cut to the three
  // characters that are stored.
  EXPECT_EQ(adopt("B2400041", "A2400041", "02", "01", 1, u"4"), u"4  ");
  EXPECT_EQ(status("02", "B2400041"), u"4  ");
  EXPECT_EQ(adopt("B2400041", "A2400041", "02", "01", 1, u"12345"), u"123");
  EXPECT_EQ(status("02", "B2400041"), u"123");
  // An empty status is no reason to skip the stamp; it overwrites the earlier 123 with blanks.
  EXPECT_EQ(adopt("B2400041", "A2400041", "02", "01", 1, u""), u"   ");
  EXPECT_EQ(status("02", "B2400041"), u"   ");
}

TEST_F(Adopt, UnusableNumbersTouchNothing) {
  int32_t before = inst_.context.GetFehlerZeileL() = 4711;
  // Empty, blank, with a zero character inside, and one character longer than the key. The third
  // needs its length given, or the literal would end at the zero.
  const B_String targets[] = {u"", u"   ", B_String(std::u16string(u"B24\0", 4)), u"B24000420"};
  for (B_String zn : targets) {
    SCOPED_TRACE(zn.utf8());
    B_String qn(u"A2400042"), za(u"02"), qa(u"01"), code(u"4");
    short mark = 1;
    // Called directly, since adopt() takes plain C strings, which cannot carry the zero character,
    // and would open a document as well.
    P_auftdateiuebernehmen(zn, qn, za, qa, mark, code);
    EXPECT_EQ(code.str(), u"4") << "parameter 6 stays as it was";
  }
  // A source number longer than the key would mark another entry: refused too.
  B_String zn(u"B2400042"), qn(u"A24000429"), za(u"02"), qa(u"01"), code(u"4");
  short mark = 1;
  P_auftdateiuebernehmen(zn, qn, za, qa, mark, code);
  EXPECT_EQ(code.str(), u"4");
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), before);
  // Neither file exists, so the numbers are checked before anything is opened or created.
  EXPECT_FALSE(omFileExists("01"));
  EXPECT_FALSE(omFileExists("02"));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(Adopt, ASourceWithoutEntryIsNotCreatedButTheTargetIsStamped) {
  adopt("B2400043", "A2400043", "02", "01", 1, u"5");
  // A missing source is passed over without an insert, and the number still goes into the target
  // as its predecessor.
  EXPECT_EQ(status("01", "A2400043"), u"<none>");
  EXPECT_EQ(status("02", "B2400043"), u"5  ");
  EXPECT_EQ(field("02", "B2400043", 597, 8), u"A2400043");
}

TEST_F(Adopt, ASourceLongerThanItsImageIsChangedInMemoryButNotWritten) {
  // An entry written by a program with a longer record (status 22 on read).
  captured("A2400044", "01");
  {
    // The stored 1600 bytes with 100 blanks added, more than the image the module reads for this
    // kind.
    std::vector<uint8_t> longer = raw("01", "A2400044");
    longer.resize(1700, 0x20);
    B_String pb(u' ', 128), name = omFile("01"), key(u"A2400044"), none;
    short status = 0, length = 0;
    P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
    B_BufferAddress adresse(longer.data(), longer.size());
    length = static_cast<short>(longer.size());
    // The update below changes the record this read has positioned on. The read also hands back
    // the stored length, so the longer one has to be set again before the update.
    P_btrvfar(5, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    length = static_cast<short>(longer.size());
    P_btrvfar(3, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
    ASSERT_EQ(status, 0);
    length = 0;
    P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);
  }
  // Into an invoice, so that the capture's prefill leaves table 1 alone.
  adopt("R2400044", "A2400044", "05", "01", 1, u"1");
  // The mark reaches the record in the table, but a record read in part is not written back: that
  // would cost it its last 100 bytes. The stored status therefore stays 1.
  EXPECT_EQ(q6::tab::satz01.gA(1, 1).belegstatus.str(), u"41 ");
  EXPECT_EQ(status("01", "A2400044"), u"1  ");
  EXPECT_EQ(field("05", "R2400044", 597, 8), u"A2400044");
}

TEST_F(Adopt, AnUnopenableSourceFileIsSkippedSilently) {
  // Content that is no data file makes the open fail although the file is there.
  std::ofstream(inst_.dir / "AUFVW" / "AUFTVE01.DTA", std::ios::binary) << std::string(4096, 'x');
  adopt("B2400045", "A2400045", "02", "01", 1, u"5");
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(inst_.port->statusTexts().size(), 1u);  // the open's own status line
  EXPECT_EQ(status("02", "B2400045"), u"5  ");
}

TEST_F(Adopt, AnUnopenableTargetFileIsReportedAndNothingIsStamped) {
  captured("A2400046", "02");
  // Only the invoice file is spoiled; the order's file stays usable, so the source can still be
  // marked.
  std::ofstream(inst_.dir / "AUFVW" / "AUFTVE05.DTA", std::ios::binary) << std::string(4096, 'x');
  int32_t before = inst_.context.GetFehlerZeileL() = 4711;
  adopt("R2400046", "A2400046", "05", "02", 1, u"5");
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), before);
  // Mode 2 is not set, hence 71 and not 61. A failure at the target does not take the mark back.
  EXPECT_EQ(status("02", "A2400046"), u"71 ");  // the source was marked before

  // The capture's alert, then the adoption's own.
  ASSERT_EQ(alerts().size(), 2u);
  // The two alerts are told apart by this value: 3 from the capture, 2 from the adoption.
  EXPECT_EQ(alerts()[0].c, 3);
  const auto& a = alerts()[1];
  ASSERT_EQ(a.lines.size(), 3u);
  EXPECT_EQ(a.lines[0], u"AUFTVE05.DTA");
  EXPECT_EQ(a.lines[1], u("Die Auftragsverwaltung konnte nicht geöffnet werden."));
  EXPECT_EQ(a.lines[2].substr(0, 7), u"Status:");
  // The number behind the label must be a real error status, not zero.
  EXPECT_GT(B_String(a.lines[2].substr(7)).val(), 0);
  EXPECT_EQ(a.c, 2);
  EXPECT_FALSE(a.question());
  EXPECT_TRUE(a.title.empty());
}

TEST_F(Adopt, ATargetOfKindOneIsCapturedOnly) {
  captured("A2400047", "05");
  adopt("B2400047", "A2400047", "01", "05", 1, u"9");
  EXPECT_EQ(status("05", "A2400047"), u"81 ");
  EXPECT_EQ(status("01", "B2400047"), u"1  ");
  // The record in the table keeps the status of the capture as well; the 9 passed in is used
  // nowhere.
  EXPECT_EQ(q6::tab::satz01.gA(1, 1).belegstatus.str(), u"1  ");
}

TEST_F(Adopt, WithoutOpenDocumentTheTargetIsStillEnteredAndStamped) {
  captured("A2400048", "02");
  // No document is open here, so the capture has nothing to fill the entry from.
  adopt("L2400048", "A2400048", "03", "02", 1, u"2", /*open=*/false);
  EXPECT_EQ(status("02", "A2400048"), u"41 ");
  EXPECT_EQ(status("03", "L2400048"), u"2  ");
  EXPECT_EQ(field("03", "L2400048", 420, 8), u"A2400048");
  // Blank for want of a document, while number, status and predecessor come from the parameters.
  EXPECT_EQ(field("03", "L2400048", 38, 30), blanks(30));
}

TEST_F(Adopt, KeepsTheCallersErrorLineCodeAndLeavesTheStampedRecordInItsTable) {
  captured("A2400049", "02");
  int32_t before = inst_.context.GetFehlerZeileL() = 99;
  adopt("F2400049", "A2400049", "04", "02", 1, u"3");
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), before);
  // The stamped record stays in the first row of its table after the call, where the caller can go
  // on reading it.
  EXPECT_EQ(q6::tab::satz04.gA(1, 1).belegstatus.str(), u"3  ");
  EXPECT_EQ(q6::tab::satz04.gA(1, 1).vorgaengerbelegnr.str(), u"A2400049");
  EXPECT_EQ(status("02", "A2400049"), u"51 ");
}

}  // namespace
}  // namespace adopt_test
