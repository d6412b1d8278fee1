// Dunning runs: marks and texts written into invoice entries, the invoices
// file kept open by the caller from one call to the next, and another
// workstation holding one of the invoices.
#include "aufvwbtr_fixture.h"
#include "aufvwbtr_workstation.h"
#include "question_hook_port.h"

#include <Q6Aft/frame/codes.h>

#include <cstring>

namespace {

B_String rechnung(int i) {
  std::string s = std::to_string(i);
  return B_String::fromUtf8("R" + std::string(7 - s.size(), '0') + s);
}

class Mahnung : public AufvwbtrTest {
 protected:
  // Invoices R0000001 .. R<n> with fields no dunning touches filled in.
  void rechnungenAnlegen(int n) {
    Datei d = oeffnen(u"05");
    ASSERT_EQ(d.status, 0);
    for (int i = 1; i <= n; ++i) {
      auto satz = eintrag<auftverw05>(rechnung(i), B_String::fromUtf8("Kunde " + std::to_string(i)));
      satz.mahntext8 = u"ALT8";
      satz.mahntext15 = u"alter Text";
      satz.mahnzeichen1 = u"a";
      satz.mahnzeichen2 = u"b";
      satz.fueller6[2] = u"nebenan";
      satz.fueller7 = u"dahinter";
      satz.vertreter4 = u"V-SUED";
      ASSERT_EQ(zugriff(d, 2, satz, rechnung(i)), 0);
    }
    schliessen(d);
  }
  auftverw05 gelesen(const B_String& nr) {
    Datei d = oeffnen(u"05");
    auftverw05 satz{};
    EXPECT_EQ(zugriff(d, 5, satz, nr), 0);
    schliessen(d);
    return satz;
  }
  void mahnen(const B_String& nr, const B_String& z2, const B_String& z1 = u"1", const B_String& t8 = u"20240601",
              const B_String& t15 = u"1. Mahnung") {
    B_String a = nr, b = z2, c = z1, e = t8, f = t15;
    P_auftdateimahnung(posblock, offen, status, a, b, c, e, f);
  }
  using AufvwbtrTest::schliessen;
  void schliessen() {
    B_String name = dateiname(u"05");
    short st = 0;
    P_auftdateiclose(name, posblock, offen, st);
  }
  ~Mahnung() override {
    if (offen == 1) schliessen();
  }

  B_String posblock;
  short offen = 0, status = -1;
};

// Only the four dunning fields change; everything else travels whole.
void nurMahnfelderGeaendert(const auftverw05& vorher, const auftverw05& nachher) {
  auftverw05 a = vorher, b = nachher;
  for (auto* s : {&a, &b}) {
    s->mahntext8 = u"";
    s->mahntext15 = u"";
    s->mahnzeichen1 = u"";
    s->mahnzeichen2 = u"";
  }
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(Mahnung, MarksAndTextsByTheNumericValueOfTheSecondMark) {
  rechnungenAnlegen(1);
  const auftverw05 vorher = gelesen(rechnung(1));
  const struct Fall {
    const char16_t *zeichen2, *text15;
    bool text8;
    const char16_t *zeichen2gespeichert, *text15gespeichert;
  } faelle[] = {
      {u"0", u"erste Mahnung", true, u"0", u"erste Mahnung  "},
      {u" ", u"x", true, u" ", u"x              "},
      {u"", u"", true, u" ", u"               "},
      {u"X", u"kein Betrag", true, u"X", u"kein Betrag    "},  // not a number: 0
      {u"1", u"zweite Mahnung", false, u"1", u"zweite Mahnung "},
      {u"3", u"Mahnbescheid beantragt", false, u"3", u"Mahnbescheid be"},  // cut to 15
      {u"2a", u"", false, u"2", u"               "},                       // the number before the letter
      {u"12", u"", false, u"1", u"               "},                       // one character kept
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(B_String(f.zeichen2).utf8() + "/" + B_String(f.text15).utf8());
    // Start from the stored text, so that a text8 left alone shows.
    {
      Datei d = oeffnen(u"05");
      auftverw05 satz = vorher;
      ASSERT_EQ(zugriff(d, 5, satz, rechnung(1)), 0);
      satz.mahntext8 = u"VORHER";
      ASSERT_EQ(zugriff(d, 3, satz, rechnung(1)), 0);
      schliessen(d);
    }
    mahnen(rechnung(1), f.zeichen2, u"Mahnstufe", u"20240601XY", f.text15);
    EXPECT_EQ(status, 0);
    auftverw05 nachher = gelesen(rechnung(1));
    EXPECT_EQ(nachher.mahnzeichen1.str(), B_String(u"M"));
    EXPECT_EQ(nachher.mahnzeichen2.str(), B_String(f.zeichen2gespeichert));
    EXPECT_EQ(nachher.mahntext15.str(), B_String(f.text15gespeichert));
    EXPECT_EQ(nachher.mahntext8.str(), B_String(f.text8 ? u"20240601" : u"VORHER  "));
    nurMahnfelderGeaendert(vorher, nachher);
    EXPECT_EQ(nachher.fueller6[2].str().rTrim(), B_String(u"nebenan"));
  }
  EXPECT_TRUE(inst.port->alerts().empty());
  EXPECT_TRUE(inst.port->statusTexts().empty());
}

TEST_F(Mahnung, ARunOpensTheFileOnceUnderAreaPathTwoAndLeavesItOpen) {
  constexpr int n = 300;
  rechnungenAnlegen(n);
  OtherWorkstation andere(pfad("05").string());
  ASSERT_EQ(andere.openStatus(), 0);
  ASSERT_EQ(andere.lock(u"R0000150"), 0);

  fehlerZeile() = 99;
  mahnen(rechnung(1), u"0");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(offen, 1);
  EXPECT_EQ(fehlerZeile(), 99);
  const B_String block = posblock;
  // The first call's lock ended with its write, though the file stays open.
  EXPECT_EQ(andere.lock(u"R0000001"), 0);
  EXPECT_EQ(andere.lock(u"R0000150"), 0);

  std::vector<int> nichtGemahnt;
  for (int i = 2; i <= n; ++i) {
    mahnen(rechnung(i), u"1", u"2", u"", B_String::fromUtf8("Lauf " + std::to_string(i)));
    if (status != 0) nichtGemahnt.push_back(i);
    if (i == 150) {
      EXPECT_EQ(status, 84);
    }
    ASSERT_EQ(offen, 1);
    ASSERT_EQ(posblock, block) << "opened again at " << i;
  }
  EXPECT_EQ(nichtGemahnt, std::vector<int>{150});
  ASSERT_EQ(inst.port->alerts().size(), 1u);  // asked once, answered no
  ASSERT_EQ(inst.port->alerts()[0].lines.size(), 2u);
  EXPECT_EQ(inst.port->alerts()[0].lines[0], u"Die Belegnummer : R0000150ist in der Auftragsverwaltung");

  // A number that was never invoiced: 4, and the run goes on.
  mahnen(u"R9999999", u"1");
  EXPECT_EQ(status, 4);
  mahnen(rechnung(n), u"2");
  EXPECT_EQ(status, 0);
  schliessen();

  EXPECT_EQ(gelesen(rechnung(150)).mahntext15.str().rTrim(), B_String(u"alter Text"));
  EXPECT_EQ(gelesen(rechnung(151)).mahntext15.str().rTrim(), B_String(u"Lauf 151"));
  EXPECT_EQ(gelesen(rechnung(151)).mahntext8.str().rTrim(), B_String(u"ALT8"));
  EXPECT_EQ(gelesen(rechnung(1)).mahntext8.str().rTrim(), B_String(u"20240601"));
  EXPECT_EQ(gelesen(rechnung(n)).mahnzeichen2.str(), B_String(u"2"));
  // Nothing was opened beside the installation's invoices file.
  EXPECT_FALSE(std::filesystem::exists("AUFTVE05.DTA"));
}

TEST_F(Mahnung, ALockedInvoiceIsDunnedOnceTheOtherLetsGoAndTheUserSaysYes) {
  rechnungenAnlegen(3);
  OtherWorkstation andere(pfad("05").string());
  ASSERT_EQ(andere.lock(u"R0000002"), 0);
  auto port = std::make_shared<QuestionHookPort>(std::vector<std::u16string>{u"1"});
  port->onQuestion = [&] { EXPECT_EQ(andere.unlock(), 0); };
  q6host::setMessagePort(port);

  mahnen(rechnung(2), u"1", u"1", u"", u"nach Sperre");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(port->alerts().size(), 1u);
  EXPECT_EQ(port->answersLeft(), 0u);
  schliessen();
  EXPECT_EQ(gelesen(rechnung(2)).mahntext15.str().rTrim(), B_String(u"nach Sperre"));
}

TEST_F(Mahnung, NumbersLongerThanEightAreRefusedBeforeAnythingIsOpened) {
  rechnungenAnlegen(1);
  const auftverw05 vorher = gelesen(u"R0000001");
  for (const char16_t* nr : {u"R00000011", u"R0000001 ", u"", u"   "}) {
    SCOPED_TRACE(B_String(nr).utf8());
    offen = 0;
    posblock = u"";
    mahnen(nr, u"0", u"9", u"NEU", u"neu");
    EXPECT_EQ(status, 4);
    EXPECT_EQ(offen, 0);
    EXPECT_EQ(posblock, B_String());  // not opened
  }
  const auftverw05 nachher = gelesen(u"R0000001");
  EXPECT_EQ(std::memcmp(&vorher, &nachher, sizeof vorher), 0);

  // Also with the file open: nothing read, nothing written.
  mahnen(u"R0000001", u"0");
  ASSERT_EQ(offen, 1);
  mahnen(u"R000000123", u"0", u"9", u"NEU", u"neu");
  EXPECT_EQ(status, 4);
  EXPECT_EQ(offen, 1);
  EXPECT_EQ(gelesen(u"R0000001").mahnzeichen1.str(), B_String(u"1"));
}

TEST_F(Mahnung, FailuresLeaveTheFlagAndReportTheStatus) {
  // The invoices file cannot be made: the open reports it, nothing is read.
  std::filesystem::remove_all(inst.dir / "AUFVW");
  mahnen(u"R0000001", u"0");
  EXPECT_NE(status, 0);
  EXPECT_EQ(offen, 0);
  EXPECT_EQ(inst.port->statusTexts().size(), 1u);
  EXPECT_TRUE(q6::tab::datei05.count() == 1u);

  // A flag of 1 with a block that names no open file: the record manager's 3.
  std::filesystem::create_directory(inst.dir / "AUFVW");
  rechnungenAnlegen(1);
  offen = 1;
  posblock = B_String(u' ', 128);
  mahnen(u"R0000001", u"0");
  EXPECT_EQ(status, 3);
  EXPECT_EQ(offen, 1);
  EXPECT_EQ(gelesen(u"R0000001").mahnzeichen1.str(), B_String(u"a"));
  offen = 0;
}

TEST_F(Mahnung, TheModuleTableHoldsTheLastInvoiceRead) {
  rechnungenAnlegen(2);
  mahnen(rechnung(2), u"0", u"1", u"T8", u"T15");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(q6::tab::datei05.count(), 1u);
  EXPECT_EQ(q6::tab::datei05.gA(1, 1).belegnr.str(), rechnung(2));
  EXPECT_EQ(q6::tab::datei05.gA(1, 1).mahntext15.str().rTrim(), B_String(u"T15"));
  // The next call empties it first: a missing invoice leaves no old record.
  mahnen(u"R7", u"0");
  EXPECT_EQ(status, 4);
  EXPECT_EQ(q6::tab::datei05.gA(1, 1).belegnr.at(0), 0);
}

}  // namespace
