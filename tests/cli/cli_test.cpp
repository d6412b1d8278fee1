// q6aft driven as a user drives it: the real binary in a fresh folder.
#include "cli_fixture.h"
#include "run_tool.h"

#include <Pevra/Pevra.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace cli_fixture;

// The numbers are given out of name order, so a list sorted by number or by time of capture fails.
// Plain byte order fails as well: it would put Becker straight after Arger and both umlaut names
// after Zander.
TEST_F(Installed, CapturedOrdersListInGermanOrderByName) {
  for (auto [nr, name] : std::vector<std::pair<std::string, std::string>>{
           {"1", "Zander"}, {"2", "Ärger"}, {"3", "Becker"}, {"4", "Arger"}, {"5", "ärmel"}})
    captureOrder(nr, name);
  auto entries = listJson("02", "name");
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e["adrzeile3"]);
  // Must hold before the positions below are read and before the first two names are taken as a
  // range.
  ASSERT_EQ(names.size(), 5u);
  // Umlauts sort with their base letters, case does not count.
  std::multiset<std::string> firstTwo(names.begin(), names.begin() + 2);
  // Arger and Ärger count as equal in this order, so the test leaves open which of them comes
  // first.
  EXPECT_EQ(firstTwo, (std::multiset<std::string>{"Arger", "Ärger"}));
  // Compared as "armel", it follows both "arger" spellings because m comes after g, and still
  // stands before Becker.
  EXPECT_EQ(names[2], "ärmel");
  EXPECT_EQ(names[3], "Becker");
  EXPECT_EQ(names[4], "Zander");

  // The same entries by number, with what the capture copied.
  auto byNumber = listJson("02");
  ASSERT_EQ(byNumber.size(), 5u);
  EXPECT_EQ(byNumber[0]["belegnr"], "1");
  EXPECT_EQ(byNumber[0]["bearbeitername"], "Sabine Krüger");
  // orderJson gives the date as 18.03.2024; the entry holds it as year, month, day.
  EXPECT_EQ(byNumber[0]["kopfdatum1"], "20240318");
  EXPECT_EQ(byNumber[0]["terminwoche1"], "202417");
  // orderJson sets endwert2 to 200 and summenwert2 to 150; the 50 between them is 25 percent of
  // 200.
  EXPECT_EQ(byNumber[0]["wertprozent"], "25.00");
  auto table = run({"list", "02", "--by", "name"});
  EXPECT_EQ(lines(table.out), 6u) << table.out;  // a title and one line per entry
  EXPECT_NE(table.out.find("Ärger"), std::string::npos);

  // The file utility reads the file the module created.
  const char* bin = std::getenv("Q6_TEST_BIN_DIR");
  // Found through the same variable and fallback as toolPath(), so both programs come from one
  // build.
  std::string rmutil = std::string(bin ? bin : ".") + "/tools/rmutil/rmutil";
  std::string file = (dir_ / "inst" / "AUFVW" / "AUFTVE02.DTA").string();
  auto check = runTool({rmutil, "check", file}, dir_.string());
  EXPECT_EQ(check.exitCode, 0) << check.err;
  auto stat = runTool({rmutil, "stat", file, "--json"}, dir_.string());
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  EXPECT_NE(stat.out.find("2560"), std::string::npos) << stat.out;
  auto dump = runTool({rmutil, "dump", file, "--key", "2"}, dir_.string());
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // One line for each of the five captured orders; unlike the table of "list" there is no title to
  // count.
  EXPECT_EQ(lines(dump.out), 5u) << dump.out;
}

// The same number is imported and captured twice with a changed name, which has to end in one
// entry with the new name.
TEST_F(Installed, CaptureAgainUpdatesTheEntryAndDeleteRemovesIt) {
  captureOrder("24000311", "Becker");
  write("again.json", orderJson("24000311", "Becker & Söhne"));
  ASSERT_EQ(run({"doc", "import", (dir_ / "again.json").string()}).exitCode, 0);
  auto again = run({"capture", "24000311", "02"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  // The message shows that the second capture found the existing entry; the size check below shows
  // that it did not add another beside it.
  EXPECT_NE(again.out.find("updated"), std::string::npos) << again.out;
  auto entries = listJson("02");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["adrzeile3"], "Becker & Söhne");
  // Both imports carry the same date, so the update must leave it as it was.
  EXPECT_EQ(entries[0]["kopfdatum1"], "20240318");

  auto del = run({"delete", "24000311", "02"});
  ASSERT_EQ(del.exitCode, 0) << del.err;
  EXPECT_TRUE(listJson("02").empty());
  auto twice = run({"delete", "24000311", "02"});
  // The arguments are well-formed but there is nothing left to delete, hence 1 and not the 2 given
  // for refused arguments.
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_EQ(lines(twice.err), 1u) << twice.err;
}

// Two exports are compared with each other and not with o.json, so an export may order or write
// things differently from the input as long as it reproduces itself after an import.
TEST_F(Installed, ExportImportRoundTripAndShow) {
  write("o.json", orderJson("77", "Müller Holzbau GmbH"));
  ASSERT_EQ(run({"doc", "import", (dir_ / "o.json").string()}).exitCode, 0);
  auto exp = run({"doc", "export", "77"});
  ASSERT_EQ(exp.exitCode, 0) << exp.err;
  write("back.json", exp.out);
  ASSERT_EQ(run({"doc", "import", (dir_ / "back.json").string()}).exitCode, 0);
  // Compared as whole text: a change in field order or number format between the two exports fails
  // here too.
  EXPECT_EQ(run({"doc", "export", "77"}).out, exp.out);
  auto show = run({"doc", "show", "77"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  // The type was imported as "adresse1"; it is shown in capitals and filled with blanks to 12
  // characters, inside the quotes.
  EXPECT_NE(show.out.find("\"ADRESSE1    \""), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Müller Holzbau GmbH"), std::string::npos);
}

TEST_F(Installed, CaptureAllCapturesEveryDocumentOfTheKind) {
  for (auto nr : {"10", "11", "12"}) {
    write(std::string(nr) + ".json", orderJson(nr, std::string("Kunde ") + nr));
    ASSERT_EQ(run({"doc", "import", (dir_ / (std::string(nr) + ".json")).string()}).exitCode, 0);
  }
  // A document of another kind in the same installation, which "capture --all 02" has to pass
  // over: the summary counts 3, not 4.
  write("q.json", orderJson("90", "Angebot", "01"));
  ASSERT_EQ(run({"doc", "import", (dir_ / "q.json").string()}).exitCode, 0);
  auto all = run({"capture", "--all", "02"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_NE(all.out.find("3 new, 0 updated, 0 failed"), std::string::npos) << all.out;
  EXPECT_EQ(listJson("02").size(), 3u);
  // listJson also expects exit code 0, so listing a kind for which nothing was captured is an
  // empty list and no error.
  EXPECT_TRUE(listJson("01").empty());  // the quotation is not an order
}


// Another workstation holding the entry: the capture asks whether to retry,
// and the answers come from --no or --answers.
TEST_F(Installed, LockedEntryAsksAndTheAnswersDecide) {
  // The entry has to exist first, since HeldOrder opens the order file and locks the entry by
  // reading it.
  captureOrder("7", "Becker");
  HeldOrder held(dir_ / "inst", "7");
  // Without the lock the captures below would simply succeed and no question would be asked.
  ASSERT_EQ(held.status(), 0);

  // One question, answered with no, ends the capture, so the lock text appears once.
  auto no = run({"--no", "capture", "7", "02"});
  EXPECT_EQ(no.exitCode, 1);
  EXPECT_EQ(count(no.err, "gesperrt"), 1u) << no.err;
  // "j" makes the capture try again and meet the lock a second time, "n" then gives up: two
  // questions in all.
  write("answers", "j\nn\n");
  auto scripted = run({"capture", "7", "02", "--answers", (dir_ / "answers").string()});
  EXPECT_EQ(scripted.exitCode, 1);
  EXPECT_EQ(count(scripted.err, "gesperrt"), 2u) << scripted.err;
  auto unattended = run({"capture", "7", "02"});  // no terminal, no answers: no
  EXPECT_EQ(count(unattended.err, "gesperrt"), 1u) << unattended.err;

  // Closing the file ends the lock, so this has to come before the last capture. The destructor
  // calls release() again, which then does nothing.
  ASSERT_EQ(held.release(), 0);
  // Still run with --no: if the lock were left over, this capture would give up and exit with 1.
  auto free = run({"--no", "capture", "7", "02"});
  EXPECT_EQ(free.exitCode, 0) << free.err;
  EXPECT_EQ(count(free.err, "gesperrt"), 0u);
}

// Each case is checked for its exit code, a single line on standard error, nothing on standard
// output and an unchanged folder.
TEST_F(Installed, BadInputIsOneLineAndWritesNothing) {
  write("broken.json", R"({"belegnr": "1", "kind": "02", "records": [)");
  write("badfield.json", R"({"belegnr": "1", "kind": "02", "records": [{"type": "adresse1", "fields": {"nosuch": "x"}}]})");
  write("longnr.json", orderJson("123456789", "X"));
  write("good.json", orderJson("5", "Gut"));
  fs::create_directory(dir_ / "empty");
  // Refused arguments give 2, trouble with a file's contents or the installation gives 1. A
  // document number of 9 characters gives 2 even when it comes from a file. The import of
  // good.json together with badfield.json must not store the good one either. The --home cases run
  // with Q6AFT_HOME naming a working installation, so they also show that the option wins.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"capture", "1", "07"}, 2, "unknown document kind"},
      {{"list", "7"}, 2, "unknown document kind"},
      {{"capture", "123456789", "02"}, 2, "9 characters"},
      {{"delete", "123456789", "02"}, 2, "9 characters"},
      {{"capture", "../x", "02"}, 2, "not allowed"},
      {{"doc", "import", (dir_ / "broken.json").string()}, 1, "not valid JSON"},
      {{"doc", "import", (dir_ / "badfield.json").string()}, 1, "nosuch"},
      {{"doc", "import", (dir_ / "good.json").string(), (dir_ / "badfield.json").string()}, 1, "nosuch"},
      {{"doc", "import", (dir_ / "longnr.json").string()}, 2, "9 characters"},
      {{"doc", "import", (dir_ / "missing.json").string()}, 1, "cannot read"},
      {{"list", "02", "--by", "colour"}, 2, "unknown key"},
      {{"--home", (dir_ / "empty").string(), "list", "02"}, 1, "no installation in"},
      {{"--home", (dir_ / "empty").string(), "capture", "1", "02"}, 1, "q6aft init"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, after the input files are written, so that a difference can be
    // blamed on this one command.
    auto before = snapshot();
    auto r = run(c.args);
    std::string what = c.args[0] + " " + c.args.back();
    EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1u) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << what << ": " << r.out;
    // The snapshot holds paths, sizes and times, so a new file shows up, and so does an old one
    // written again with a new time.
    EXPECT_EQ(snapshot(), before) << what;
  }
}

// Calls runTool directly, because run() would name the installation through Q6AFT_HOME.
TEST_F(Installed, TheCurrentFolderIsTheInstallationWithoutHomeOrEnvironment) {
  auto here = runTool({toolPath(), "list", "02"}, (dir_ / "inst").string(), {"Q6AFT_HOME="});
  EXPECT_EQ(here.exitCode, 0) << here.err;
  // The parent folder contains "inst" but is no installation itself, and the tool must not go
  // looking below it.
  auto elsewhere = runTool({toolPath(), "list", "02"}, dir_.string(), {"Q6AFT_HOME="});
  EXPECT_EQ(elsewhere.exitCode, 1);
  EXPECT_NE(elsewhere.err.find("q6aft init"), std::string::npos) << elsewhere.err;
}

TEST_F(Installed, FormatUsesTheInstallationsDecimals) {
  auto r = run({"format", "1234.567"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1234.57\n");
  // A decimal comma is refused as a bad argument and not read as 12 or 125.
  EXPECT_EQ(run({"format", "12,5"}).exitCode, 2);
}

// A half-disc of radius 10 above a straight edge: 157.08, one triangle
// and the two segments of the split arc; the picture is well-formed XML.
TEST_F(Cli, AreaOfAHalfDiscWithAPicture) {
  // The arc starts where the line ends and ends where the line starts, which closes the outline.
  write("half.json", R"J({"name": "Halbkreis", "elements": [
      {"art": "l", "kantencode": "1", "x1": -10, "y1": 0, "x2": 10, "y2": 0},
      {"art": "i", "x1": 10, "y1": 0, "x2": -10, "y2": 0, "xm": 0, "ym": 0, "radius": 10}]})J");
  auto r = q6({"area", "half.json", "--svg", "half.svg", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  // Half of pi times 10 squared.
  EXPECT_NEAR(j["area"].get<double>(), 157.08, 0.01);
  EXPECT_EQ(j["triangles"], 1);
  EXPECT_EQ(j["segmentsAdded"], 2);
  // Base 20 and height 10 give 100; the other 57.08 lies in the two segments, 28.54 each.
  EXPECT_NEAR(j["triangleArea"].get<double>(), 100.0, 0.01);
  // The parser raises an error on malformed XML, so the exit code checks the form and the printed
  // count checks the contents.
  auto xml = runTool({"/usr/bin/env", "python3", "-c",
                      "import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
                      "print(len(d.getElementsByTagName('path')))",
                      (dir_ / "half.svg").string()},
                     dir_.string());
  ASSERT_EQ(xml.exitCode, 0) << xml.err;
  EXPECT_EQ(xml.out, "4\n");  // one triangle, two segments, the outline
}

TEST_F(Cli, AreaRefusesABadOutlineInOneLine) {
  write("bad.json", R"J({"elements": [{"art": "x", "x1": 0, "y1": 0, "x2": 1, "y2": 0}]})J");
  write("noradius.json", R"J({"elements": [{"art": "i", "x1": 0, "y1": 0, "x2": 1, "y2": 0, "xm": 0, "ym": 0}]})J");
  // An unknown element kind, an arc without a radius and a file that does not exist. A picture is
  // asked for each time and must not be left behind.
  for (auto f : {"bad.json", "noradius.json", "missing.json"}) {
    auto r = q6({"area", f, "--svg", "out.svg"});
    EXPECT_EQ(r.exitCode, 1) << f;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.svg")) << f;
  }
}

// Halves go away from zero, so -2.5 becomes -3, and a whole number gets no zeros added: 7 stays
// "7" with two places.
TEST_F(Cli, RoundShowsTheRoundedNumber) {
  struct {
    const char* value;
    const char* places;
    const char* shown;
  } cases[] = {{"2.345", "2", "2.35\n"}, {"-2.5", "0", "-3\n"}, {"7", "2", "7\n"}};
  for (const auto& c : cases) {
    auto r = q6({"round", c.value, c.places});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.shown) << c.value;
  }
  EXPECT_EQ(q6({"round", "abc", "2"}).exitCode, 2);
}

TEST_F(Cli, EveryCommandHasHelpWithAnExample) {
  auto top = q6({"--help"});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  for (std::vector<std::string> cmd : std::vector<std::vector<std::string>>{
           {"init"}, {"doc"}, {"doc", "import"}, {"doc", "export"}, {"doc", "show"}, {"capture"}, {"delete"},
           {"list"}, {"area"}, {"format"}, {"round"}}) {
    // Taken before "--help" is appended, since back() would return that afterwards.
    std::string name = cmd.back();
    cmd.push_back("--help");
    auto r = q6(cmd);
    EXPECT_EQ(r.exitCode, 0) << name;
    EXPECT_NE(r.out.find("Example:"), std::string::npos) << name << ":\n" << r.out;
    // For a subcommand such as "doc import" the top help has to name just the first word, "doc".
    EXPECT_NE(top.out.find(cmd[0]), std::string::npos) << name;
  }
}

TEST_F(Cli, UnknownCommandIsOneLineAndExitTwo) {
  auto r = q6({"frobnicate"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(lines(r.err), 1u) << r.err;
}

}  // namespace
