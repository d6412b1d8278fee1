// The document builder given hostile or careless descriptions, and killed
// while it writes.
#include <Q6Host/document_builder.h>
#include <Q6Host/input_checks.h>

#include "host_installation.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <optional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using q6host::DocumentFile;
using q6host::DocumentRecord;
using q6host::FieldKind;
using q6host::findLayout;

// The message of the std::invalid_argument `f` throws, "" when it throws none.
template <class F>
std::string refusal(F&& f) {
  // Other exception types are not caught here and fail the test, so a refusal has to be exactly an
  // invalid_argument.
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

TEST(DocumentImport, PlacesBeyondTheRecordAreRefusedWithoutOverflow) {
  DocumentRecord a(*findLayout("ADRESSE1"));  // 986 characters
  // The numbers sit where arithmetic breaks: 1073741824 characters are 2^31 bytes, too many for a
  // signed 32-bit offset, and 4611686018427387904 added to itself is 2^63, too many for a signed
  // 64-bit sum. "@986:1" and "@985:2" are the nearest misses.
  for (const char* place : {"@1073741824:1", "@2147483647:1", "@2147483648:1", "@9223372036854775807:1", "@986:1",
                            "@985:2", "@0:987", "@1:2147483647", "@4611686018427387904:4611686018427387904"}) {
    std::string why = refusal([&] { a.set(place, "x"); });
    EXPECT_NE(why.find(std::string(place) + " does not fit the record of 986 characters"), std::string::npos)
        << place << ": " << why;
  }
  // Places that cannot be parsed are treated as field names, hence the other message.
  for (const char* place : {"@-1:1", "@5:0", "@5", "@x:1", "@5:1x"})
    EXPECT_NE(refusal([&] { a.set(place, "x"); }).find("no field"), std::string::npos) << place;
  // The last character is a valid place. The second set then covers the whole record and fills it
  // with blanks, which wipes the "E" again. Neither text was cut, so there is no warning.
  a.set("@985:1", "E").set("@0:986", "ADRESSE1");
  EXPECT_EQ(a.text("@985:1"), u" ");
  EXPECT_TRUE(a.warnings().empty());
}

TEST(DocumentImport, NumbersThatDoNotFitTheirFieldAreRefusedWithTheFieldNamed) {
  // A layout with every kind of number, as records still to come will have.
  const q6host::RecordLayout numbers{"zahlen", "ZAHLEN      ", 48,
                                     {{"satzart", 0, 12},
                                      {"kurz", 12, 1, FieldKind::Int16},
                                      {"lang", 13, 2, FieldKind::Int32},
                                      {"einfach", 15, 2, FieldKind::Float},
                                      {"doppelt", 17, 3, FieldKind::Double}}};
  DocumentRecord r(numbers);
  // Both ends of a range are tried with the value that still fits and with ones outside it.
  // Fractions are refused for the whole-number kinds, while 3.0 passes because it has none.
  struct Case {
    const char* field;
    double value;
    const char* says;  // "" = stored as given
  } cases[] = {
      {"kurz", 70000, "ZAHLEN: kurz takes a whole number from -32768 to 32767, not 70000"},
      {"kurz", 1.5, "kurz takes a whole number from -32768 to 32767, not 1.5"},
      {"kurz", -32769, "not -32769"},
      {"kurz", std::nan(""), "not nan"},
      {"kurz", 32767, ""},
      {"kurz", -32768, ""},
      {"kurz", 3.0, ""},
      {"lang", 2147483648.0, "lang takes a whole number from -2147483648 to 2147483647, not 2147483648"},
      {"lang", -0.25, "not -0.25"},
      {"lang", 1e300, "not 1e+300"},
      {"lang", -2147483648.0, ""},
      {"einfach", 1e39, "einfach takes a number of at most 3.4028234663852886e+38 in size, not 1e+39"},
      {"einfach", -1e300, "not -1e+300"},
      {"einfach", 0.1, ""},
      {"einfach", 3.4028234663852886e+38, ""},
      {"doppelt", 1e300, ""},
  };
  // A layout whose fields lie beyond its record is refused, not written past.
  q6host::RecordLayout tooShort = numbers;
  // Only the record size shrinks, from 48 to 40 bytes; the fields keep their places. The
  // constructor has to refuse this, before any set() could write.
  tooShort.bytes = 40;
  EXPECT_NE(refusal([&] { DocumentRecord{tooShort}; }).find("zahlen: field doppelt lies beyond the 40 bytes"), std::string::npos);
  for (const auto& c : cases) {
    std::string why = refusal([&] { r.set(c.field, c.value); });
    if (*c.says) {
      EXPECT_NE(why.find(c.says), std::string::npos) << c.field << " " << c.value << ": " << why;
    } else {
      EXPECT_EQ(why, "") << c.field << " " << c.value;
      // A Float field keeps single precision, so 0.1 reads back as the nearest float. The first
      // letter of the name picks out "einfach"; the other kinds must return the value exactly.
      EXPECT_EQ(r.number(c.field), static_cast<double>(c.field[0] == 'e' ? static_cast<float>(c.value) : c.value));
    }
  }
}

TEST(DocumentImport, DescriptionsThatDoNotFitAreRefusedBeforeAnythingIsWritten) {
  // The lengths cover type, parity and range: 24 bytes just hold the 12-character tag, and
  // characters take two bytes, so 41 is refused. 4294967336 is 2^32 + 40 and would look like a
  // valid 40 if it were cut to 32 bits. The last two rows carry control characters, which the
  // message must show escaped.
  struct Case {
    std::string json;
    const char* says;
  } cases[] = {
      {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 16 levels"},
      {R"J({"records": [{"tag": "PD0001", "length": 40, "fields": {"x": )J" + std::string(20, '{') + std::string(20, '}') +
           "}}]}",
       "nested deeper"},
      {R"J({"records": [{"type": "fibu", "fields": {"@2147483647:1": "x"}}]})J", "FIBU: field @2147483647:1 does not fit"},
      {R"J({"records": [{"type": "bearbeiter", "fields": {"zahl1": 70000}}]})J", "BEARBEITER: zahl1 takes a whole number"},
      {R"J({"records": [{"type": "bearbeiter", "fields": {"zahl2": 1.5}}]})J", "zahl2 takes a whole number"},
      {R"J({"records": [{"type": "kalkulation", "fields": {"freizuschlagwert1(5)": 1e39}}]})J",
       "KALKULATION: freizuschlagwert1(5) takes a number of at most 3.4028234663852886e+38 in size, not 1e+39"},
      {R"J({"records": [{"tag": "PD0001", "length": 1e300}]})J", "PD0001: \"length\" must be an even number of bytes from 24 to 65534, not 1e+300"},
      {R"J({"records": [{"tag": "PD0001", "length": 4294967336}]})J", "not 4294967336"},
      {R"J({"records": [{"tag": "PD0001", "length": 70000}]})J", "not 70000"},
      {R"J({"records": [{"tag": "PD0001", "length": 41}]})J", "not 41"},
      {R"J({"records": [{"tag": "PD0001", "length": 22}]})J", "not 22"},
      {R"J({"records": [{"tag": "PD0001", "length": 40.5}]})J", "not 40.5"},
      {R"J({"records": [{"tag": "PD0001", "length": "40"}]})J", "not \"40\""},
      {R"J({"records": [{"tag": "PD00010000000", "length": 40}]})J", "tag \"PD00010000000\" is longer than 12 characters"},
      {R"J({"records": [{"tag": 5, "length": 40}]})J", "\"tag\" must be a text"},
      {R"J({"records": [{"type": "fibu", "fields": {"ko\nnto": "x"}}]})J", "no field ko\\nnto"},
      {R"J({"records": [{"type": "fi\u007fbu"}]})J", "unknown record type fi\\x7fbu"},
  };
  TempInstallation inst;
  const fs::path file = inst.dir / "AUF" / "9.AUF";
  // This valid document is the witness: after each refused build below it must still be there with
  // its one record.
  q6host::buildDocument(file, R"J({"records": [{"type": "fibu", "fields": {"konto(1)": "4711"}}]})J");
  for (const auto& c : cases) {
    std::string why = refusal([&] { q6host::buildDocument(file, c.json); });
    EXPECT_NE(why.find(c.says), std::string::npos) << c.json.substr(0, 80) << ": " << why;
    // A message may quote the description but has to stay on one line.
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    auto records = DocumentFile::open(file).records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(B_String(records[0].text("konto(1)")).rTrim().utf8(), "4711");
  }
  // Brackets inside texts are not nesting.
  const std::string brackets(1000, '[');
  // The text is far too long for konto(1), but that only cuts it and does not throw.
  EXPECT_NO_THROW(q6host::parseDocument(R"J({"records": [{"type": "fibu", "fields": {"konto(1)": ")J" + brackets + R"J("}}]})J"));
  // An escaped quote does not end the text, so the brackets after it are still inside.
  EXPECT_NO_THROW(q6host::checkJsonDepth(R"J(["\"[[[[[[[[[[[[[[[[[[[[["])J"));
}

TEST(DocumentImport, TextsLongerThanTheirFieldAreCutAndSaidSo) {
  const std::string huge(5000000, 'M');
  auto d = q6host::parseDocument(R"J({"records": [
      {"type": "adresse1", "fields": {"zeile(3)": ")J" + huge + R"J(", "kenn(1)": "K1"}},
      {"type": "fibu", "fields": {"konto(2)": "1234567890123456"}},
      {"tag": "PD0001", "length": 30, "fields": {"@12:2": "a😀"}}]})J");
  ASSERT_EQ(d.records.size(), 3u);
  // Lengths are counted in UTF-16 units: the "a" is one and the emoji a pair, so three in all.
  // Cutting after two would leave half of the pair, so only the "a" is kept and a blank fills the
  // field. The warnings follow the order of the records.
  EXPECT_EQ(d.warnings, (std::vector<std::string>{"ADRESSE1: zeile(3) cut to 50 of 5000000 characters",
                                                  "FIBU: konto(2) cut to 15 of 16 characters",
                                                  "PD0001: @12:2 cut to 2 of 3 characters"}));
  EXPECT_EQ(B_String(d.records[0].text("zeile(3)")).utf8(), std::string(50, 'M'));
  EXPECT_EQ(d.records[2].text("@12:2"), u"a ");  // never half of a character
  // A record carries its own warnings as well as adding them to the document's list.
  EXPECT_EQ(d.records[0].warnings().size(), 1u);

  TempInstallation inst;
  // Cutting a text does not stop a build; the caller learns of it from the returned warnings.
  auto warnings = q6host::buildDocument(inst.dir / "AUF" / "8.AUF", R"J({"records": [{"type": "fibu", "fields": {"konto(2)": "1234567890123456"}}]})J");
  EXPECT_EQ(warnings, std::vector<std::string>{"FIBU: konto(2) cut to 15 of 16 characters"});
}

// Describes n records tagged PD1000 upwards, 400 bytes long, with the name as a mark in the 20
// characters after the tag. Two calls use the same tags, so the mark tells which build a record
// came from. The name goes into the JSON as it is and must not contain quotes or backslashes.
std::string manyRecords(const std::string& name, int n) {
  std::string records;
  for (int i = 0; i < n; ++i)
    records += (i ? "," : "") + std::string(R"J({"tag": "PD)J") + std::to_string(1000 + i) + R"J(", "length": 400, "fields": {"@12:20": ")J" + name + "\"}}";
  return R"J({"records": [)J" + records + "]}";
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// A child process builds a document and is killed by SIGKILL after `after`
// records; returns once it is gone.
void killedWhileBuilding(const fs::path& file, const std::string& json, size_t after) {
  // A real process is needed: SIGKILL cannot be caught, so no destructor or cleanup of the builder
  // runs.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      q6host::buildDocument(file, json, [&](size_t written, size_t) {
        if (written == after) raise(SIGKILL);
      });
    } catch (...) {
    }
    // Leaves without returning into the test runner, which the child has inherited as a copy.
    _exit(0);  // not reached when killed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails when the child ended by itself, for example because the build finished or threw before
  // `after` records were written. The checks that follow a call would then prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

TEST(DocumentImport, AKilledBuildLeavesTheOldDocumentOrNoneAndItsLeftoversGoNext) {
  TempInstallation inst;
  const fs::path folder = inst.dir / "AUF";
  // Taken first because the installation may already have files in the folder; the comparison at
  // the end builds on it.
  const std::set<std::string> before = namesIn(folder);

  // A new document: killed half way, there is none.
  killedWhileBuilding(folder / "1.AUF", manyRecords("neu", 40), 20);
  EXPECT_FALSE(fs::exists(folder / "1.AUF"));

  // A replaced document: killed half way, the old one is there, whole.
  q6host::buildDocument(folder / "2.AUF", manyRecords("alt", 30));
  // Both builds share the tags PD1000 to PD1029, so writing straight into the old file would show
  // as "neu" marks or extra records.
  killedWhileBuilding(folder / "2.AUF", manyRecords("neu", 40), 20);
  auto records = DocumentFile::open(folder / "2.AUF").records();
  ASSERT_EQ(records.size(), 30u);
  for (const auto& r : records) EXPECT_EQ(B_String(r.text("@12:20")).rTrim().utf8(), "alt");

  // What the killed builds left goes; a running build's files stay.
  const std::string mine = ".3.AUF.building-" + std::to_string(getpid()) + "-77";
  std::ofstream(folder / mine) << "";
  // At least one leftover from each of the two killed builds; a build may leave more than one
  // file.
  EXPECT_GE(q6host::removeAbandonedDocuments(folder), 2u);
  std::set<std::string> expected = before;
  // 1.AUF is not in the list, since its only build was killed.
  expected.insert({"2.AUF", mine});
  std::set<std::string> left;
  for (const auto& n : namesIn(folder))
    if (n.rfind("2.AUF", 0) != 0 || n == "2.AUF") left.insert(n);  // 2.AUF's own companions may stay
  EXPECT_EQ(left, expected);
  // A second pass finds nothing more and spares the live process's file again.
  EXPECT_EQ(q6host::removeAbandonedDocuments(folder), 0u);
}

// A writer of the old document killed with records still in its log beside
// the file: the log belongs to the old document and must not be replayed
// onto the new one renamed in under the name.
TEST(DocumentImport, TheLogOfAKilledWriterOfTheOldDocumentStaysWithIt) {
  TempInstallation inst;
  const fs::path file = inst.dir / "AUF" / "5.AUF";
  q6host::buildDocument(file, manyRecords("alt", 2));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto doc = DocumentFile::open(file);
    doc.putJson(manyRecords("log", 30));
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Its records are all in the file and the log beside it (the file was
  // open in log mode); nothing of it may be played onto the new document.
  {
    auto old = DocumentFile::open(file).records();
    ASSERT_EQ(old.size(), 30u);
    for (const auto& r : old) EXPECT_EQ(B_String(r.text("@12:20")).rTrim().utf8(), "log");
  }

  q6host::buildDocument(file, manyRecords("neu", 3));
  auto records = DocumentFile::open(file).records();
  ASSERT_EQ(records.size(), 3u);
  for (const auto& r : records) EXPECT_EQ(B_String(r.text("@12:20")).rTrim().utf8(), "neu");
}

TEST(DocumentImport, ABuildRenamesItsDocumentIntoPlaceAndLeavesNothingElse) {
  TempInstallation inst;
  const fs::path folder = inst.dir / "AUF";
  q6host::buildDocument(folder / "4.AUF", manyRecords("eins", 3));
  q6host::buildDocument(folder / "4.AUF", manyRecords("zwei", 2));
  for (const auto& n : namesIn(folder)) EXPECT_EQ(n.find(".building-"), std::string::npos) << n;
  auto records = DocumentFile::open(folder / "4.AUF").records();
  // Two and not three: the second build replaces the document and does not merge into it, although
  // the tags overlap.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(B_String(records[1].text("@12:20")).rTrim().utf8(), "zwei");
}

// An installation on a database of its own on the test server, if there is one.
std::optional<q6host::InstallOptions> onServer() {
  auto server = q6test::freshServerDatabase();
  if (!server) return std::nullopt;
  q6host::InstallOptions o;
  o.server = *server;
  return o;
}

// On a server the folder is every workstation's: a build whose process
// number this machine does not know is another machine's, running or not.
TEST(DocumentImport, OnAServerOnlyThisMachinesLeftoversGo) {
  auto o = onServer();
  if (!o) GTEST_SKIP() << "no test server";
  TempInstallation inst(*o);
  const fs::path folder = inst.dir / "AUF";
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string here = q6host::defaultWorkstationName();
  const std::vector<std::string> names = {".7.AUF.building-elsewhere-" + dead + "-0",
                                          ".8.AUF.building-" + here + "-" + dead + "-0",
                                          ".9.AUF.building-" + here + "-" + std::to_string(getpid()) + "-0"};
  for (const auto& n : names) DocumentFile::create(folder / n);
  EXPECT_EQ(q6host::removeAbandonedDocuments(folder), 1u);
  std::set<std::string> left;
  for (const auto& n : q6host::recordManagerFiles(folder))
    if (n.find(".building-") != std::string::npos) left.insert(n);
  EXPECT_EQ(left, (std::set<std::string>{names[0], names[2]}));
  // A build there leaves nothing behind either.
  q6host::buildDocument(folder / "4.AUF", manyRecords("eins", 3));
  EXPECT_EQ(DocumentFile::open(folder / "4.AUF").records().size(), 3u);
  EXPECT_EQ(q6host::recordManagerFiles(folder).size(), left.size() + 1);
}

// On a server a build is one server transaction: killed in it, the
// document is not there at all, and its empty temporary file goes next.
TEST(DocumentImport, AKilledBuildOnAServerLeavesNoDocument) {
  auto o = onServer();
  if (!o) GTEST_SKIP() << "no test server";
  TempInstallation inst(*o);
  const fs::path folder = inst.dir / "AUF";
  killedWhileBuilding(folder / "1.AUF", manyRecords("neu", 40), 20);
  auto building = [&] {
    size_t n = 0;
    for (const auto& name : q6host::recordManagerFiles(folder)) {
      EXPECT_NE(name, "1.AUF");
      n += name.find(".building-") != std::string::npos;
    }
    return n;
  };
  EXPECT_EQ(building(), 1u);
  EXPECT_EQ(q6host::removeAbandonedDocuments(folder), 1u);
  EXPECT_EQ(building(), 0u);
}

TEST(InputChecks, PrintableKeepsAnEchoOnOneLine) {
  // Besides the ASCII control characters, U+0085 and U+2028 are escaped, because they too can
  // break a line. Ordinary letters outside ASCII stay readable.
  EXPECT_EQ(q6host::printable("a\nb\tc\rd\x01\x7f\xc2\x85\xe2\x80\xa8Ä€"), "a\\nb\\tc\\rd\\x01\\x7f\\u0085\\u2028Ä€");
}

}  // namespace
