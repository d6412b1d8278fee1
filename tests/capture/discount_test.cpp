// The discount record of a document, the user's default texts, and the
// material-management marks of the clerk record.
#include "capture_fixture.h"

namespace capture_test {
namespace {

// Each test prepares the discount record of the open document with P_aufteabschlagssatz and then
// reads it back from the file. System data has to be changed before prepare(), as the "L " line is
// chosen there.
class Discount : public CaptureFixture {
 protected:
  // System data text 2 naming the "L " line in characters 38 and 39.
  void lineNumber(const char* digits) {
    auto inst = q6host::loadInstallation(inst_.dir);
    std::u16string& t = inst.systemData[2];
    // Makes sure indexes 37 and 38 exist, whatever length the stored text had. Counted from 1 they
    // are characters 38 and 39.
    t.resize(40, u' ');
    t[37] = static_cast<char16_t>(digits[0]);
    t[38] = static_cast<char16_t>(digits[1]);
    q6host::saveInstallation(inst, inst_.dir);
    // The change is saved to the installation folder first and then activated again, so that the
    // running context works with the new text.
    inst_.activate();
  }
  abschlagbildschirm stored() { return as<abschlagbildschirm>(documentRecord("ABSCHLAG    ")); }
  void prepare() {
    short frei = 0;
    P_aufteabschlagssatz(frei);
  }
};

// Captions for rows 1 to 8; rows 9 and 10 have no standard text and stay blank.
const char* const kStandardCaptions[] = {"Warenwert", "Zwischensumme", "Rabatt",       "Zuschlag",
                                         "Nettobetrag", "Mehrwertsteuer", "Bruttobetrag", "Endbetrag"};

// The document holds only a clerk record, so the discount record has to be created from defaults.
// No user texts are stored either, which leaves the standard captions.
TEST_F(Discount, NewRecordWithStandardTextsAndVatDefaults) {
  openDocument("A2400040.DTA", {record("bearbeiter")});
  prepare();
  abschlagbildschirm a = stored();
  EXPECT_EQ(a.satzart.str(), u"ABSCHLAG    ");
  EXPECT_EQ(a.zeilenart[0].str(), u"K ");
  for (int i = 1; i < 20; ++i) EXPECT_EQ(a.zeilenart[i].str(), u"S ") << i;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.zeilentext[i].str(), blanks(35)) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.stufenbezeichnung[i].str(), padded(kStandardCaptions[i], 35)) << i;
  EXPECT_EQ(a.stufenbezeichnung[8].str(), blanks(35));
  EXPECT_EQ(a.stufenbezeichnung[9].str(), blanks(35));
  EXPECT_EQ(a.mwstkz.str(), u"1  ");
  EXPECT_EQ(a.mwsttext.str(), padded("Mehrwertsteuer 19 %", 35));
  EXPECT_EQ(a.mwstsatz.get(), 19.0);
  EXPECT_EQ(a.kopfkz.str(), blanks(3));
  EXPECT_EQ(a.endwert2.get(), 0.0);
  // Fields the module never touches start as zeros.
  EXPECT_EQ(a.stufenkz[0].at(0), u'\0');
  EXPECT_EQ(a.schalter[2].at(0), u'\0');
  EXPECT_EQ(block(15), B_String(u"  00"));
}

TEST_F(Discount, RefreshKeepsTheNumbersAndTakesTheUsersTexts) {
  B_Array<B_String, B_ArrayChecked> texte;
  texte.redim(1, 1, 30);
  // One list serves two purposes: texts 1 to 20 become the line texts, texts 21 to 30 the captions
  // of rows 1 to 10. Text 23 is thus the caption of row 3.
  for (int i = 1; i <= 30; ++i) texte.gA(1, i) = B_String::fromUtf8("Text " + std::to_string(i));
  // The length 11 is given so that the code 0 inside the text survives. In a line text it comes
  // back as a blank, giving two blanks before the 3; in a caption, as with text 21, it is kept.
  texte.gA(1, 3) = B_String(std::u16string(u"Skonto\0 3 %", 11));
  texte.gA(1, 4) = B_String::fromUtf8("Ein sehr langer Rabatttext, der nicht in 35 Zeichen passt");
  texte.gA(1, 21) = B_String(std::u16string(u"Stufe\0", 6));
  P_aufteabschlagtextspeichern(texte);
  lineNumber("03");

  openDocument("A2400041.DTA", {record("abschlagbildschirm")
                                    .set("endwert2", 1234.5)
                                    .set("stufenwert3(1)", 5.0)
                                    .set("summenwert5", 9.0)
                                    .set("zeilenart(7)", "L ")
                                    .set("zeilentext(7)", "alt")
                                    .set("stufentext1(2)", "bleibt")});
  prepare();
  abschlagbildschirm a = stored();
  EXPECT_EQ(a.endwert2.get(), 1234.5);
  EXPECT_EQ(a.stufenwert3[0].get(), 5.0);
  EXPECT_EQ(a.summenwert[4].get(), 9.0);
  EXPECT_EQ(a.stufentext1[1].str(), padded("bleibt", 10));
  EXPECT_EQ(a.zeilenart[0].str(), u"K ");
  EXPECT_EQ(a.zeilenart[2].str(), u"L ");
  // The old "L " is gone, because the line kinds are set anew from the system data and not merged
  // with what the record held.
  EXPECT_EQ(a.zeilenart[6].str(), u"S ");
  EXPECT_EQ(a.zeilentext[0].str(), padded("Text 1", 35));
  EXPECT_EQ(a.zeilentext[2].str(), padded("Skonto  3 %", 35));
  // Cut after 35 characters, in the middle of a word.
  EXPECT_EQ(a.zeilentext[3].str(), u"Ein sehr langer Rabatttext, der nic");
  EXPECT_EQ(a.zeilentext[6].str(), padded("Text 7", 35));
  // Captions are the user's, code 0 and all, except rows 2, 5 and 8.
  auto row1 = std::u16string(u"Stufe\0", 6) + blanks(29);
  EXPECT_EQ(a.stufenbezeichnung[0].str(), row1);
  EXPECT_EQ(a.stufenbezeichnung[1].str(), padded("Zwischensumme", 35));
  EXPECT_EQ(a.stufenbezeichnung[2].str(), padded("Text 23", 35));
  EXPECT_EQ(a.stufenbezeichnung[4].str(), padded("Nettobetrag", 35));
  EXPECT_EQ(a.stufenbezeichnung[7].str(), padded("Endbetrag", 35));
  EXPECT_EQ(a.stufenbezeichnung[9].str(), padded("Text 30", 35));
  EXPECT_EQ(block(15), B_String(u"  03"));
}

TEST_F(Discount, LineNumberOfTheSystemData) {
  struct Case {
    const char* digits;
    int lLine;  // 0 = none
  };
  // Covers both ways of naming no line, zeros and blanks, and the two ends of the valid range 1 to
  // 20.
  for (Case c : {Case{"00", 0}, Case{"  ", 0}, Case{"01", 1}, Case{"20", 20}}) {
    lineNumber(c.digits);
    openDocument("A2400042.DTA", {});
    prepare();
    abschlagbildschirm a = stored();
    for (int i = 1; i <= 20; ++i) {
      const char16_t* expected = i == c.lLine ? u"L " : i == 1 ? u"K " : u"S ";
      EXPECT_EQ(a.zeilenart[i - 1].str(), expected) << c.digits << " line " << i;
    }
    // The next turn creates the document again under the same name and opens it on the same block,
    // so this one has to be closed first.
    closeDocument();
  }
}

TEST_F(Discount, FailuresRaiseOneHundredPlusStatus) {
  // Line 21 does not exist.
  lineNumber("21");
  openDocument("A2400043.DTA", {});
  try {
    prepare();
    ADD_FAILURE() << "no error";
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), q6::code::P_aufteabschlagssatz);
  }
  // The error comes before the write, so no half-filled discount record is left in the document.
  EXPECT_FALSE(q6host::DocumentFile::open(documentPath("A2400043.DTA")).get("ABSCHLAG    "));
  closeDocument();

  // No document open: the read of the discount record fails with 3.
  try {
    prepare();
    ADD_FAILURE() << "no error";
  } catch (const B_RuntimeError& e) {
    // Status 3 means the file is not open, reported as 100 + 3.
    EXPECT_EQ(e.number(), 103);
    EXPECT_EQ(e.source(), "Q6Aft\\AUFTEBEN");
    EXPECT_EQ(e.sourceLine(), 202);
  }
  // Both errors left the routine by exception; the call stack index must still be back at its
  // starting level, or later calls would run one level too deep.
  EXPECT_EQ(inst_.context.GetStackIndex(), 1);
}

using ChangeMarks = CaptureFixture;

TEST_F(ChangeMarks, SetStoresTheFirstDigitAndLeavesTheOtherMarks) {
  openDocument("A2400044.DTA", {record("bearbeiter").set("kapastatus", "1").set("mawiallgstatus", "9")});
  struct Case {
    short value;
    const char16_t* mark;
  };
  // The mark is the first digit of the number, without its sign: 10 gives 1 and -5 gives 5. Each
  // value is written and read back through the module's own pair of routines.
  for (Case c : {Case{1, u"1"}, Case{0, u"0"}, Case{10, u"1"}, Case{-5, u"5"}}) {
    short v = c.value;
    P_aufteabs_MawiAenderungsStatusSetzen(v);
    B_String read;
    P_aufteabs_MawiAenderungsStatusLesen(read);
    EXPECT_EQ(read, B_String(c.mark)) << c.value;
  }
  B_String allg;
  P_aufteabs_MawiAenderungsStatusAllgLesen(allg);
  EXPECT_EQ(allg, B_String(u"9"));
  short two = 2;
  P_aufteabs_MawiAenderungsStatusAllgSetzen(two);
  auto b = as<bearbeiter>(documentRecord("BEARBEITER  "));
  EXPECT_EQ(b.mawiallgstatus.str(), u"2");
  // Left over from the last case, -5. Setting the general mark must not disturb it.
  EXPECT_EQ(b.mawistatus.str(), u"5");
  EXPECT_EQ(b.kapastatus.str(), u"1");
}

TEST_F(ChangeMarks, WithoutClerkRecordReadsEmptyAndWritesNothing) {
  openDocument("A2400045.DTA", {record("adresse1")});
  short eins = 1;
  P_aufteabs_MawiAenderungsStatusSetzen(eins);
  // Filled beforehand, so an empty result proves that the reader cleared it.
  B_String read(u"x");
  P_aufteabs_MawiAenderungsStatusLesen(read);
  EXPECT_EQ(read.len(), 0);
  // The setter changes an existing clerk record but does not add a missing one to the document.
  EXPECT_FALSE(q6host::DocumentFile::open(documentPath("A2400045.DTA")).get("BEARBEITER  "));
}

}  // namespace
}  // namespace capture_test
