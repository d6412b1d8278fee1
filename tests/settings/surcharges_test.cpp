// The surcharge rates of the master file into a new calculation record.
#include <Q6Aft/records/calculation.h>
#include <Q6Host/surcharges.h>

#include "settings_fixture.h"

namespace settings_test {
namespace {

// Runs P_auftezuschlaegeschreiben on a document that starts with only an address record, then
// decodes the KALKULATION record it stores and compares it entry by entry. A test may first shape
// the two inputs: freeCount changes the count in the system data, and master rewrites the
// surcharge file of the active installation. After that, run makes the call and stored reads the
// result back from the document. The tests also cover an absent master file and a repeated run,
// and a separate layout test ties the builder's field offsets to the C++ struct that stored relies
// on.
class Surcharges : public SettingsFixture {
 protected:
  void SetUp() override { openDocument("A2400080.DTA", {record("adresse1")}); }
  // System data text 2 with `digits` in characters 36 and 37.
  void freeCount(const char* digits) {
    // Resizing to 40 makes both writes valid however short the text was. With "08" the '0' lands
    // at index 35 and the '8' at index 36, since the character positions count from 1. `digits`
    // must hold two characters.
    changeInstallation([&](q6host::Installation& inst) {
      std::u16string& t = inst.systemData[2];
      t.resize(40, u' ');
      t[35] = static_cast<char16_t>(digits[0]);
      t[36] = static_cast<char16_t>(digits[1]);
    });
  }
  void master(const std::vector<q6host::Surcharge>& rates) {
    q6host::writeSurchargeFile(q6host::surchargeFilePath(*q6host::activeInstallation()), rates);
  }
  void run() {
    // 17 matches none of the counts the tests set, so their results show that the number of free
    // entries comes from the system data and not from this argument, which must also come back
    // unchanged.
    short frei = 17;
    P_auftezuschlaegeschreiben(frei);
    EXPECT_EQ(frei, 17);
  }
  kalkulation stored() { return as<kalkulation>(documentRecord("KALKULATION ")); }
};

// NUL characters, not the digit '0': the content of a text field that was never filled, as
// distinct from one filled with blanks.
B_String zeros(int n) { return B_String(u'\0', n); }

// A master file with a few of the keys: each entry as found or as missing.
TEST_F(Surcharges, AMasterFileWithAFewKeys) {
  freeCount("08");
  // The keys are out of order on purpose, so entries must be found by key and not by position. K09
  // lies beyond the count of 8, and H01 must not be taken for H1.
  master({{"M3", "im Stamm, nicht genommen", 3.5f, 9.0f},
          {"H1", "Lohn Stufe 1", 11.0f, 99.0f},
          {"E5", "Einbau", 20.0f, 0},
          {"K07", "Montage Sonntag", 25.0f, 12.5f},
          {"K02", "Transport", 45.0f, 0.5f},
          {"K09", "jenseits der Anzahl", 1, 1},
          {"H01", "falsch geschrieben", 7, 7}});
  run();
  kalkulation k = stored();
  EXPECT_EQ(k.satzart.str(), B_String(u"KALKULATION "));

  struct Fixed {
    int entry;  // 1-based
    B_String text;
    float rate;
  };
  const B_String blank(u' ', 25);
  std::vector<Fixed> fixed;
  for (int i = 1; i <= 8; ++i) fixed.push_back({i, zeros(25), 0});             // group M: zeros when missing
  // Only the rate 3.5 comes from the master file here; its text for M3 is ignored. The nine
  // characters of the name plus 16 blanks fill the 25 of the field.
  fixed[2] = {3, B_String::fromUtf8("Beschläge") + B_String(u' ', 16), 3.5f};  // the module's own text 3
  // Unlike group M, these entries hold blanks when their key is missing. Only entries 9 (H1) and
  // 24 (E5) are in the file above.
  for (int i = 9; i <= 24; ++i) fixed.push_back({i, blank, 0});
  fixed[8] = {9, B_String("Lohn Stufe 1") + B_String(u' ', 13), 11.0f};  // H1: letter, digit, blank
  fixed[23] = {24, B_String("Einbau") + B_String(u' ', 19), 20.0f};
  for (const auto& f : fixed) {
    SCOPED_TRACE(f.entry);
    EXPECT_EQ(k.festzuschlag[f.entry - 1].zuschlagtext.str(), f.text);
    EXPECT_EQ(k.festzuschlag[f.entry - 1].zuschlagwert1.get(), f.rate);
  }

  for (int i = 1; i <= 99; ++i) {
    SCOPED_TRACE(i);
    const zuschlagfrei& e = k.freizuschlag[i - 1];
    // K02 and K07 must land at entries 2 and 7, although K07 comes first in the file.
    if (i == 2 || i == 7) {
      EXPECT_EQ(e.zuschlagtext.str().rTrim(), B_String(i == 2 ? "Transport" : "Montage Sonntag"));
      EXPECT_EQ(e.zuschlagwert1.get(), i == 2 ? 45.0f : 25.0f);
      EXPECT_EQ(e.zuschlagwert2.get(), i == 2 ? 0.5f : 12.5f);
    } else {
      // Entries 3 to 6, for example, are within the count but have no key, so they are blanked.
      // From entry 9 on nothing is written, which is why K09 leaves no trace.
      EXPECT_EQ(e.zuschlagtext.str(), i <= 8 ? blank : zeros(25));
      EXPECT_EQ(e.zuschlagwert1.get(), 0.0f);
      EXPECT_EQ(e.zuschlagwert2.get(), 0.0f);
    }
  }
  // What the module does not set stays zero.
  EXPECT_EQ(k.texte[0].str(), zeros(15));
  EXPECT_EQ(k.text.str(), zeros(10));
}

// The count of free surcharges from the system data.
TEST_F(Surcharges, TheFreeCountFromTheSystemData) {
  struct Case {
    const char* digits;
    int count;
  };
  // Blanks and a negative number both give no entries, while ".5" gives one, so a fraction is not
  // simply cut off.
  for (const Case& c :
       {Case{"03", 3}, Case{"00", 0}, Case{"  ", 0}, Case{".5", 1}, Case{"-4", 0}, Case{"99", 99}}) {
    SCOPED_TRACE(c.digits);
    freeCount(c.digits);
    std::vector<q6host::Surcharge> all;
    // Each rate equals its key number, so a wrong entry shows at once which key it was read from.
    for (int i = 1; i <= 99; ++i)
      all.push_back({(i < 10 ? "K0" : "K") + std::to_string(i), "Frei", float(i), 0});
    master(all);
    // All cases share one document, and a run on a document that already has this record ends in
    // runtime error 105.
    removeRecord("KALKULATION ");
    run();
    kalkulation k = stored();
    for (int i = 1; i <= 99; ++i)
      ASSERT_EQ(k.freizuschlag[i - 1].zuschlagwert1.get(), i <= c.count ? float(i) : 0.0f) << i;
  }
}

TEST_F(Surcharges, TheSampleRatesOfANewInstallation) {
  run();
  kalkulation k = stored();
  EXPECT_EQ(k.festzuschlag[0].zuschlagtext.str().rTrim(), B_String("Materialzuschlag Holz"));
  EXPECT_EQ(k.festzuschlag[0].zuschlagwert1.get(), 2.5f);
  EXPECT_EQ(k.festzuschlag[8].zuschlagtext.str().rTrim(), B_String("Lohnzuschlag Stufe 1"));
  EXPECT_EQ(k.freizuschlag[1].zuschlagwert2.get(), 12.5f);
  // A blank text, not a zero one, also shows that the free count of the new installation reaches
  // at least 5.
  EXPECT_EQ(k.freizuschlag[4].zuschlagtext.str(), B_String(u' ', 25));  // K05 is not in the sample
}

TEST_F(Surcharges, WithoutAMasterFileNothingIsWrittenAndNothingReported) {
  std::filesystem::remove(q6host::surchargeFilePath(*q6host::activeInstallation()));
  // A marker value: if it is still 5 after the run, the routine left the error line alone.
  inst_.context.GetFehlerZeileL() = 5;
  run();
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), 5);
  EXPECT_FALSE(hasRecord("KALKULATION "));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(Surcharges, ASecondRunOnTheSameDocumentIsRuntimeError105AndClosesTheMasterFile) {
  run();
  // The first run has stored the record, so the second one fails on it.
  expectRuntimeError([&] { run(); }, 105, "Q6Aft\\AUFTEBEN", 1269, q6::code::P_auftezuschlaegeschreiben);
  // The master file was closed: it can be replaced at once.
  EXPECT_NO_THROW(master({{"M1", "neu", 1, 0}}));
}

// The builder's layout of the record agrees with the module's struct.
TEST(SurchargeLayout, AgreesWithTheRecordStruct) {
  const auto* l = q6host::findLayout("KALKULATION");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->bytes, int(sizeof(kalkulation)));
  DocumentRecord r(*l);
  // Builder indexes count from 1, so (2) lies one whole element after the start and (24) lies 23
  // elements after it. Checking the last entries exposes a wrong element size that the first entry
  // would hide.
  EXPECT_EQ(r.place("festzuschlagtext(2)").byteOffset,
            int(offsetof(kalkulation, festzuschlag) + sizeof(zuschlagfest)));
  EXPECT_EQ(r.place("festzuschlagwert1(24)").byteOffset,
            int(offsetof(kalkulation, festzuschlag) + 23 * sizeof(zuschlagfest) +
                offsetof(zuschlagfest, zuschlagwert1)));
  EXPECT_EQ(r.place("freizuschlagwert2(99)").byteOffset,
            int(offsetof(kalkulation, freizuschlag) + 98 * sizeof(zuschlagfrei) +
                offsetof(zuschlagfrei, zuschlagwert2)));
}

}  // namespace
}  // namespace settings_test
