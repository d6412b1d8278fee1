// The capacity change mark, the capacity setting and the marks the
// discount-calculation entry sets.
#include "capacity_fixture.h"

#include <tuple>

// The document's currency record belongs to the currency family; until its
// header is here, a stand-in of its size (316 characters) lets the entry's
// table be built.
#if __has_include(<Q6Aft/records/currency.h>)
#include <Q6Aft/records/currency.h>
#else
struct waehrungimbeleg {
  FixedText<316> bild;
};
#endif
// Checked for whichever definition was taken above: 316 characters of two bytes each are 632
// bytes.
static_assert(sizeof(waehrungimbeleg) == 632);

namespace capacity_test {
namespace {

using KapaStatus = CapacityFixture;

// The string starts as "x" so that an entry which leaves its argument alone can be told from one
// that returns an empty text.
B_String lesen() {
  B_String s(u"x");
  P_aufteabs_kapaaenderungsstatuslesen(s);
  return s;
}
void setzen(const char16_t* wert) {
  B_String s(wert);
  P_aufteabs_kapaaenderungsstatussetzen(s);
}

// The neighbouring fields get values of their own, so a write that reaches beyond the
// one-character mark would show in the checks at the end.
TEST_F(KapaStatus, SetStoresTheFirstCharacterAndLeavesTheOtherMarks) {
  openDocument("A2400200.AUF", {record("bearbeiter")
                                    .set("kapastatus", "9")
                                    .set("kapaauftragsnr", "K-77")
                                    .set("mawistatus", "1")
                                    .set("mawiallgstatus", "0")});
  EXPECT_EQ(lesen(), B_String(u"9"));
  struct Case {
    const char16_t* given;
    const char16_t* stored;
  };
  // The cases run on the same open document, each starting from the mark the one before it left.
  // An empty text is stored as a blank, and of "XY" only the X is kept.
  for (Case c : {Case{u"1", u"1"}, Case{u"", u" "}, Case{u"XY", u"X"}, Case{u" ", u" "}, Case{u"9", u"9"}}) {
    // The number is arbitrary; the entry must leave the caller's error line as it found it.
    inst_.context.GetFehlerZeileL() = 11;
    setzen(c.given);
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), 11);
    EXPECT_EQ(lesen(), B_String(c.stored)) << B_String(c.given).utf8();
  }
  bearbeiter b = clerk();
  EXPECT_EQ(b.kapaauftragsnr.str(), capture_test::padded("K-77", 8));
  EXPECT_EQ(b.mawistatus.str(), u"1");
  EXPECT_EQ(b.mawiallgstatus.str(), u"0");
}

TEST_F(KapaStatus, WithoutClerkRecordReadsEmptyAndWritesNothing) {
  openDocument("A2400201.AUF", {record("adresse1")});
  setzen(u"1");
  // Length 0 means there is no mark to read. A clerk record with a blank mark would give one
  // character instead.
  EXPECT_EQ(lesen().len(), 0);
  EXPECT_FALSE(hasRecord("BEARBEITER  "));
  closeDocument();
  EXPECT_EQ(lesen().len(), 0);  // no document open at all
}

// The setting is the 22nd character of the record. A digit gives its value, while another
// character or a record that ends before it gives 0. Only a missing record leaves the caller's
// value alone.
TEST_F(KapaStatus, CapacitySettingFromGeneralSettingsRecord29) {
  struct Case {
    const char* what;
    std::optional<std::u16string> record29;  // nullopt: no record
    short expected;
  };
  auto at22 = [](char16_t c) {
    std::u16string s(30, u' ');
    // Index 21 is the 22nd character, as counting starts at zero.
    s[21] = c;
    return s;
  };
  const Case cases[] = {
      {"digit", at22(u'7'), 7},
      {"zero", at22(u'0'), 0},
      {"letter", at22(u'x'), 0},
      {"blank", at22(u' '), 0},
      {"short record", std::u16string(u"1EUR"), 0},
      {"no record: value kept", std::nullopt, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto inst = q6host::loadInstallation(inst_.dir);
    if (c.record29)
      inst.generalSettings[29] = *c.record29;
    else
      inst.generalSettings.erase(29);
    // The installation is loaded from disk with the record the previous case saved, so that record
    // has to be removed explicitly.
    q6host::saveInstallation(inst, inst_.dir);
    inst_.activate();
    // 42 cannot come from a single digit, so finding it again proves that the entry wrote nothing.
    short wert = 42;
    P_aufteabs_kapaausallgstat(wert);
    EXPECT_EQ(wert, c.expected);
  }
}

using DiscountEntry = CapacityFixture;

// The two arguments that decide whether the entry sets marks; zuabschlag fixes the other eight.
struct Entry {
  const char* art;
  short modus;
};

// The entry with its ten arguments; the tables are filled with a pattern
// that must come back unchanged.
void zuabschlag(Entry e) {
  B_String k1(u"K1"), k2(u"K2"), art = B_String::fromUtf8(e.art);
  short modus = e.modus, anzahl = 3;
  B_Array<posmwst0, B_ArrayChecked> mwst, mwst2;
  B_Array<abschlagbildschirm, B_ArrayChecked> abschlag, abschlag2;
  mwst.redim(1, 1, 2);
  mwst2.redim(1, 1, 1);
  abschlag.redim(1, 1, 1);
  abschlag2.redim(1, 1, 1);
  mwst.gA(1, 1).mwstkz = u"1";
  mwst.gA(1, 2).netto = 100.0;
  mwst2.gA(1, 1).mwstbetrag = 19.0;
  abschlag.gA(1, 1).endwert2 = 5.0;
  abschlag2.gA(1, 1).zeilenart[3] = u"L ";
  // Taken before the call, so the comparisons below have the original contents to check against.
  const auto before = std::make_tuple(mwst, mwst2, abschlag, abschlag2);
  // Compares the raw bytes of all elements, so a change in a field the test never set is noticed
  // too. The counts come first because memcmp would otherwise read past the shorter table.
  auto same = [](const auto& a, const auto& b) {
    return a.count() == b.count() &&
           std::memcmp(&a.gA(1, a.lBound()), &b.gA(1, b.lBound()), a.count() * sizeof(a.gA(1, a.lBound()))) == 0;
  };
  B_Array<waehrungimbeleg, B_ArrayChecked> waehrung;
  waehrung.redim(1, 1, 1);
  reinterpret_cast<unsigned char*>(&waehrung.gA(1, 1))[14] = 'E';
  const auto waehrungVorher = waehrung;
  // The entry takes the tables in alternating order, first the VAT and discount pair, then the
  // second pair, unlike the declarations above.
  P_auftezuabschlagrechnen(k1, k2, art, modus, anzahl, mwst, abschlag, mwst2, abschlag2, waehrung);
  EXPECT_TRUE(same(waehrungVorher, waehrung));
  EXPECT_TRUE(same(std::get<0>(before), mwst));
  EXPECT_TRUE(same(std::get<1>(before), mwst2));
  EXPECT_TRUE(same(std::get<2>(before), abschlag));
  EXPECT_TRUE(same(std::get<3>(before), abschlag2));
  EXPECT_EQ(k1, B_String(u"K1"));
  EXPECT_EQ(modus, e.modus);
  EXPECT_EQ(anzahl, 3);
}

// Marks are set only for the kind "AUF", matched exactly, in mode 1. Both then become "1", except
// under AUFTSTEU, where a "9" turns into a blank for the capacity mark and "0" for the other.
// DIENST03 turns the same "9" into "1".
TEST_F(DiscountEntry, MarksAnOrderInModeOneOnly) {
  struct Case {
    const char* what;
    Entry entry;
    const char* program;
    const char* kapaBefore;
    const char* mawiBefore;
    const char16_t* kapaAfter;
    const char16_t* mawiAfter;
  };
  const Case cases[] = {
      {"order program, ordinary marks", {"AUF", 1}, "AUFTSTEU", " ", "5", u"1", u"1"},
      {"order program keeps a 9 apart", {"AUF", 1}, "AUFTSTEU", "9", "9", u" ", u"0"},
      {"order program, blank capacity mark", {"AUF", 1}, "AUFTSTEU", "0", " ", u"1", u"1"},
      {"other program never reads", {"AUF", 1}, "DIENST03", "9", "9", u"1", u"1"},
      {"lower-case kind", {"auf", 1}, "AUFTSTEU", "0", "0", u"0", u"0"},
      {"kind with a trailing blank", {"AUF ", 1}, "AUFTSTEU", "0", "0", u"0", u"0"},
      {"quotation", {"ANG", 1}, "AUFTSTEU", "0", "0", u"0", u"0"},
      {"invoice", {"REC", 1}, "DIENST03", "0", "0", u"0", u"0"},
      {"mode 0", {"AUF", 0}, "AUFTSTEU", "0", "0", u"0", u"0"},
      {"mode 2", {"AUF", 2}, "DIENST03", "0", "0", u"0", u"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openDocument("A2400210.AUF",
                 {record("bearbeiter").set("kapastatus", c.kapaBefore).set("mawistatus", c.mawiBefore).set("mawiallgstatus", "7")});
    // Set in each case because the program name is saved with the installation and would carry
    // over from the case before. The call also closes and reopens the document.
    setProgram(c.program);
    inst_.context.GetFehlerZeileL() = 8;
    zuabschlag(c.entry);
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), 8);
    EXPECT_EQ(inst_.context.GetStackIndex(), 1);
    bearbeiter b = clerk();
    EXPECT_EQ(b.kapastatus.str(), c.kapaAfter);
    EXPECT_EQ(b.mawistatus.str(), c.mawiAfter);
    EXPECT_EQ(b.mawiallgstatus.str(), u"7");
    // The next case creates its document under the same name, so this one has to be closed first.
    closeDocument();
  }
}

// The kind and mode would set the marks, but with no clerk record to hold them the entry must not
// create one.
TEST_F(DiscountEntry, AnOrderWithoutClerkRecordStaysWithout) {
  openDocument("A2400211.AUF", {record("adresse1")});
  zuabschlag({"AUF", 1});
  EXPECT_FALSE(hasRecord("BEARBEITER  "));
}

}  // namespace
}  // namespace capacity_test
