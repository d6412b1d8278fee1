// Opening a named document on position block 5 with a lock.
#include "delivery_fixture.h"

namespace delivery_test {
namespace {

class OpenWithLock : public DeliveryFixture {
 protected:
  struct Result {
    short status, ergebnis;
    std::u16string meldung;
  };
  Result open(const std::u16string& name, short status = 0, short modus = 0) {
    B_String n(name);
    B_Array<B_String, B_ArrayChecked> meldungen;
    meldungen.redim(1, 0, 1);
    meldungen.gA(1, 1) = B_String(u"alt");
    short ergebnis = 7;
    P_aufteoeffnenmitlock(n, status, modus, meldungen, ergebnis);
    return {status, ergebnis, meldungen.gA(1, 1).str()};
  }
  // The tag of the first record of the document on block 5.
  std::u16string tagOnBlock5() {
    termine t{};
    B_BufferAddress adresse(t);
    short status = 0, length = sizeof t;
    B_String key(u"TERMINE     ");
    P_btrvfar(5, status, block(5), adresse.lo(), adresse.hi(), length, key, 0, true);
    return status == 0 ? t.ltwoche1.str().str() : u"status " + u(std::to_string(status).c_str());
  }
};

TEST_F(OpenWithLock, OpensTheNamedDocumentAloneAndClosesThePrevious) {
  order("A1", {record("termine").set("ltwoche1", "111111")}, false);
  order("A2", {record("termine").set("ltwoche1", "222222")}, false);
  Result r = open(u"A1.AUF", 22);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.ergebnis, 1);
  EXPECT_EQ(r.meldung, u"");
  EXPECT_EQ(tagOnBlock5(), u"111111");
  {
    // Nobody else opens it while it is held.
    auto other = holdDocument("A1");
    EXPECT_EQ(other.readLine(), "failed 85");
  }
  r = open(u"A2.AUF");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tagOnBlock5(), u"222222");
  auto other = holdDocument("A1");  // A1 was closed
  EXPECT_EQ(other.readLine(), "held");
}

TEST_F(OpenWithLock, ADocumentHeldElsewhereGivesItsStatusAndAMessage) {
  order("A1", {}, false);
  auto other = holdDocument("A1");
  ASSERT_EQ(other.readLine(), "held");
  Result r = open(u"A1.AUF");
  EXPECT_EQ(r.status, 85);
  EXPECT_EQ(r.ergebnis, 0);
  EXPECT_EQ(r.meldung, u"Der Beleg A1.AUF wird an einem anderen Arbeitsplatz bearbeitet (Status 85).");
  EXPECT_EQ(tagOnBlock5(), u"status 3");
  other.release();
  EXPECT_EQ(open(u"A1.AUF").status, 0);
}

TEST_F(OpenWithLock, AMissingDocument) {
  Result r = open(u"FEHLT.AUF");
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.meldung, u"Der Beleg FEHLT.AUF ist nicht vorhanden (Status 12).");
  EXPECT_FALSE(fs::exists(docFile("FEHLT")));
}

// Safe form: a name from outside data never reaches the file system with a
// separator, "..", a drive colon, a wildcard, a blank or a control character.
TEST_F(OpenWithLock, NamesThatAreNoFileNameOfTheFolderAreRefused) {
  order("A1", {record("termine").set("ltwoche1", "111111")}, false);
  fs::create_directories(inst_.dir / "X");
  q6host::DocumentFile::create(inst_.dir / "X" / "A1.AUF");
  ASSERT_EQ(open(u"A1.AUF").status, 0);
  for (const char16_t* name : {u"", u".AUF", u"../X/A1.AUF", u"..\\X\\A1.AUF", u"..", u"X/A1.AUF", u"C:A1.AUF",
                               u"A*.AUF", u"A?.AUF", u"A1 .AUF", u"A\x01.AUF", u"A\x1F.AUF", u"A\x7F.AUF",
                               u"A<1>.AUF", u"A|1.AUF", u"A\"1.AUF"}) {
    SCOPED_TRACE(B_String(name).utf8());
    Result r = open(name);
    EXPECT_EQ(r.status, 11);
    EXPECT_EQ(r.ergebnis, 0);
    EXPECT_EQ(r.meldung, u"Der Belegname ist kein gültiger Dateiname (Status 11).");
    EXPECT_EQ(tagOnBlock5(), u"111111");  // the document held before stays open
  }
  std::u16string withNul = u"A1";
  withNul += u'\0';
  withNul += u".AUF";
  EXPECT_EQ(open(withNul).status, 11);
}

TEST_F(OpenWithLock, KeepsTheCallersErrorLineCode) {
  Q_Global::GetActive()->GetFehlerZeileL() = 777;
  open(u"FEHLT.AUF");
  EXPECT_EQ(Q_Global::GetActive()->GetFehlerZeileL(), 777);
}

}  // namespace
}  // namespace delivery_test
