// Prefill, initialise and delete of order-management records.
#include "aufvwbtr_fixture.h"
#include "aufvwbtr_workstation.h"

#include <fstream>
#include <functional>
#include <set>

namespace {

// Checks how the module tables of order-management records are emptied, blanked and used when an
// entry is deleted. The tests fill the six tables with X, call a routine and then ask which tables
// hold nothing but a given byte, so they see both what changed and what was left alone. For
// deletion, entries are first written to a file and the file is closed; after P_auftloeschen it is
// opened again to see which numbers are still found. Locks come from a second workstation, and the
// answers to the lock question from the message port.
class Vorbelegen : public AufvwbtrTest {
 protected:
  // f(kind, table) for the module tables 1 to 6.
  template <class F>
  static void jedeTabelle(F f) {
    f("01", q6::tab::satz01);
    f("02", q6::tab::satz02);
    f("03", q6::tab::satz03);
    f("04", q6::tab::satz04);
    f("05", q6::tab::satz05);
    f("06", q6::tab::satz06);
  }
  static void alleMitX() {
    jedeTabelle([](const char*, auto& t) {
      // Leaves exactly one entry, which tabellenMit requires of a table before it looks at the
      // bytes.
      t.redim(1, 1, 1);
      std::memset(static_cast<void*>(&t.gA(1, 1)), 'X', sizeof(t.gA(1, 1)));
    });
  }
  // Kinds whose table holds nothing but `byte` (in every byte or, for blanks,
  // in every character).
  static std::set<std::string> tabellenMit(int byte, bool zeichen = false) {
    std::set<std::string> arten;
    jedeTabelle([&](const char* art, auto& t) {
      // A table without exactly one entry is left out of the result, so an erased table counts
      // neither as empty nor as untouched.
      if (t.count() != 1) return;
      const auto* p = reinterpret_cast<const unsigned char*>(&t.gA(1, 1));
      bool alle = true;
      // With zeichen set, the bytes are taken in pairs: a blank is 0x20 followed by 0, so odd
      // positions must be 0 and even ones must equal byte.
      for (size_t i = 0; i < sizeof(t.gA(1, 1)); ++i)
        alle = alle && p[i] == (zeichen && i % 2 ? 0 : byte);
      if (alle) arten.insert(art);
    });
    return arten;
  }
  // Writes entries into the file of a kind and closes it.
  template <class R>
  void eintragen(const B_String& art, std::initializer_list<const char16_t*> nummern) {
    Datei d = oeffnen(art);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(d.status, 0);
    for (const char16_t* nr : nummern) {
      auto satz = eintrag<R>(nr, u"Kunde");
      ASSERT_EQ(zugriff(d, 2, satz, nr), 0);
    }
    schliessen(d);
  }
  // Returns the status of reading that number: 0 if it is there, 4 if not. The open creates a
  // missing file, so this cannot be used to check that no file exists.
  template <class R>
  short lesen(const B_String& art, const B_String& nr) {
    Datei d = oeffnen(art);
    R satz{};
    short status = zugriff(d, 5, satz, nr);
    schliessen(d);
    return status;
  }
};

TEST_F(Vorbelegen, PrefillEmptiesTheTablesOfTheKindAndOfItsPredecessor) {
  // The predecessor is not simply the number before: 04 and 05 both go back to 02, and 06 to 05. A
  // kind must match exactly, so "2" and " 02" empty nothing.
  const std::pair<const char16_t*, std::set<std::string>> faelle[] = {
      {u"01", {"01"}},       {u"02", {"01", "02"}}, {u"03", {"02", "03"}}, {u"04", {"02", "04"}},
      {u"05", {"02", "05"}}, {u"06", {"05", "06"}}, {u"07", {}},           {u"2", {}},
      {u" 02", {}},          {u"", {}}};
  const std::set<std::string> alle = {"01", "02", "03", "04", "05", "06"};
  for (const auto& [art, geleert] : faelle) {
    alleMitX();
    fehlerZeile() = 3;
    B_String a(art);
    P_auftdateivorbelegen(a);
    EXPECT_EQ(fehlerZeile(), 3);
    // Prefilling writes zero bytes, while P_auftinitialisieren writes blanks.
    EXPECT_EQ(tabellenMit(0), geleert) << a.utf8();
    std::set<std::string> rest;
    for (const auto& k : alle)
      if (!geleert.count(k)) rest.insert(k);
    EXPECT_EQ(tabellenMit('X'), rest) << a.utf8();
  }
}

TEST_F(Vorbelegen, InitialiseBlanksTheWholeRecordOfOneKind) {
  alleMitX();
  B_String art(u"03");
  P_auftinitialisieren(art);
  EXPECT_EQ(tabellenMit(' ', true), std::set<std::string>{"03"});
  EXPECT_EQ(tabellenMit('X').size(), 5u);

  alleMitX();
  art = u"05";
  P_auftinitialisieren(art);
  EXPECT_EQ(q6::tab::satz05.gA(1, 1).fueller13.str(), B_String(u' ', 15));  // the last field too
  // "5" is not a kind, so table 05 keeps its blanks and the others keep their X.
  art = u"5";
  P_auftinitialisieren(art);
  EXPECT_EQ(tabellenMit(' ', true), std::set<std::string>{"05"});
}

TEST_F(Vorbelegen, DeleteRemovesTheEntryOfThatNumberOnly) {
  // R10 begins with R1. The two stay apart because the key is padded to eight characters before it
  // is compared.
  eintragen<auftverw05>(u"05", {u"R1", u"R2", u"R10"});
  B_String nr(u"R1"), art(u"05");
  short status = 99;
  fehlerZeile() = 8;
  P_auftloeschen(nr, art, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fehlerZeile(), 8);
  EXPECT_EQ(lesen<auftverw05>(u"05", u"R1"), 4);
  EXPECT_EQ(lesen<auftverw05>(u"05", u"R2"), 0);
  EXPECT_EQ(lesen<auftverw05>(u"05", u"R10"), 0);
  // The entry went through the kind's table; the predecessor's was emptied.
  EXPECT_EQ(q6::tab::satz05.gA(1, 1).belegnr.str(), B_String(u"R1      "));
  EXPECT_EQ(tabellenMit(0).count("02"), 1u);

  // No entry: nothing deleted, the status is the close's.
  nr = u"R3";
  status = 99;
  P_auftloeschen(nr, art, status);
  // Status 0 therefore does not tell the caller whether an entry was removed.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lesen<auftverw05>(u"05", u"R2"), 0);
  EXPECT_TRUE(inst.port->alerts().empty());
}

TEST_F(Vorbelegen, ANumberLongerThanTheKeyTouchesNothing) {
  eintragen<auftverw02>(u"02", {u"12345678"});
  alleMitX();
  // Nine characters for a key of eight. Cut to fit, the number would match the stored 12345678 and
  // delete the wrong entry.
  B_String nr(u"123456789"), art(u"02");
  short status = 0;
  P_auftloeschen(nr, art, status);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(lesen<auftverw02>(u"02", u"12345678"), 0);
  // The refusal comes before the prefill, so the X are still in all six tables.
  EXPECT_EQ(tabellenMit('X').size(), 6u);

  art = u"04";
  P_auftloeschen(nr, art, status);
  EXPECT_EQ(status, 4);
  EXPECT_FALSE(std::filesystem::exists(pfad("04")));
  EXPECT_TRUE(inst.port->alerts().empty());
  EXPECT_TRUE(inst.port->statusTexts().empty());
}

TEST_F(Vorbelegen, DeleteOfAFileThatCannotBeOpenedReportsTheOpenStatus) {
  std::ofstream(pfad("01"), std::ios::binary) << std::string(4096, 'x');
  B_String nr(u"A1"), art(u"01");
  short status = 0;
  P_auftloeschen(nr, art, status);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, 12);
  EXPECT_EQ(inst.port->statusTexts().size(), 1u);
}

// Answers a lock question after running an action, e.g. freeing the lock.
class FragePort : public q6host::RecordingPort {
 public:
  std::function<void()> beiFrage;
  std::u16string alert(const q6host::Alert& a) override {
    // The action runs before the answer is returned, so a lock freed here is already gone when the
    // caller tries again.
    if (beiFrage) beiFrage();
    return RecordingPort::alert(a);
  }
};

TEST_F(Vorbelegen, ALockedEntryIsDeletedOnlyAfterTheUserRetriesSuccessfully) {
  eintragen<auftverw02>(u"02", {u"L1"});
  OtherWorkstation andere(pfad("02").string());
  ASSERT_EQ(andere.openStatus(), 0);
  ASSERT_EQ(andere.lock(u"L1      "), 0);

  // Yes, then no: two questions, nothing deleted.
  inst.port->addAnswer(u"1");
  inst.port->addAnswer(u"2");
  B_String nr(u"L1"), art(u"02");
  short status = 99;
  P_auftloeschen(nr, art, status);
  EXPECT_EQ(inst.port->questionsAsked(), 2u);
  EXPECT_EQ(inst.port->alerts()[0].lines[0], u"Die Belegnummer : L1ist in der Auftragsverwaltung");
  EXPECT_EQ(status, 0);
  // A plain read is not held up by the other workstation's lock, so it can show that the entry is
  // still there.
  EXPECT_EQ(lesen<auftverw02>(u"02", u"L1"), 0);

  // The other workstation lets go while the question is open; yes deletes.
  auto port = std::make_shared<FragePort>();
  port->beiFrage = [&] { EXPECT_EQ(andere.unlock(), 0); };
  port->addAnswer(u"1");
  q6host::setMessagePort(port);
  P_auftloeschen(nr, art, status);
  EXPECT_EQ(port->questionsAsked(), 1u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lesen<auftverw02>(u"02", u"L1"), 4);
}

}  // namespace
