// Lock query, amount format and the collating sequence file.
#include "aufvwbtr_fixture.h"

#include <Q6Aft/frame/codes.h>

#include <fstream>

namespace {

// Checks four helpers: the question asked about a locked document, the decimal places from the
// general settings, the formatting of three amounts and the reading of the collating sequence
// file. The fixture changes settings and files of the installation on disk, then calls the helper
// and compares its output arguments. Several tests put a number behind fehlerZeile() first: it
// must be back after success, while an error leaves the helper's own code there.
class Hilfen : public AufvwbtrTest {
 protected:
  // Replaces general-settings record 18 (or removes it) and reloads.
  void satz18(const std::u16string* satz) {
    auto i = q6host::loadInstallation(inst.dir);
    if (satz) i.generalSettings[18] = *satz;
    else i.generalSettings.erase(18);
    q6host::saveInstallation(i, inst.dir);
    // The saved settings must be activated again before the helper is called, or it would work
    // with the earlier record.
    inst.activate();
  }
  std::filesystem::path sortierdatei() { return inst.dir / "SYSTEM" / "DEUTSCH.ALT"; }
};

TEST_F(Hilfen, LockQueryAsksWithTheNumberJoinedToTheTextAndOnlyNoClearsTheFlag) {
  struct Fall {
    std::u16string antwort;
    short vorher, nachher;
  };
  // The start value 7 shows that a yes leaves the flag as it was instead of setting it to 1. An
  // empty answer counts like a yes.
  for (const Fall& f : {Fall{u"2", 1, 0}, Fall{u"1", 1, 1}, Fall{u"", 1, 1}, Fall{u"1", 7, 7}, Fall{u"2", 7, 0}}) {
    inst.port->clear();
    inst.port->addAnswer(f.antwort);
    fehlerZeile() = 4711;
    short weiter = f.vorher;
    B_String nr(u"1234");
    P_weiterabfrage(weiter, nr);
    EXPECT_EQ(weiter, f.nachher);
    EXPECT_EQ(fehlerZeile(), 4711);
    ASSERT_EQ(inst.port->alerts().size(), 1u);
    const auto& a = inst.port->alerts()[0];
    EXPECT_EQ(a.answerIn, u"A");
    EXPECT_EQ(a.a, 0);
    EXPECT_EQ(a.b, 0);
    EXPECT_EQ(a.c, 2);
    EXPECT_EQ(a.kind, 2);
    EXPECT_TRUE(a.title.empty() && a.extra.empty());
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_EQ(a.lines[0], u"Die Belegnummer : 1234ist in der Auftragsverwaltung");
    EXPECT_EQ(a.lines[1], u"zur Zeit gesperrt !!!       Weiter ?");
  }
}

TEST_F(Hilfen, DecimalPlacesComeFromCharacter25OfSettingsRecord18) {
  struct Fall {
    char16_t stelle25;
    short nachkomma;
    std::u16string einheit;
  };
  for (const Fall& f : {Fall{u'2', 2, u".01"}, Fall{u'3', 3, u".001"}, Fall{u'0', 0, u"1."}, Fall{u' ', 0, u"1."},
                        Fall{u'x', 0, u"1."}}) {
    // The neighbours are all 9, so reading the wrong character would give 9 places. Index 24 is
    // character 25.
    std::u16string satz(30, u'9');
    satz[24] = f.stelle25;
    satz18(&satz);
    B_String format;
    short nachkomma = -9;
    P_aufvwbtr_allgstat(format, nachkomma);
    EXPECT_EQ(nachkomma, f.nachkomma) << char(f.stelle25);
    EXPECT_EQ(format.str(), f.einheit) << char(f.stelle25);
  }
  // Without the record the amounts keep two places.
  satz18(nullptr);
  B_String format;
  short nachkomma = -9;
  fehlerZeile() = 17;
  P_aufvwbtr_allgstat(format, nachkomma);
  EXPECT_EQ(nachkomma, 2);
  EXPECT_EQ(format.str(), u".01");
  EXPECT_EQ(fehlerZeile(), 17);
}

TEST_F(Hilfen, StringFormatGivesTwoWideFieldsAndANarrowOneWithTheCallersDecimals) {
  double a = 1234.5, b = -3.25, c = 25;
  B_String t1(u"alt"), t2, t3, format(u".01");
  short nachkomma = 2;
  P_aufvwbtr_stringformat(a, t1, b, t2, c, t3, format, nachkomma);
  // The wide fields have 15 characters: 1234.50 takes 7 and gets 8 blanks in front. The narrow
  // field has 7.
  EXPECT_EQ(t1.str(), u"        1234.50");
  EXPECT_EQ(t2.str(), u"          -3.25");
  EXPECT_EQ(t3.str(), u"  25.00");

  // The decimals are the caller's; a value too wide for 7 is not cut.
  nachkomma = 3;
  format = u".001";
  a = 0.5;
  // With three places 12345.678 needs 9 characters; the field of 7 is filled with asterisks
  // instead.
  c = 12345.678;
  P_aufvwbtr_stringformat(a, t1, b, t2, c, t3, format, nachkomma);
  EXPECT_EQ(t1.str(), u"          0.500");
  EXPECT_EQ(t2.str(), u"         -3.250");
  EXPECT_EQ(t3.str(), u"*******");
}

TEST_F(Hilfen, CollatingSequenceIsReadByteForByte) {
  std::ifstream in(sortierdatei(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 265u);  // signature, name, 256 weights
  B_String inhalt(u"alt");
  fehlerZeile() = 5;
  P_deutschaltlesen(inhalt);
  EXPECT_EQ(fehlerZeile(), 5);
  ASSERT_EQ(inhalt.len(), 265);
  // One byte becomes one character of the same number. Without the cast 0xAC could compare as -84.
  for (size_t i = 0; i < bytes.size(); ++i)
    ASSERT_EQ(inhalt.str()[i], static_cast<unsigned char>(bytes[i])) << i;
  EXPECT_EQ(inhalt.str()[0], 0xAC);

  // An empty file gives an empty string without an error, unlike a missing file in the next test.
  std::ofstream(sortierdatei(), std::ios::trunc).close();
  P_deutschaltlesen(inhalt);
  EXPECT_EQ(inhalt.len(), 0);
}

TEST_F(Hilfen, MissingCollatingSequenceRaisesAndLeavesTheOperationsPlace) {
  std::filesystem::remove(sortierdatei());
  fehlerZeile() = 5;
  B_String inhalt;
  EXPECT_THROW(P_deutschaltlesen(inhalt), B_RuntimeError);
  EXPECT_EQ(fehlerZeile(), q6::code::P_deutschaltlesen);
  EXPECT_EQ(B_erl(), 300);
}

}  // namespace
