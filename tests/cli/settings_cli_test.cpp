// q6aft userdata, surcharges, settings and currency through the real binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "run_tool.h"

namespace fs = std::filesystem;

namespace {

// The bare tool name is used twice, as folder and as file: "rmutil" gives "/tools/rmutil/rmutil"
// behind the folder.
std::string bin(const char* tool) {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/tools/" + tool + "/" + tool;
}

class SettingsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "q6set-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // The folder has to be stored before the first call of run(), which builds both the working
    // folder and Q6AFT_HOME from it.
    dir_ = tmpl;
    ASSERT_EQ(run({"init", (dir_ / "inst").string()}).exitCode, 0);
    // The installation is made without demo data, so this order is the only document until a test
    // imports another.
    auto imp = run({"doc", "import", std::string(Q6AFT_DEMO_DIR) + "/swiss_order.json"});
    ASSERT_EQ(imp.exitCode, 0) << imp.err;
  }
  void TearDown() override { fs::remove_all(dir_); }
  ToolResult run(std::vector<std::string> args) {
    args.insert(args.begin(), bin("q6aft"));
    // Every call finds the installation through the environment, so the tests need no --home.
    return runTool(args, dir_.string(), {"Q6AFT_HOME=" + (dir_ / "inst").string()});
  }
  nlohmann::json json(std::vector<std::string> args) {
    args.push_back("--json");
    auto r = run(args);
    // A failed call is recorded without stopping, since a function that returns a value cannot use
    // ASSERT. Empty output is parsed as null, so the report shows the tool's own message instead
    // of a parse error.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out.empty() ? "null" : r.out);
  }
  fs::path dir_;
};

TEST_F(SettingsCli, TheSwissCustomersCurrencyIsShownThenStored) {
  auto def = json({"currency", "show", "24000320"});
  EXPECT_EQ(def["state"], "default, not stored");
  EXPECT_EQ(def["fields"]["schluessel(1)"], "EUR");
  EXPECT_EQ(def["fields"]["schluessel(3)"], "CHF");
  EXPECT_EQ(def["fields"]["text30(3)"], "Schweizer Franken");
  // The show above returned defaults without saving them, so asking for the stored record still
  // fails.
  EXPECT_EQ(run({"currency", "show", "24000320", "--stored"}).exitCode, 1);

  // Only slot 2 is given, but the whole record is stored: slot 3 keeps CHF and its mark "1" from
  // the defaults.
  auto written = json({"currency", "write", "24000320", "--set", "2=USD"});
  EXPECT_EQ(written["fields"]["schluessel(2)"], "USD");
  EXPECT_EQ(written["fields"]["kennzeichen(3)"], "1");
  auto stored = json({"currency", "show", "24000320", "--stored"});
  EXPECT_EQ(stored["state"], "stored");
  EXPECT_EQ(stored["fields"]["schluessel(3)"], "CHF");
  // Creating now keeps what is stored.
  auto created = json({"currency", "create", "24000320"});
  EXPECT_EQ(created["state"], "stored before, unchanged");
  EXPECT_EQ(created["fields"]["schluessel(2)"], "USD");

  auto bad = run({"currency", "write", "24000320", "--set", "2=XYZ"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("no currency 'XYZ'"), std::string::npos) << bad.err;
  // A slot outside the record ends with 2, while the unknown currency above ends with 1. Scripts
  // can tell a wrong call from a refused value.
  EXPECT_EQ(run({"currency", "write", "24000320", "--set", "4=EUR"}).exitCode, 2);
  auto text = run({"currency", "show", "24000320"});
  EXPECT_NE(text.out.find("Schweizer Franken"), std::string::npos) << text.out;
}

TEST_F(SettingsCli, SurchargesFromTheMasterFileAndOnlyOnce) {
  auto k = json({"surcharges", "24000320"});
  ASSERT_EQ(k["festzuschlag"].size(), 24u);
  EXPECT_EQ(k["festzuschlag"][0]["text"], "Materialzuschlag Holz");
  EXPECT_EQ(k["freizuschlag"].size(), 5u);  // the count of the system data
  EXPECT_EQ(k["freizuschlag"][1]["wert2"], 12.5);
  // The first call has already written the order's calculation record, and a second one must not
  // overwrite it.
  auto again = run({"surcharges", "24000320"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("already has its calculation record"), std::string::npos) << again.err;
}

// The master file travels through rmutil's save file and back.
TEST_F(SettingsCli, AMasterFileLoadedWithRmutil) {
  std::string master = (dir_ / "inst" / "SYSTEM" / "ZufKKalk.Dat").string();
  std::string save = (dir_ / "zuschlaege.jsonl").string();
  ASSERT_EQ(runTool({bin("rmutil"), "save", master, save}, dir_.string()).exitCode, 0);
  // With the master file gone, the values read at the end can only come from the save file.
  fs::remove(master);
  // This failure must leave no calculation record behind, or the last call of the test would be
  // refused as a repeat.
  auto none = run({"surcharges", "24000320"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no surcharge master file"), std::string::npos) << none.err;
  ASSERT_EQ(runTool({bin("rmutil"), "load", master, save}, dir_.string()).exitCode, 0);
  EXPECT_EQ(json({"surcharges", "24000320"})["festzuschlag"][8]["wert1"], 11.0);
}

TEST_F(SettingsCli, UserDataIntoADocumentAndBack) {
  auto none = run({"userdata", "read", "24000320", "H"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("has no wood master data"), std::string::npos) << none.err;
  // A second document carries the wood defaults to the user, then to the order.
  std::ofstream(dir_ / "q.json") << R"({"belegnr": "A1", "kind": "01", "records": [
      {"type": "grunddatenholz", "fields": {"feld8": "KIEFER88"}}]})";
  // The stream that wrote the file was a temporary and has closed by now, so the import reads it
  // complete.
  ASSERT_EQ(run({"doc", "import", (dir_ / "q.json").string()}).exitCode, 0);
  auto w = run({"userdata", "write", "A1", "H", "--user", "ANNA"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  EXPECT_EQ(run({"userdata", "read", "24000320", "H"}).exitCode, 1);  // another user's defaults
  auto r = run({"userdata", "read", "24000320", "H", "--user", "ANNA"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The document itself is read back, since the exit code alone would not show that the defaults
  // arrived in it.
  auto doc = run({"doc", "show", "24000320", "--json"});
  EXPECT_NE(doc.out.find("KIEFER88"), std::string::npos);
  // The order now has its wood record, so the same call that worked above is refused.
  EXPECT_EQ(run({"userdata", "read", "24000320", "H", "--user", "ANNA"}).exitCode, 1);  // only once
  EXPECT_EQ(run({"userdata", "write", "24000320", "K"}).exitCode, 1);                   // no plastic record
  // The letter's case matters: "K" is accepted and fails on the data with 1, while "k" is a wrong
  // call and ends with 2.
  EXPECT_EQ(run({"userdata", "read", "24000320", "k"}).exitCode, 2);
}

TEST_F(SettingsCli, SettingsOfTwoUsersStayApart) {
  // set holds a section with its arguments and new values, show only what is needed to find them
  // again. A braced list becomes a JSON array, so {-42} is an array with one number, while the
  // other sections return strings.
  struct Case {
    std::vector<std::string> set;
    std::vector<std::string> show;
    nlohmann::json values;
  };
  // Values come back at their stored width: the last case sets "C" and reads "C ". A section with
  // a number or a selector needs the same one for reading as for writing.
  const Case cases[] = {
      {{"kalk", "J", "N", "J", "1"}, {"kalk"}, {"J", "N", "J", "1"}},
      {{"planzeiten", "A", "D"}, {"planzeiten"}, {"A", "D"}},
      {{"preisermittlung", "1", "2", "3", "4", "5", "6", "7", "8"},
       {"preisermittlung"},
       {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {{"drucker", "P1", "P2", "P3", "P4"}, {"drucker"}, {"P1", "P2", "P3", "P4"}},
      {{"letzte", "7", "-42"}, {"letzte", "7"}, {-42}},
      {{"uebersicht", "211", "X1", "Y2", "--selector", "3"},
       {"uebersicht", "211", "--selector", "3"},
       {"X1", "Y2"}},
      {{"uebersicht", "12", "AB", "C"}, {"uebersicht", "12"}, {"AB", "C "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set[0]);
    std::vector<std::string> set{"settings", "set", "ANNA"}, show{"settings", "show", "ANNA"},
        other{"settings", "show", "BERND"};
    set.insert(set.end(), c.set.begin(), c.set.end());
    show.insert(show.end(), c.show.begin(), c.show.end());
    // The other user is asked with exactly the same arguments, so only the user's name can make
    // the difference.
    other.insert(other.end(), c.show.begin(), c.show.end());
    auto r = run(set);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto j = json(show);
    EXPECT_EQ(j["stored"], true);
    EXPECT_EQ(j["values"], c.values);
    // Checked after the first user's values are stored, when a record shared between users would
    // show up.
    EXPECT_EQ(json(other)["stored"], false);
  }
  // Only J and N are given where this section takes four values, and the message has to state that
  // number.
  auto tooMany = run({"settings", "set", "ANNA", "kalk", "J", "N"});
  EXPECT_EQ(tooMany.exitCode, 2);
  EXPECT_NE(tooMany.err.find("takes 4 values"), std::string::npos);
  // The number 7 was accepted in this place above; 12345 is refused before anything is stored.
  EXPECT_EQ(run({"settings", "set", "ANNA", "letzte", "12345", "1"}).exitCode, 2);
  // "JA" has two characters where the case above stored the single "J".
  EXPECT_EQ(run({"settings", "set", "ANNA", "kalk", "JA", "N", "J", "1"}).exitCode, 2);
  EXPECT_EQ(run({"settings", "show", "ANNA", "farben"}).exitCode, 2);
  // Reading takes no values, so the extra "J" makes this a wrong call.
  EXPECT_EQ(run({"settings", "show", "ANNA", "kalk", "J"}).exitCode, 2);
}

}  // namespace
