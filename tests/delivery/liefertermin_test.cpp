// One delivery-date record into the order's document and into its entry in
// the order management.
#include "delivery_fixture.h"

#include <cstring>

namespace delivery_test {
namespace {

constexpr const char16_t* kWoche = u"202415";
constexpr const char16_t* kDatum = u"20240412";

class Transfer : public DeliveryFixture {
 protected:
  void SetUp() override { order("A2400017"); }

  void openOrder() {
    B_String name = B_String::fromUtf8(docFile("A2400017").string() + " ");
    short status = -1, length = 0;
    P_btrvfar(0, status, block(5), 0, 0, length, name, 0, true);
    ASSERT_EQ(status, 0);
  }
  // The first pair of the document and of the entry set to (w, d).
  void given(const char* w, const char* d) {
    q6host::DocumentFile::open(docFile("A2400017"))
        .put(record("termine").set("ltwoche1", w).set("ltdatum1", d).set("ltwoche2", "202399").set("@300:5", "frei"));
    auto e = entryOf("A2400017");
    ASSERT_TRUE(e);
    e->terminwoche1 = B_String::fromUtf8(w);
    e->termindatum1 = B_String::fromUtf8(d);
    e->terminwoche2 = u"202398";
    EXPECT_EQ(omCall("02", 3, "A2400017", *e), 0);
  }
  // Both transfers of one record; their statuses.
  std::pair<short, short> transfer(int32_t kennung, const std::u16string& nr = u"A2400017") {
    B_Array<auftrlt, B_ArrayChecked> s;
    s.redim(1, 0, 0);
    s.gA(1, 0) = satz(nr, u"2024", u"0412", u"15", kennung);
    short a = 7, b = 7;
    openOrder();
    P_auftrlt_liefertermininauftrag(s, a);
    closeBlock5();
    P_auftrlt_liefertermininauftragsverwaltung(s, b);
    return {a, b};
  }
};

TEST_F(Transfer, TheRuleByWhatThePairHoldsAndTheBits) {
  struct Case {
    const char* woche;
    const char* datum;
    int32_t kennung;
    bool neueWoche, neuesDatum;
  } cases[] = {
      // Both empty: the lowest three bits decide.
      {"", "", 0, false, false},
      {"", "", 1, true, false},
      {"", "", 2, false, false},
      {"", "", 3, true, false},
      {"", "", 4, false, false},
      {"", "", 5, true, true},
      {"", "", 6, true, true},
      {"", "", 7, true, true},
      {"", "", 8, false, false},  // higher bits play no part
      {"", "", 9, true, false},
      {"", "", -1, true, true},
      // A week without a date: the week, whatever the bits.
      {"202401", "", 0, true, false},
      {"202401", "", 7, true, false},
      // Week and date: both, whatever the bits.
      {"202401", "20240105", 0, true, true},
      {"202401", "20240105", 2, true, true},
      // Only a date: left alone.
      {"", "20240105", 7, false, false},
      {"", "20240105", 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.woche) + "|" + c.datum + "|" + std::to_string(c.kennung));
    given(c.woche, c.datum);
    EXPECT_EQ(transfer(c.kennung), std::make_pair(short{0}, short{0}));
    std::u16string w = c.neueWoche ? kWoche : u(c.woche), d = c.neuesDatum ? kDatum : u(c.datum);
    w.resize(6, u' ');
    std::u16string d8 = d, d10 = d;
    d8.resize(8, u' ');
    d10.resize(10, u' ');
    EXPECT_EQ(inDocument("A2400017"), (Termin{w, d10}));
    EXPECT_EQ(inEntry("A2400017"), (Termin{w, d8}));
    // What the rule does not touch passes through.
    termine t = termineOf("A2400017");
    EXPECT_EQ(t.ltwoche2.str().str(), u"202399");
    EXPECT_EQ(B_GetChars(&t, 300, 5).str(), u"frei ");
    EXPECT_EQ(entryOf("A2400017")->terminwoche2.str().str(), u"202398");
    // Booked again, as a run after a crash books what it finds still
    // waiting: document and entry stay byte for byte as after the first.
    auto entry = entryOf("A2400017");
    ASSERT_TRUE(entry);
    EXPECT_EQ(transfer(c.kennung), std::make_pair(short{0}, short{0}));
    termine again = termineOf("A2400017");
    EXPECT_EQ(std::memcmp(&again, &t, sizeof t), 0);
    auto entryAgain = entryOf("A2400017");
    ASSERT_TRUE(entryAgain);
    EXPECT_EQ(std::memcmp(&*entryAgain, &*entry, sizeof *entry), 0);
  }
}

TEST_F(Transfer, AMissingDeliveryRecordIsInserted) {
  q6host::DocumentFile::open(docFile("A2400017")).remove("TERMINE");
  transfer(2);
  termine t = termineOf("A2400017");
  EXPECT_EQ(t.satzart.str().str(), u"TERMINE     ");
  EXPECT_EQ(B_GetChars(&t, 12, 313).str(), blanks(313));  // inserted all blank
  q6host::DocumentFile::open(docFile("A2400017")).remove("TERMINE");
  transfer(5);
  t = termineOf("A2400017");
  EXPECT_EQ(B_GetChars(&t, 12, 16).str(), u"20241520240412  ");  // characters 18-25, then two blanks
  EXPECT_EQ(B_GetChars(&t, 28, 297).str(), blanks(297));
  transfer(5);  // a second booking updates the record it inserted, to the same
  termine again = termineOf("A2400017");
  EXPECT_EQ(std::memcmp(&again, &t, sizeof t), 0);
}

TEST_F(Transfer, InitialisingGivesTheTagAndBlanks) {
  B_Array<termine, B_ArrayChecked> t;
  t.redim(1, 0, 0);
  EXPECT_EQ(F_auftrlt_InitLieferTerminSatz(t), -1);
  EXPECT_EQ(B_GetChars(&t.gA(1, 0), 0, 325).str(), u"TERMINE     " + blanks(313));
}

TEST_F(Transfer, FailuresGiveMinusOne) {
  // No entry in the order management: the document has its date already.
  order("B2400001", {}, false);
  B_Array<auftrlt, B_ArrayChecked> s;
  s.redim(1, 0, 0);
  s.gA(1, 0) = satz(u"B2400001", u"2024", u"0412", u"15", 5);
  short status = 7;
  P_auftrlt_liefertermininauftragsverwaltung(s, status);
  EXPECT_EQ(status, -1);
  // No document on position block 5.
  status = 7;
  P_auftrlt_liefertermininauftrag(s, status);
  EXPECT_EQ(status, -1);
  // No order-management file.
  fs::remove(B_HostPath(inst_.context.GetBereichS().gA(1, 2) + B_String(u"AUFTVE02.DTA")));
  s.gA(1, 0).auftragsnr = u"A2400017";
  status = 7;
  P_auftrlt_liefertermininauftragsverwaltung(s, status);
  EXPECT_EQ(status, -1);
}

TEST_F(Transfer, TheEntryIsFoundUnderTheNumberAndFourBlanks) {
  order("A24");
  B_Array<auftrlt, B_ArrayChecked> s;
  s.redim(1, 0, 0);
  s.gA(1, 0) = satz(u"A24", u"2024", u"0412", u"15", 5);
  short status = 7;
  P_auftrlt_liefertermininauftragsverwaltung(s, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(inEntry("A24"), (Termin{kWoche, kDatum}));
  EXPECT_EQ(inEntry("A2400017"), (Termin{blanks(6), blanks(8)}));
}

}  // namespace
}  // namespace delivery_test
