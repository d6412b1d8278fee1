/*
 * Tests documents written by the host's builder from three sides. The layout table is compared
 * with the module's record structs; records put from C++ are read back through P_btrvfar into
 * those structs; and a document built from JSON is exported and built again to compare the bytes.
 * A last test covers calls that must throw. The file tests share a fixture that gives each of them
 * its own installation folder, and a document has to be closed before the module opens it.
 */
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/discount.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/user_settings.h>
#include <Q6Host/document_builder.h>

#include "host_installation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

namespace {

// A host path as the module names files: "\" separators, blank end mark.
std::u16string areaPath(const std::filesystem::path& p) {
  std::u16string s = B_String::fromUtf8(p.string()).str();
  for (auto& c : s)
    if (c == u'/') c = u'\\';
  return s + u" ";
}

using q6host::DocumentFile;
using q6host::DocumentRecord;
using q6host::findLayout;

// The layout table and the module's record structs describe the same bytes.
TEST(DocumentLayouts, AgreeWithTheRecordStructs) {
  // Offsets are in bytes. For an array element the struct side adds the size of the elements
  // before it: kenn(2) lies 30 bytes in, one text of 15 two-byte characters, and zeile(3) 200
  // bytes in, two lines of 50 characters.
  struct Check {
    const char* tag;
    size_t size;
    std::vector<std::pair<const char*, size_t>> fields;
  } checks[] = {
      {"ADRESSE1", sizeof(adresse1),
       {{"kenn(2)", offsetof(adresse1, kenn) + 30}, {"zeile(3)", offsetof(adresse1, zeile) + 200},
        {"feld20", offsetof(adresse1, feld20)}, {"code3", offsetof(adresse1, code3)},
        {"zahl(3)", offsetof(adresse1, zahl) + 36}, {"code4", offsetof(adresse1, code4)},
        {"code10", offsetof(adresse1, code10)}, {"kz(3)", offsetof(adresse1, kz) + 4}}},
      {"ADRESSE2", sizeof(adresse2), {{"zeile(3)", offsetof(adresse2, zeile) + 200}}},
      {"VERTRETER", sizeof(vertreterliste), {{"vertreter(4)", offsetof(vertreterliste, vertreter) + 90}}},
      {"BEARBEITER", sizeof(bearbeiter),
       {{"datum", offsetof(bearbeiter, datum)}, {"name", offsetof(bearbeiter, name)},
        {"originaldruck", offsetof(bearbeiter, originaldruck)}, {"zahl1", offsetof(bearbeiter, zahl1)},
        {"kapaauftragsnr", offsetof(bearbeiter, kapaauftragsnr)}, {"kapastatus", offsetof(bearbeiter, kapastatus)},
        {"mawistatus", offsetof(bearbeiter, mawistatus)}, {"mawiallgstatus", offsetof(bearbeiter, mawiallgstatus)}}},
      {"TERMINE", sizeof(termine),
       {{"ltwoche1", offsetof(termine, ltwoche1)}, {"ltdatum3", offsetof(termine, ltdatum3)},
        {"ltwoche4", offsetof(termine, ltwoche4)}, {"ltdatum4", offsetof(termine, ltdatum4)}}},
      {"GRUNDALLG", sizeof(grunddatenallgemein), {{"feld7", offsetof(grunddatenallgemein, feld7)}}},
      {"GRUNDHOLZ", sizeof(grunddatenholz), {{"feld8", offsetof(grunddatenholz, feld8)}}},
      {"GRUNDKUNS", sizeof(grunddatenkunst), {{"eintragname(5)", offsetof(grunddatenkunst, eintragname) + 160}}},
      {"ABSCHLAG", sizeof(abschlagbildschirm),
       {{"mwstsatz", offsetof(abschlagbildschirm, mwstsatz)}, {"zeilenart(20)", offsetof(abschlagbildschirm, zeilenart) + 76},
        {"summenwert2", offsetof(abschlagbildschirm, summenwert) + 8},
        {"stufenbezeichnung(10)", offsetof(abschlagbildschirm, stufenbezeichnung) + 630},
        {"endwert2", offsetof(abschlagbildschirm, endwert2)}, {"endzahl", offsetof(abschlagbildschirm, endzahl)},
        {"endwert6", offsetof(abschlagbildschirm, endwert6)}}},
      {"FIBU", sizeof(fibu), {{"konto(2)", offsetof(fibu, konto) + 30}}},
  };
  for (const auto& c : checks) {
    const auto* layout = findLayout(c.tag);
    // Stops the test for an unknown tag, because the next line dereferences the layout.
    ASSERT_NE(layout, nullptr) << c.tag;
    EXPECT_EQ(static_cast<size_t>(layout->bytes), c.size) << c.tag;
    // Names are looked up through a record, the same way that set() callers use them, so the
    // numbering from 1 is checked along with the offsets.
    DocumentRecord r(*layout);
    for (const auto& [name, offset] : c.fields)
      EXPECT_EQ(static_cast<size_t>(r.place(name).byteOffset), offset) << c.tag << " " << name;
  }
}

class Builder : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return inst_.dir / "AUF" / "4711.AUF"; }
  TempInstallation inst_;
};

TEST_F(Builder, RecordsFromCppReadBackThroughTheModulesPath) {
  {
    // The inner block ends the life of doc, so the builder has let go of the file before the
    // module opens it below.
    auto doc = DocumentFile::create(file());
    DocumentRecord a(*findLayout("ADRESSE1"));
    // "@926:6" addresses the record by place: six characters from character 926, counted from 0.
    // The module finds them below as fueller7[0], with "KUNDE" filled up by one blank.
    a.set("kenn(1)", "K10001").set("zeile(3)", "Fensterbau Müller").set("@926:6", "KUNDE");
    doc.put(a);
    DocumentRecord abschlag(*findLayout("abschlagbildschirm"));
    // The layout names single elements that the struct keeps in an array: summenwert2 is read back
    // below as summenwert[1].
    abschlag.set("endwert2", 200.0).set("summenwert2", 150.0).set("endzahl", 7);
    doc.put(abschlag);
    abschlag.set("endzahl", 8);  // a second put replaces
    doc.put(abschlag);
  }
  // The module reads the document on position block 5 through P_btrvfar.
  auto& blocks = inst_.context.GetPosBlockS();
  // Starts at -1, so that a status of 0 can only come from the call.
  short status = -1, length = 0;
  B_String name(areaPath(file()));
  B_String none;
  // The first argument selects the operation: 0 opens the file, 5 reads the record with the given
  // key, 1 closes. The calls share position block 5, which ties the reads to this open.
  P_btrvfar(0, status, blocks.gA(1, 5), 0, 0, length, name, 0, true);
  ASSERT_EQ(status, 0);
  B_Array<adresse1, B_ArrayChecked> a;
  a.redim(1, 1, 1);
  // Keys are the record tag filled with blanks to 12 characters.
  B_String key("ADRESSE1    ");
  length = sizeof(adresse1);
  P_btrvfar(5, status, blocks.gA(1, 5), a.addrLo(1), a.addrHi(1), length, key, 0, true);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(a.gA(1, 1).zeile[2].str().rTrim().utf8(), "Fensterbau Müller");
  EXPECT_EQ(a.gA(1, 1).kenn[0].str().rTrim().utf8(), "K10001");
  // A text field that was not set reads as blanks, and a number that was not set, such as endwert1
  // below, as 0.
  EXPECT_EQ(a.gA(1, 1).zeile[0].str(), B_String(u' ', 50));
  EXPECT_EQ(a.gA(1, 1).fueller7[0].str().utf8(), "KUNDE ");
  B_Array<abschlagbildschirm, B_ArrayChecked> s;
  s.redim(1, 1, 1);
  key = B_String("ABSCHLAG    ");
  length = sizeof(abschlagbildschirm);
  P_btrvfar(5, status, blocks.gA(1, 5), s.addrLo(1), s.addrHi(1), length, key, 0, true);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(s.gA(1, 1).endwert2.get(), 200.0);
  EXPECT_EQ(s.gA(1, 1).summenwert[1].get(), 150.0);
  EXPECT_EQ(s.gA(1, 1).endzahl.get(), 8);
  EXPECT_EQ(s.gA(1, 1).endwert1.get(), 0.0);
  P_btrvfar(1, status, blocks.gA(1, 5), 0, 0, length, none, 0, true);
}

TEST_F(Builder, JsonBuildsAndExportsTheSameDocument) {
  // A record with a known layout is chosen by its tag or by the layout's name under "type". PD0001
  // has no layout, so it needs a length in bytes and fields given by place; "@12:4" begins right
  // after the 12-character tag.
  q6host::buildDocument(file(), R"J({"records": [
    {"tag": "VERTRETER", "fields": {"vertreter(1)": "V01", "vertreter(2)": "V02"}},
    {"type": "bearbeiter", "fields": {"datum": "01.02.2024", "name": "Frau Berger", "zahl1": 3}},
    {"tag": "PD0001", "length": 40, "fields": {"@12:4": "Pos1"}}
  ]})J");
  auto doc = DocumentFile::open(file());
  auto records = doc.records();
  // Has to hold before the records are indexed below.
  ASSERT_EQ(records.size(), 3u);
  // Key order of the tags.
  EXPECT_EQ(B_String(records[0].tag()).utf8(), "BEARBEITER  ");
  // The description names VERTRETER first, but reading goes by key, so PD0001 comes before it.
  EXPECT_EQ(B_String(records[1].tag()).utf8(), "PD0001      ");
  EXPECT_EQ(records[1].image().size(), 40u);
  EXPECT_EQ(records[0].number("zahl1"), 3.0);
  EXPECT_EQ(B_String(doc.get("VERTRETER")->text("vertreter(2)")).rTrim().utf8(), "V02");
  // A tag that is not in the document gives an empty optional and does not throw.
  EXPECT_FALSE(doc.get("TERMINE").has_value());

  // The export feeds the builder again and gives the same images.
  const std::string exported = doc.toJson();
  auto again = inst_.dir / "AUF" / "kopie.AUF";
  q6host::buildDocument(again, exported);
  auto copy = DocumentFile::open(again).records();
  ASSERT_EQ(copy.size(), records.size());
  // Comparing whole images also finds bytes that belong to no named field and that the export
  // might have dropped.
  for (size_t i = 0; i < copy.size(); ++i) EXPECT_EQ(copy[i].image(), records[i].image()) << i;
  auto j = nlohmann::json::parse(exported);
  EXPECT_EQ(j["records"][0]["fields"]["name"], "Frau Berger");

  EXPECT_TRUE(doc.remove("PD0001"));
  // The second removal finds nothing and says so with false.
  EXPECT_FALSE(doc.remove("PD0001"));
  EXPECT_EQ(doc.records().size(), 2u);
}

TEST_F(Builder, MistakesAreReported) {
  auto doc = DocumentFile::create(file());
  DocumentRecord r(*findLayout("FIBU"));
  // FIBU has two konto elements, so index 3 is refused. The next line refuses a number for a text
  // field; there is no silent conversion.
  EXPECT_THROW(r.set("konto(3)", "x"), std::invalid_argument);
  EXPECT_THROW(r.set("konto(1)", 5.0), std::invalid_argument);
  // 200 bytes are 100 characters, and 99 + 10 goes past them.
  EXPECT_THROW(r.set("@99:10", "x"), std::invalid_argument);  // beyond the 200 bytes
  // A tag without a layout is refused here because no length is given; with one, as for PD0001
  // above, it is accepted.
  EXPECT_THROW(doc.putJson(R"J({"records": [{"tag": "UNBEKANNT"}]})J"), std::invalid_argument);
  EXPECT_THROW(doc.putJson(R"J({"records": [{"type": "fibu", "fields": {"nix": "1"}}]})J"), std::invalid_argument);
  // Broken JSON must surface as the same exception type as the other mistakes in a description.
  EXPECT_THROW(doc.putJson("[1"), std::invalid_argument);
  // Opening must not create a missing file; this is a runtime_error, since the argument itself is
  // well formed.
  EXPECT_THROW(DocumentFile::open(inst_.dir / "fehlt.AUF"), std::runtime_error);
}

}  // namespace
