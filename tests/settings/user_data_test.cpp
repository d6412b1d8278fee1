// The user's master-data defaults into the open document and back.
#include "settings_fixture.h"

namespace settings_test {
namespace {

// The user's records as the host stores them, each marked in its last
// characters so a copy can be told from a blank.
template <class T>
T userRecord(const char* mark) {
  T t{};
  t.satzart = u"BENUTZER";  // the host's own tag; the copy gets the document's
  // Characters are two bytes wide, so a record of 292 bytes has 146 characters and the mark starts
  // at index 138. Finding it in a copy shows that the record was carried over to its end.
  B_SetChars(&t, static_cast<int>(sizeof(T) / 2) - 8, 8, B_String(mark));
  return t;
}
// Serves plastic and aluminium alike, as both use this struct. All nine entries are filled, so
// that the blanking of entry 5 is visible against its neighbours.
grunddatenkunst plasticRecord(const char* mark) {
  auto t = userRecord<grunddatenkunst>(mark);
  for (int k = 0; k < 9; ++k) {
    t.eintragkz[k] = B_String::fromUtf8("K" + std::to_string(k + 1));
    t.eintragname[k] = B_String::fromUtf8("Eintrag " + std::to_string(k + 1));
  }
  return t;
}

// One host routine works in both directions: storeForUser passes 1 to store the record, userHas
// passes 0 to read it.
template <class T>
void storeForUser(void (*host)(B_Array<T, B_ArrayChecked>&, short, short&), const T& record) {
  B_Array<T, B_ArrayChecked> t;
  t.redim(1, 1, 1);
  t.gA(1, 1) = record;
  // Starts at a failure value, so a routine that never sets the status cannot pass for a success.
  short status = -1;
  host(t, 1, status);
  ASSERT_EQ(status, 0);
}
template <class T>
std::optional<T> userHas(void (*host)(B_Array<T, B_ArrayChecked>&, short, short&)) {
  B_Array<T, B_ArrayChecked> t;
  t.redim(1, 1, 1);
  short status = -1;
  host(t, 0, status);
  // Any status other than 0 counts as having no record, and the array content is then not used.
  if (status != 0) return std::nullopt;
  return t.gA(1, 1);
}

class UserData : public SettingsFixture {
 protected:
  void SetUp() override {
    // All five kinds are stored before each test, while the document gets only an address. A GRUND
    // record found in it later was therefore put there by the test or by the routine under test.
    storeForUser(P_leseint0_benutzergrunddatenallg, userRecord<grunddatenallgemein>("ALLG"));
    storeForUser(P_leseint0_benutzergrunddatenholz, userRecord<grunddatenholz>("HOLZ"));
    storeForUser(P_leseint0_benutzergrunddatenholzalu, userRecord<grunddatenholzalu>("HOLZALU"));
    storeForUser(P_leseint0_benutzergrunddatenkunst, plasticRecord("KUNST"));
    storeForUser(P_leseint0_benutzergrunddatenalu, plasticRecord("ALU"));
    openDocument("A2400070.DTA", {record("adresse1")});
  }
  // The routine changes the counter in place; returning the local copy lets a test compare it with
  // the value it passed in.
  short lesen(const std::u16string& kind, short counter) {
    B_String art(kind);
    P_auftebenutzerdatenlesen(art, counter);
    return counter;
  }
  std::vector<std::u16string> tagsInDocument() {
    std::vector<std::u16string> out;
    // Opens the document file anew, so the list shows what is stored in it, in the order records()
    // gives.
    for (const auto& r : q6host::DocumentFile::open(documentPath(document_)).records())
      out.push_back(r.tag());
    return out;
  }
};

struct KindCase {
  std::u16string kind;
  const char* tag;  // nullptr: nothing selected
  int bytes;
  const char* mark;
};

// Every kind of the table, and kinds that select nothing yet still count.
TEST_F(UserData, EachKindCopiesItsRecordAndCounts) {
  // The kind must match exactly: lower case, a doubled letter, a trailing blank or a trailing NUL
  // selects nothing. The explicit length of 2 keeps that NUL, which would otherwise end the string
  // after "L".
  const KindCase cases[] = {
      {u"L", "GRUNDALLG   ", 292, "ALLG"},
      {u"H", "GRUNDHOLZ   ", 2800, "HOLZ"},
      {u"O", "GRUNDHOAL   ", 2800, "HOLZALU"},
      {u"K", "GRUNDKUNS   ", 2800, "KUNST"},
      {u"A", "GRUNDALU    ", 2800, "ALU"},
      {u"k", nullptr, 0, nullptr},
      {u"KK", nullptr, 0, nullptr},
      {u"", nullptr, 0, nullptr},
      {u"X", nullptr, 0, nullptr},
      {u"H ", nullptr, 0, nullptr},
      {std::u16string(u"L\0", 2), nullptr, 0, nullptr},
  };
  short counter = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(B_String(c.kind).utf8());
    auto before = tagsInDocument();
    counter = lesen(c.kind, counter);
    EXPECT_EQ(counter, 5);  // raised once, whatever was selected
    // Back to 4, so that each case must raise the counter by itself.
    counter = 4;
    auto after = tagsInDocument();
    if (!c.tag) {
      EXPECT_EQ(after, before);
      continue;
    }
    auto r = documentRecord(c.tag);
    // Must hold before the mark is read, because its position is worked out from the expected
    // size: for 2800 bytes it is character 1392.
    ASSERT_EQ(r.image().size(), static_cast<size_t>(c.bytes));
    // The stored record was tagged BENUTZER, so this shows that the copy received the document's
    // tag.
    EXPECT_EQ(B_GetChars(r.image().data(), 0, 12), B_String(c.tag));
    EXPECT_EQ(B_GetChars(r.image().data(), c.bytes / 2 - 8, 8).rTrim(), B_String(c.mark));
  }
}

TEST_F(UserData, EntryFiveOfPlasticAndAluminiumIsBlankedOnBothWays) {
  for (const char* kind : {"K", "A"}) {
    SCOPED_TRACE(kind);
    lesen(u(kind), 0);
    auto k = as<grunddatenkunst>(documentRecord(kind[0] == 'K' ? "GRUNDKUNS   " : "GRUNDALU    "));
    for (int i = 0; i < 9; ++i) {
      // Index 4 is entry 5. The user's "K5" and "Eintrag 5" must be gone, while the entries around
      // it arrive unchanged.
      if (i == 4) {
        EXPECT_EQ(k.eintragkz[i].str(), B_String(u"  "));
        EXPECT_EQ(k.eintragname[i].str(), B_String(u' ', 20));
      } else {
        EXPECT_EQ(k.eintragkz[i].str().rTrim(), B_String::fromUtf8("K" + std::to_string(i + 1)));
        EXPECT_EQ(k.eintragname[i].str().rTrim(), B_String::fromUtf8("Eintrag " + std::to_string(i + 1)));
      }
    }
  }
  // Back to the user: the document's entry 5 never reaches the settings.
  DocumentRecord doc = record("grunddatenkunst");
  // Entry 6 is changed as well, to prove that the write took place; blanks in entry 5 alone would
  // not show whether other entries were carried over.
  doc.set("eintragkz(5)", "D5").set("eintragname(5)", "aus dem Beleg").set("eintragkz(6)", "D6");
  putRecords({doc});
  B_String art(u"K");
  P_auftebenutzerdatenschreiben(art);
  auto stored = userHas(P_leseint0_benutzergrunddatenkunst);
  ASSERT_TRUE(stored);
  // Neither the document's "D5" nor the user's earlier "K5" survives: the entry is overwritten
  // with blanks, not skipped.
  EXPECT_EQ(stored->eintragkz[4].str(), B_String(u"  "));
  EXPECT_EQ(stored->eintragname[4].str(), B_String(u' ', 20));
  EXPECT_EQ(stored->eintragkz[5].str(), B_String(u"D6"));
  // The document's tag goes into the user's store too and replaces BENUTZER there.
  EXPECT_EQ(stored->satzart.str(), B_String(u"GRUNDKUNS   "));
}

TEST_F(UserData, AUserWithoutTheRecordCopiesNothingAndDoesNotCount) {
  // With the record gone, the valid kind H leaves the counter at 3, whereas an unknown kind raises
  // it.
  ASSERT_TRUE(q6host::activeSettingsStore().remove(u"BENUTZER", "grunddatenholz"));
  EXPECT_EQ(lesen(u"H", 3), 3);
  EXPECT_FALSE(hasRecord("GRUNDHOLZ   "));
}

TEST_F(UserData, ASecondCopyIntoTheSameDocumentIsRuntimeError105) {
  EXPECT_EQ(lesen(u"L", 0), 1);
  // The first copy already put GRUNDALLG into the document, so the second fails on it.
  expectRuntimeError([&] { lesen(u"L", 0); }, 105, "Q6Aft\\AUFTEBEN", 682,
                     q6::code::P_auftebenutzerdatenlesen);
}

TEST_F(UserData, WritingBackCopiesTheDocumentsRecordWhole) {
  putRecords({record("grunddatenholz").set("feld8", "EICHE123")});
  B_String art(u"H");
  P_auftebenutzerdatenschreiben(art);
  auto stored = userHas(P_leseint0_benutzergrunddatenholz);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->feld8.str(), B_String(u"EICHE123"));
  EXPECT_EQ(stored->satzart.str(), B_String(u"GRUNDHOLZ   "));
}

TEST_F(UserData, WritingBackWithoutTheDocumentsRecordLeavesTheUserAsHeWas) {
  // L, O and A are valid kinds whose records this document lacks; x is no kind at all. The marker
  // 42 shows that none of them touches the error line.
  for (const char* kind : {"L", "O", "A", "x"}) {
    B_String art = B_String(kind);
    inst_.context.GetFehlerZeileL() = 42;
    P_auftebenutzerdatenschreiben(art);
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), 42);
  }
  auto allg = userHas(P_leseint0_benutzergrunddatenallg);
  ASSERT_TRUE(allg);
  // The host's own tag is still there, so nothing was written over the stored record. For
  // aluminium, "K5" shows that entry 5 was not blanked either.
  EXPECT_EQ(allg->satzart.str(), B_String(u"BENUTZER    "));
  auto alu = userHas(P_leseint0_benutzergrunddatenalu);
  ASSERT_TRUE(alu);
  EXPECT_EQ(alu->eintragkz[4].str(), B_String(u"K5"));
}

}  // namespace
}  // namespace settings_test
