// Hostile and careless imports: what `q6aft doc import` refuses, says, and
// leaves behind.
#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace cli_fixture;

// Pastes `records` into the JSON as it stands, with nothing parsed or escaped, so a test can hand
// in nesting or numbers that a JSON library would not write for it. `nr` must therefore need no
// JSON escaping.
std::string description(const std::string& nr, const std::string& records) {
  return R"J({"belegnr": ")J" + nr + R"J(", "kind": "02", "records": )J" + records + "}";
}

TEST_F(Installed, HostileImportsAreRefusedInOneLineAndWriteNothing) {
  // The brackets are balanced, so the depth alone is what gets this file refused.
  write("deep.json", description("1", std::string(100000, '[') + std::string(100000, ']')));
  // 1073741824 is 2^30: doubled, it is one more than a signed 32-bit integer holds, so a bounds
  // check done in such integers could wrap and let the offset through.
  write("offset1.json", description("1", R"J([{"tag": "PD0001", "length": 40, "fields": {"@1073741824:1": "x"}}])J"));
  // 2147483647 is the largest signed 32-bit integer; adding even the length 1 to it overflows.
  write("offset2.json", description("1", R"J([{"type": "adresse1", "fields": {"@2147483647:1": "x"}}])J"));
  // Here the numbers are small and no sum can overflow: only the size of the record type itself
  // can refuse them.
  write("short.json", description("1", R"J([{"type": "adresse1", "fields": {"@985:2": "x"}}])J"));
  // Cut to 16 bits, 70000 would be stored as 70000 - 65536 = 4464, a plausible but wrong number.
  write("int16.json", description("1", R"J([{"type": "abschlagbildschirm", "fields": {"endzahl": 70000}}])J"));
  write("fraction.json", description("1", R"J([{"type": "bearbeiter", "fields": {"zahl1": 1.5}}])J"));
  // 1e300 is a valid JSON number but beyond every integer type, so it has to be refused before it
  // is converted: in C++ that conversion is undefined.
  write("length.json", description("1", R"J([{"tag": "PD0001", "length": 1e300}])J"));
  // The tag has 14 characters, two more than the 12 the message allows.
  write("tag.json", description("1", R"J([{"tag": "PD00010000000X", "length": 40}])J"));
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {
      {"deep.json", "nested deeper than 16 levels"},
      {"offset1.json", "@1073741824:1 does not fit"},
      {"offset2.json", "@2147483647:1 does not fit"},
      {"short.json", "@985:2 does not fit"},
      {"int16.json", "endzahl takes a whole number from -32768 to 32767, not 70000"},
      {"fraction.json", "zahl1 takes a whole number from -32768 to 32767, not 1.5"},
      {"length.json", "\"length\" must be an even number of bytes"},
      {"tag.json", "longer than 12 characters"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, so that a change is blamed on the file that made it.
    auto before = snapshot();
    auto r = run({"doc", "import", (dir_ / c.file).string()});
    EXPECT_EQ(r.exitCode, 1) << c.file << ": " << r.err;
    EXPECT_EQ(lines(r.err), 1u) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.file << ": " << r.err;
    EXPECT_EQ(snapshot(), before) << c.file;
  }
}

TEST_F(Installed, DocumentNumbersWithBlanksOrControlCharactersAreRefusedAndEchoedOnOneLine) {
  struct Case {
    std::string nr;
    const char* says;
  } cases[] = {
      {"24 00311", "'24 00311' contains a blank"},
      {" 2400031", "' 2400031' contains a blank"},
      {"2400031 ", "'2400031 ' contains a blank"},
      {"24\x7f" "0031", "'24\\x7f0031' contains a control character"},
      {"24\n0031", "'24\\n0031' contains a control character"},
      {"24\xc2\x85" "0031", "'24\\u00850031' contains a control character"},
  };
  for (const auto& c : cases) {
    write("nr.json", orderJson(c.nr, "Name"));
    // Taken after nr.json is written, so the input file itself cannot count as a change.
    auto before = snapshot();
    auto r = run({"doc", "import", (dir_ / "nr.json").string()});
    // A bad document number gives exit code 2, while the bad records of the test above give 1.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(), before) << r.err;
  }
  // The kind is echoed escaped too: ESC [2J sent raw would clear the user's terminal.
  auto kind = run({"capture", "1", "0\x1b[2J"});
  EXPECT_EQ(kind.exitCode, 2);
  EXPECT_NE(kind.err.find("'0\\x1b[2J'"), std::string::npos) << kind.err;
}

// A text longer than its field is refused, naming the field and both
// lengths; --truncate cuts it with a warning.
TEST_F(Installed, ATextLongerThanItsFieldIsRefusedOrCutWithAWarning) {
  write("long.json", description("7", R"J([{"type": "adresse1", "fields": {"zeile(3)": ")J" + std::string(5000000, 'M') +
                                           R"J("}}])J"));
  auto before = snapshot();
  auto refused = run({"doc", "import", (dir_ / "long.json").string()});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_EQ(lines(refused.err), 1u) << refused.err;
  EXPECT_NE(refused.err.find("ADRESSE1: zeile(3) has 5000000 characters, its field holds 50"), std::string::npos)
      << refused.err;
  EXPECT_EQ(snapshot(), before);
  auto r = run({"doc", "import", "--truncate", (dir_ / "long.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + (dir_ / "long.json").string() + ": ADRESSE1: zeile(3) cut to 50 of 5000000 characters"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(lines(r.err), 1u) << r.err;
  auto show = run({"doc", "show", "7", "--json"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  // Comparing the whole string shows that exactly the first 50 characters were kept, with no
  // warning text or padding in the field.
  EXPECT_EQ(nlohmann::json::parse(show.out)["records"][0]["fields"]["zeile(3)"], std::string(50, 'M'));
}

// What imports killed before they finished left: a scratch folder and a
// half-built document of a process that is gone. The next import removes
// them and leaves those of a running process alone.
TEST_F(Installed, LeftoversOfKilledImportsAreRemovedOnTheNextImport) {
  // A child that exits at once yields the number of a process that is gone. _exit keeps it from
  // running the exit handlers and flushing the buffers it shares with the test. waitpid is needed
  // as well: until it is reaped, the child remains a zombie and its number still counts as
  // existing.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  // The test's own process stands for the running import, since it outlives the command below.
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  const fs::path tmp = dir_ / "tmp", auf = dir_ / "inst" / "AUF";
  fs::create_directories(tmp / ("q6aft-doc-" + dead + "-AbCdEf"));
  // With a file inside, the scratch folder can only go if its contents are removed first.
  write("tmp/q6aft-doc-" + dead + "-AbCdEf/check.doc", "half");
  fs::create_directories(tmp / ("q6aft-doc-" + alive + "-GhIjKl"));
  write("inst/AUF/.5.AUF.building-" + dead + "-0", "");
  // The -wal file is SQLite's write-ahead log beside the half-built document and has to go with
  // it.
  write("inst/AUF/.5.AUF.building-" + dead + "-0-wal", "log");
  write("inst/AUF/.6.AUF.building-" + alive + "-0", "");

  write("5.json", orderJson("5", "Fünf"));
  // TMPDIR points the import at the folder holding the leftovers prepared above.
  auto r = q6({"doc", "import", (dir_ / "5.json").string()}, {home_, "TMPDIR=" + tmp.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp)) left.insert(e.path().filename().string());
  // Comparing the whole set also shows that the import removed any scratch folder of its own.
  EXPECT_EQ(left, std::set<std::string>{"q6aft-doc-" + alive + "-GhIjKl"});
  left.clear();
  for (const auto& e : fs::directory_iterator(auf)) left.insert(e.path().filename().string());
  EXPECT_EQ(left.count(".5.AUF.building-" + dead + "-0"), 0u);
  EXPECT_EQ(left.count(".5.AUF.building-" + dead + "-0-wal"), 0u);
  EXPECT_EQ(left.count(".6.AUF.building-" + alive + "-0"), 1u);
  EXPECT_EQ(left.count("5.AUF"), 1u);
}

// Several documents at once: each is checked in full before the first is
// written, so a bad one, wherever it stands, changes nothing; a good import
// names each document it placed.
TEST_F(Installed, SeveralDocumentsWithOneBadChangeNothing) {
  // Document 1 exists before the batches run, so a batch that wrote too early would show either as
  // a replaced document 1 or as a new document 2.
  write("1.json", orderJson("1", "Alt"));
  ASSERT_EQ(run({"doc", "import", (dir_ / "1.json").string()}).exitCode, 0);
  write("1.json", orderJson("1", "Neu"));
  write("2.json", orderJson("2", "Zwei"));
  write("bad.json", description("3", R"J([{"type": "bearbeiter", "fields": {"zahl1": 1.5}}])J"));
  const std::string one = (dir_ / "1.json").string(), two = (dir_ / "2.json").string(), bad = (dir_ / "bad.json").string();
  // The bad file stands last, first and in the middle; last is the hardest case, as both good
  // files have been read by then.
  for (const auto& files : {std::vector<std::string>{one, two, bad}, {bad, one, two}, {one, bad, two}}) {
    auto before = snapshot();
    std::vector<std::string> args = {"doc", "import"};
    args.insert(args.end(), files.begin(), files.end());
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(bad + ": "), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(), before);
  }
  auto r = run({"doc", "import", "--json", one, two});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto imported = nlohmann::json::parse(r.out)["imported"];
  ASSERT_EQ(imported.size(), 2u);
  // The report follows the order of the arguments, so the second entry is document 2.
  EXPECT_EQ(imported[1]["belegnr"], "2");
  EXPECT_EQ(imported[1]["file"], (dir_ / "inst" / "AUF" / "2.AUF").string());
  auto show = run({"doc", "show", "1", "--json"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  const nlohmann::json shown = nlohmann::json::parse(show.out);
  // The names of all address records are joined, so an import that added to the old document
  // instead of replacing it would give "AltNeu" and fail.
  std::string names;
  for (const auto& rec : shown["records"])
    if (rec["type"] == "adresse1") names += rec["fields"]["zeile(3)"].get<std::string>();
  EXPECT_EQ(names, "Neu");
}

// A description of `n` position records of 10,216 bytes.
std::string positions(const std::string& nr, int n) {
  // The tags run from PD100000 up, for 1000 records to PD100999, so each is distinct and all have
  // 8 characters. The bulk comes from "length", not from the short text: 1000 × 10,216 is
  // 10,216,000 bytes.
  std::string records = "[";
  for (int i = 0; i < n; ++i)
    records += (i ? "," : "") + std::string(R"J({"tag": "PD)J") + std::to_string(100000 + i) +
               R"J(", "length": 10216, "fields": {"@12:20": "Position"}})J";
  return description(nr, records + "]");
}

// An import onto a disk that fills up while its records are written, at the
// commit of its transaction, or with the second of two documents: the full
// disk is named once, and no document and nothing of a build is left.
TEST_F(Cli, AnImportThatFillsTheDiskLeavesNothing) {
  fs::create_directory(dir_ / "small");
  // The descriptions lie beside the small disk, not on it, so they take none of its space.
  write("small.json", orderJson("1", "Klein"));
  write("many.json", positions("2", 1000));  // 10 MB: more than SQLite holds back until the commit
  write("few.json", positions("3", 100));    // 1 MB: all of it written at the commit
  struct Case {
    const char* what;
    std::vector<const char*> files;
  } cases[] = {
      {"while writing", {"many.json"}},
      {"at the commit", {"few.json"}},
      {"the second of two documents", {"small.json", "many.json"}},
  };
  for (const auto& c : cases) {
    std::string files;
    // In the script $0 is the mount point, so $0/.. leads back to the folder with the
    // descriptions.
    for (const char* f : c.files) files += " \"$0/../" + std::string(f) + "\"";
    // 600 KB left once the installation is there.
    auto r = inOwnMounts(dir_ / "small", "mount -t tmpfs -o size=4m tmpfs \"$0\"",
                         "\"$Q\" init \"$0/inst\" >/dev/null || exit 98; "
                         "avail=$(df -k --output=avail \"$0\" | tail -1); "
                         "head -c $(( (avail - 600) * 1024 )) /dev/zero > \"$0/fill\"; "
                         "\"$Q\" --home \"$0/inst\" doc import" + files + "; rc=$?; ls -A \"$0/inst/AUF\" >&2; exit $rc");
    // 99 means the mounts could not be set up, which skips the test; 98, from a failed init in the
    // script, is not skipped and fails the check below.
    if (r.exitCode == 99) GTEST_SKIP() << "no mount namespace for a small disk here";
    EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out << r.err;
    EXPECT_EQ(count(r.err, "the disk is full"), 1u) << c.what << ": " << r.err;
    // The script lists AUF/ on stderr with ls -A, which shows dot files too, so a leftover build
    // adds a line here. It saves the import's exit code first, as ls would replace it.
    EXPECT_EQ(lines(r.err), 1u) << c.what << ": " << r.err;  // the message, and AUF/ holds nothing
    // In the last case small.json would fit by itself, yet it must not be reported as placed.
    EXPECT_EQ(r.out, "") << c.what;
  }
}

}  // namespace
