// The per-user setting tables between the host's user settings and the
// host's text tables.
#include "settings_fixture.h"

namespace settings_test {
namespace {

using Tabelle = B_Array<B_String, B_ArrayChecked>;

// The first argument of redim and gA is the number of dimensions; the bounds or indexes follow.
// Elements without a value stay empty strings, and more values than size would run past the upper
// bound.
Tabelle table(std::initializer_list<const char*> values, long size = 8) {
  Tabelle t;
  t.redim(1, 1, size);
  long i = 1;
  for (const char* v : values) t.gA(1, i++) = B_String(v);
  return t;
}
// Walks the whole range of the table, so expected lists must also name the elements an operation
// leaves alone.
std::vector<std::string> texts(const Tabelle& t) {
  std::vector<std::string> out;
  for (long i = t.lBound(); i <= t.uBound(); ++i) out.push_back(t.gA(1, i).utf8());
  return out;
}
// The overview's table: rows 1 to 8, one column.
Tabelle rows(std::initializer_list<std::pair<long, const char*>> values) {
  Tabelle t;
  t.redim(2, 1, 8, 1, 1);
  // The filler tells a row that was not touched from one that was read as blanks.
  for (long i = 1; i <= 8; ++i) t.gA(2, i, 1) = B_String(u"--");
  for (auto [row, v] : values) t.gA(2, row, 1) = B_String::fromUtf8(v);
  return t;
}

class SettingTables : public SettingsFixture {
 protected:
  // The stored image of a user's record, as the host keeps it.
  std::vector<uint8_t> image(const char* user, const char* kind, const char16_t* key = u"",
                             int selector = 0) {
    auto r = q6host::activeSettingsStore().read(u(user), kind, key, selector);
    return r ? *r : std::vector<uint8_t>{};
  }
  B_String charsAt(const std::vector<uint8_t>& img, int byte, int n) {
    // The offset is in bytes, but B_GetChars counts characters of two bytes, hence the halving.
    // Four characters at byte 24 need an image of at least 32 bytes and start at character 12.
    return img.size() >= size_t(byte + 2 * n) ? B_GetChars(img.data(), byte / 2, n) : B_String("<none>");
  }
};

// Every table written and read back for two users, each keeping his own.
TEST_F(SettingTables, EveryTableRoundTripsForTwoUsers) {
  struct User {
    const char* name;
    std::vector<std::string> calc, planned, price;
    short last;
    std::string overview2, overview3, special5, special6;
  };
  // The second user has empty and short values and a negative number, which bring out the padding
  // and the sign.
  const User users[] = {
      {"ANNA",
       {"J", "N", "J", "1"},
       {"A", "B", "C", "D"},
       {"1", "2", "3", "4", "5", "6", "7", "8"},
       17,
       "AB",
       "C",
       "X1",
       "Y2"},
      {"BERND",
       {"0", "1", "", "X"},
       {"P", "", "", "Q"},
       {"a", "b", "c", "d", "e", "f", "g", "h"},
       -3,
       "Z9",
       "  ",
       "Q ",
       "R"},
  };
  // Both users are written before either is read. Storage shared between them would hand the first
  // user the second one's values.
  for (const auto& us : users) {
    asUser(us.name);
    Tabelle calc = table({us.calc[0].c_str(), us.calc[1].c_str(), us.calc[2].c_str(), us.calc[3].c_str()}, 4);
    P_auftekalkdatenschreiben(calc);
    Tabelle planned = table(
        {us.planned[0].c_str(), us.planned[1].c_str(), us.planned[2].c_str(), us.planned[3].c_str()}, 4);
    P_aufteplanzeitendatenschreiben(planned);
    Tabelle price = table({}, 8);
    for (long i = 1; i <= 8; ++i) price.gA(1, i) = B_String::fromUtf8(us.price[size_t(i - 1)]);
    P_auftepreisermittlungdatenschreiben(price);
    Tabelle none;
    B_String key(u"31");
    short last = us.last;
    P_aufteletztewerteschreiben(none, key, last);
    B_String okey(u"12");
    short sel = 2;
    // Under key 12 rows 2 and 3 are stored; under key 612 further down it is rows 5 and 6, with
    // the same selector.
    Tabelle ov = rows({{2, us.overview2.c_str()}, {3, us.overview3.c_str()}});
    P_aufteuebersichtdatenschreiben(ov, okey, sel);
    B_String skey(u"612");
    Tabelle sp = rows({{5, us.special5.c_str()}, {6, us.special6.c_str()}});
    P_aufteuebersichtdatenschreiben(sp, skey, sel);
  }
  for (const auto& us : users) {
    SCOPED_TRACE(us.name);
    asUser(us.name);
    // The store keeps fixed widths, so short texts come back with blanks: an empty switch reads as
    // one blank, and "C" in an overview as "C" and a blank.
    auto pad = [](std::string s, size_t n) {
      s.resize(n, ' ');
      return s;
    };
    Tabelle calc = table({}, 4);
    P_auftekalkdatenlesen(calc);
    EXPECT_EQ(texts(calc), (std::vector<std::string>{pad(us.calc[0], 1), pad(us.calc[1], 1),
                                                     pad(us.calc[2], 1), pad(us.calc[3], 1)}));
    // The dashes show that reading sets elements 1 and 4 and leaves 2 and 3 as the caller had
    // them.
    Tabelle planned = table({"-", "-", "-", "-"}, 4);
    P_aufteplanzeitendatenlesen(planned);
    EXPECT_EQ(texts(planned),
              (std::vector<std::string>{pad(us.planned[0], 1), "-", "-", pad(us.planned[3], 1)}));
    Tabelle price = table({}, 8);
    P_auftepreisermittlungdatenlesen(price);
    EXPECT_EQ(texts(price), us.price);
    Tabelle none;
    B_String key(u"31");
    short last = 0;
    P_aufteletztedatenlesen(none, key, last);
    EXPECT_EQ(last, us.last);
    B_String okey(u"12");
    short sel = 2;
    Tabelle ov = rows({});
    P_aufteuebersichtdatenlesen(ov, okey, sel);
    EXPECT_EQ(ov.gA(2, 2, 1).utf8(), pad(us.overview2, 2));
    EXPECT_EQ(ov.gA(2, 3, 1).utf8(), pad(us.overview3, 2));
    B_String skey(u"612");
    Tabelle sp = rows({});
    P_aufteuebersichtdatenlesen(sp, skey, sel);
    EXPECT_EQ(sp.gA(2, 5, 1).utf8(), pad(us.special5, 2));
    EXPECT_EQ(sp.gA(2, 6, 1).utf8(), pad(us.special6, 2));
    EXPECT_EQ(sp.gA(2, 2, 1).utf8(), "--");  // the other case's rows are untouched
  }
}

TEST_F(SettingTables, PlannedTimesStoreTheFirstAndLastSwitchAndTwoBlanks) {
  Tabelle t = table({"A", "B", "C", "D"}, 4);
  P_aufteplanzeitendatenschreiben(t);
  auto img = image("BENUTZER", "planzeitenwerte");
  // B and C are replaced by blanks on the way to the store; the four characters begin at byte 24.
  EXPECT_EQ(charsAt(img, 24, 4), B_String("A  D"));
  EXPECT_EQ(charsAt(img, 0, 12), B_String(u'\0', 12));  // the head is not the module's
}

TEST_F(SettingTables, PrinterChoicesComeFromTheirFieldsAndNeedARecord) {
  // The fifth element lies beyond the four that are read and has to survive both calls.
  Tabelle t = table({"w", "x", "y", "z", "keep"}, 5);
  P_auftedruckerlesen(t);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"w", "x", "y", "z", "keep"}));  // no settings: untouched

  B_Array<benutzerdatei, B_ArrayChecked> rec;
  rec.redim(1, 1, 1);
  benutzerdatei& d = rec.gA(1, 1);
  const char* at[5] = {"24", "28", "32", "36", "40"};
  // Distinct texts make the mapping visible.
  for (int i = 0; i < 5; ++i) d.druckerwahl[i] = B_String(at[i]);
  short status = -1;
  // Despite its name, this call with 1 as its second argument stores the record; the read below
  // then finds it.
  P_leseint0_benutzerfstdgrunddaten(rec, 1, status);
  ASSERT_EQ(status, 0);
  P_auftedruckerlesen(t);
  // Elements 1 to 4 come from indexes 2, 1, 3 and 4, so the first two are not in field order.
  // Index 0, holding 24, does not appear.
  EXPECT_EQ(texts(t), (std::vector<std::string>{"32", "28", "36", "40", "keep"}));
}

struct OverviewCase {
  const char* key;
  const char* keyAfter;
  bool special;
};

TEST_F(SettingTables, OverviewKeysChooseTheRows) {
  // The second column is the key after the call, padded with blanks to four characters in the
  // caller's own variable. The third tells whether rows 5 and 6 are used instead of 2 and 3.
  const OverviewCase cases[] = {{"211 ", "211 ", true}, {"45", "45  ", true},  {"056", "056 ", true},
                                {"12", "12  ", false},  {"46", "46  ", false}, {"", "    ", false},
                                {"67x", "67x ", true},  {"7", "7   ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    short sel = 1;
    B_String key(c.key);
    // The four rows are filled whatever the key, so the stored image shows which two were chosen.
    Tabelle w = rows({{2, "r2"}, {3, "r3"}, {5, "r5"}, {6, "r6"}});
    P_aufteuebersichtdatenschreiben(w, key, sel);
    EXPECT_EQ(key, B_String(c.keyAfter));
    auto img = image("BENUTZER", "uebersichtswerte", B_String(c.keyAfter).str().c_str(), 1);
    // The special set is stored in reverse: row 6 at byte 24 and row 5 at byte 28. The ordinary
    // set keeps its order, row 2 before row 3.
    EXPECT_EQ(charsAt(img, 24, 2), B_String(c.special ? "r6" : "r2"));
    EXPECT_EQ(charsAt(img, 28, 2), B_String(c.special ? "r5" : "r3"));
    // Writing has padded the key, so it is reset to let reading show that it copes with the short
    // form too.
    key = B_String(c.key);
    Tabelle r = rows({});
    P_aufteuebersichtdatenlesen(r, key, sel);
    EXPECT_EQ(r.gA(2, 2, 1), B_String(c.special ? "--" : "r2"));
    EXPECT_EQ(r.gA(2, 5, 1), B_String(c.special ? "r5" : "--"));
  }
}

TEST_F(SettingTables, TheOverviewMarkerIsNeverStored) {
  short sel = 0;
  B_String key("12");
  // The first value keeps its text once the marker is taken off; the second consists of nothing
  // but the marker and is stored as two blanks.
  Tabelle w = rows({{2, "þAB"}, {3, "þ"}});
  P_aufteuebersichtdatenschreiben(w, key, sel);
  auto img = image("BENUTZER", "uebersichtswerte", u"12", 0);
  EXPECT_EQ(charsAt(img, 24, 2), B_String("AB"));
  EXPECT_EQ(charsAt(img, 28, 2), B_String("  "));
  // A marker that reached the store another way is removed when read.
  B_Array<uebersichtswerte, B_ArrayChecked> rec;
  rec.redim(1, 1, 1);
  // Filling the record directly goes around the writing operation, which would have removed the
  // marker.
  rec.gA(1, 1).spalte[0] = B_String("þQ");
  rec.gA(1, 1).spalte[1] = B_String("þ");
  short status = -1;
  P_leseint0_benutzeruebersichtswerte(rec, B_String("12  "), 0, 1, status);
  Tabelle r = rows({});
  P_aufteuebersichtdatenlesen(r, key, sel);
  // Removing the marker shortens the text and no blank is added: the two stored characters become
  // the single Q.
  EXPECT_EQ(r.gA(2, 2, 1), B_String("Q"));
  EXPECT_EQ(r.gA(2, 3, 1), B_String(" "));
  // In the special set the marker is a value like any other.
  B_String special("76");
  Tabelle s = rows({{5, "þZ"}, {6, "Y"}});
  P_aufteuebersichtdatenschreiben(s, special, sel);
  // Byte 28 holds row 5 in the special set, and its marker is still there.
  EXPECT_EQ(charsAt(image("BENUTZER", "uebersichtswerte", u"76", 0), 28, 2), B_String("þZ"));
}

TEST_F(SettingTables, AnOverviewWithoutARecordReadsTwoBlanksPerRow) {
  for (const char* k : {"45", "13"}) {
    SCOPED_TRACE(k);
    B_String key(k);
    short sel = 3;
    Tabelle r = rows({});
    P_aufteuebersichtdatenlesen(r, key, sel);
    const bool special = std::string(k) == "45";
    // Without a record the two rows belonging to the key are overwritten with blanks, while the
    // rows of the other set keep their filler. A missing record therefore does not leave the table
    // as it was.
    EXPECT_EQ(r.gA(2, special ? 5 : 2, 1), B_String("  "));
    EXPECT_EQ(r.gA(2, special ? 6 : 3, 1), B_String("  "));
    EXPECT_EQ(r.gA(2, special ? 2 : 5, 1), B_String("--"));
  }
}

TEST_F(SettingTables, LastValuesUnderAOneCharacterKey) {
  Tabelle none;
  B_String key("7");
  short v = 123;
  P_aufteletztewerteschreiben(none, key, v);
  // The key is padded in the caller's variable, so a fresh short key is used for the read below.
  EXPECT_EQ(key, B_String("7   "));
  B_String again("7");
  short got = 0;
  P_aufteletztedatenlesen(none, again, got);
  EXPECT_EQ(again, B_String("7   "));
  EXPECT_EQ(got, 123);
  B_String other("8");
  short untouched = -9;
  P_aufteletztedatenlesen(none, other, untouched);
  EXPECT_EQ(untouched, -9);  // no record: the value stays
}

// Keys longer than four characters cannot name a record of the store's
// four-character keys; cutting them would write into another key's record.
// They are refused: nothing is read or written, the caller's values stay.
TEST_F(SettingTables, KeysLongerThanFourCharactersAreRefused) {
  Tabelle none;
  B_String four("1234");
  short v = 55;
  P_aufteletztewerteschreiben(none, four, v);
  B_String five("12345");
  // Cut to four characters, 12345 would become 1234, and this 66 would replace the 55 stored
  // above.
  short w = 66;
  P_aufteletztewerteschreiben(none, five, w);
  EXPECT_EQ(five, B_String("12345"));
  short got = 0;
  P_aufteletztedatenlesen(none, five, got);
  // The value passed in was 0 and stays so, because a refused key reads nothing.
  EXPECT_EQ(got, 0);
  P_aufteletztedatenlesen(none, four, got);
  EXPECT_EQ(got, 55);  // the four-character key's record is not overwritten

  B_String okey("21100");
  short sel = 0;
  Tabelle w2 = rows({{2, "AA"}, {5, "BB"}});
  P_aufteuebersichtdatenschreiben(w2, okey, sel);
  Tabelle r = rows({});
  P_aufteuebersichtdatenlesen(r, okey, sel);
  EXPECT_EQ(okey, B_String("21100"));
  for (long i = 1; i <= 8; ++i) EXPECT_EQ(r.gA(2, i, 1), B_String("--")) << i;
  // Looks through the store's entries for the shortened key, which would reveal a write that the
  // read above could not find.
  for (const auto& e : q6host::activeSettingsStore().list()) EXPECT_NE(e.key, u"2110") << e.kind;
}

TEST_F(SettingTables, EachOperationSetsItsCodeAndRestoresTheCallers) {
  // The number stands for a caller's own code; the operations below put theirs in its place while
  // they run and have to bring this one back.
  inst_.context.GetFehlerZeileL() = 31;
  Tabelle t = table({}, 8);
  P_auftedruckerlesen(t);
  P_auftekalkdatenlesen(t);
  P_aufteplanzeitendatenlesen(t);
  P_auftepreisermittlungdatenlesen(t);
  EXPECT_EQ(inst_.context.GetFehlerZeileL(), 31);
  // A table too small for the mapping is the runtime's index error, raised
  // inside the operation.
  Tabelle small = table({}, 2);
  // Storing eight values first makes sure that a record exists, so the read has values to place
  // beyond the two elements of the small table.
  P_auftepreisermittlungdatenschreiben(t);
  // After the index error the operation's own code is still in the context. The caller's code is
  // brought back when an operation ends normally, not when it is left by an exception.
  expectRuntimeError([&] { P_auftepreisermittlungdatenlesen(small); }, 9, "", 0,
                     q6::code::P_auftepreisermittlungdatenlesen);
}

}  // namespace
}  // namespace settings_test
