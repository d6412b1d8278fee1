// q6aft bi, kapa and transfer driven as a user drives them: the real binary
// on a fresh installation.
#include "../cli/run_tool.h"
#include "lock_holder.h"
#include "two_planners.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Falls back to the current directory when the variable is unset, because building a std::string
// from a null pointer is undefined.
std::string binDir() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return dir ? dir : ".";
}

// A file that cannot be opened yields an empty string, so a missing file shows up in the callers
// as a content or size mismatch.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes of a 16-bit text as the delivery-date file stores it.
std::string chars(const std::string& ascii) {
  // Works for ASCII only: each character becomes its own byte followed by a zero byte, low byte
  // first. "53" becomes the four bytes '5', 0, '3', 0.
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Gives each test its own temporary installation and drives it only through the command line and
// its files. The queue helpers write request files directly, in place of a transfer.
class CapacityCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "q6kapa-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside tmpl itself, so dir_ may take the path only after this
    // call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    home_ = dir_ / "inst";
    auto r = q6({"init", home_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  ToolResult q6(std::vector<std::string> args) {
    args.insert(args.begin(), binDir() + "/tools/q6aft/q6aft");
    return runTool(args, dir_.string(), {"Q6AFT_HOME=" + home_.string()});
  }
  // Uses EXPECT since ASSERT cannot return from a function with a result. Empty output is parsed
  // as null, so a failed command is reported by its exit code and not by a parse exception.
  json q6json(std::vector<std::string> args) {
    args.push_back("--json");
    auto r = q6(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out.empty() ? "null" : r.out);
  }
  // An order with a clerk record and delivery dates, and whatever else is given.
  void importOrder(const std::string& nr, json clerk, json more = json::array()) {
    // The delivery date is Monday 22 April 2024, which lies in week 17. Tests that look for 202417
    // later check that this imported week is still in place.
    json records = json::array({
        {{"type", "adresse1"}, {"fields", {{"kenn(1)", "K" + nr}, {"zeile(3)", "Holzbau " + nr}}}},
        {{"type", "bearbeiter"}, {"fields", clerk}},
        {{"type", "termine"}, {"fields", {{"ltwoche1", "202417"}, {"ltdatum1", "20240422"}}}},
    });
    for (auto& r : more) records.push_back(r);
    fs::path file = dir_ / (nr + ".json");
    // The temporary stream closes at the end of this statement, so the JSON is completely on disk
    // before the import reads it.
    std::ofstream(file) << json{{"belegnr", nr}, {"kind", "02"}, {"records", records}}.dump();
    auto r = q6({"doc", "import", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Creates the queue folder on first use. The names begin with a timestamp, so their alphabetical
  // order is also the order in time.
  void queueRequest(const std::string& name, const std::string& line) {
    fs::create_directories(home_ / "kapa" / "queue");
    std::ofstream(home_ / "kapa" / "queue" / name) << line << "\n";
  }
  static std::string request(const std::string& nr) {
    return json{{"aufrufart", "1"}, {"kapaauftragsnr", nr}, {"belegdatei", "\\x\\AUF\\" + nr + ".AUF"}}.dump();
  }

  fs::path dir_, home_;
};

TEST_F(CapacityCli, BiCountersAndCheckMarks) {
  importOrder("24000311", {{"name", "Sabine Krüger"}});
  EXPECT_TRUE(q6json({"bi", "show", "24000311"})["bi"].is_null());
  // The counter is a signed 16-bit number. Adding 1 to 32767 wraps it to -32768, while its text
  // form reads the same bits unsigned as 32768. The second update gives no --wert1, and the
  // earlier 5 is expected to become 0.
  ASSERT_EQ(q6({"bi", "update", "24000311", "--zaehler", "32767", "--wert1", "5"}).exitCode, 0);
  json bi = q6json({"bi", "update", "24000311", "--zaehler", "1", "--wert2", "-2"})["bi"];
  EXPECT_EQ(bi["bizaehler"], -32768);
  EXPECT_EQ(bi["bizaehlertext"], "32768");
  EXPECT_EQ(bi["biwert1"], 0);
  EXPECT_EQ(bi["biwert2"], -2);
  EXPECT_EQ(bi["bimerker"], 1);
  // The order already has a counter here, and --set-zaehler 9 is expected to leave it as it was.
  EXPECT_EQ(q6json({"bi", "update", "24000311", "--set-zaehler", "9"})["bi"]["bizaehlertext"], "32768");

  // Setting comes before clearing: -1 sets all 16 bits, and taking away 0x8000 leaves 0x7fff, or
  // 32767. The other order would end at -1. Clearing 0x7ffb next leaves only the bit with value 4.
  EXPECT_EQ(q6json({"bi", "marks", "24000311", "--set", "-1", "--clear", "0x8000"})["haekchen"], 32767);
  auto shown = q6({"bi", "marks", "24000311", "--clear", "0x7ffb"});
  EXPECT_EQ(shown.out, "order 24000311: check marks 4 (bits 4)\n");

  struct Bad {
    std::vector<std::string> args;
    int exitCode;
  };
  // Exit code 2 stands for arguments refused by their form or range, such as 32768, one above the
  // signed 16-bit limit. Exit code 1 stands for a well-formed number with no order behind it.
  for (const Bad& b : {Bad{{"bi", "marks", "24000311", "--set", "70000"}, 2},
                       Bad{{"bi", "update", "24000311", "--zaehler", "32768"}, 2},
                       Bad{{"bi", "show", "99999999"}, 1}, Bad{{"bi", "show", "../x"}, 2}}) {
    auto r = q6(b.args);
    EXPECT_EQ(r.exitCode, b.exitCode) << b.args[3] << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(CapacityCli, OpenQuantitiesOfAnOldDocument) {
  importOrder("23000412", {{"name", "x"}},
              json::array({{{"type", "belegposition"}, {"tag", "PD0000000001"},
                            {"fields", {{"menge369", 3}, {"menge545", 1}, {"menge541", 3}}}}}));
  // Both calls read the same position, so the differing answers show that the result depends on
  // --for and not on the document alone.
  EXPECT_EQ(q6json({"bi", "old", "23000412", "--for", "LIE"})["result"], 1);
  EXPECT_EQ(q6json({"bi", "old", "23000412", "--for", "AUF"})["result"], 0);
  // The builder round-trips the packed quantities.
  auto exported = q6({"doc", "export", "23000412"});
  EXPECT_NE(exported.out.find("\"menge369\": 3"), std::string::npos) << exported.out;
}

TEST_F(CapacityCli, CapacityChangeStatus) {
  importOrder("24000312", {{"kapastatus", " "}});
  EXPECT_EQ(q6json({"kapa", "status", "24000312"})["kapastatus"], " ");
  EXPECT_EQ(q6json({"kapa", "status", "24000312", "--set", "1"})["kapastatus"], "1");
  // An empty value is stored as a blank, the same state the order was imported with. The field
  // holds one character, so "12" is refused.
  EXPECT_EQ(q6json({"kapa", "status", "24000312", "--set", ""})["kapastatus"], " ");
  EXPECT_EQ(q6({"kapa", "status", "24000312", "--set", "12"}).exitCode, 2);

  // Written by hand because importOrder puts a clerk record into every document, and this case
  // needs one without it.
  fs::path file = dir_ / "noclerk.json";
  std::ofstream(file) << R"({"belegnr": "24000313", "kind": "02", "records": [{"type": "adresse1"}]})";
  ASSERT_EQ(q6({"doc", "import", file.string()}).exitCode, 0);
  auto r = q6({"kapa", "status", "24000313", "--set", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no clerk record"), std::string::npos) << r.err;
}

TEST_F(CapacityCli, SimulatorAppendsDeliveryDatesUnderTheHeader) {
  // Of the five files four count as requests: two are answered, and the broken JSON and the
  // nine-character number are rejected. The dot file is not counted at all.
  queueRequest("20260101T000000.000000001Z-1-1.json", request("24000311"));
  queueRequest("20260101T000000.000000002Z-1-2.json", request("A7"));
  queueRequest("20260101T000000.000000003Z-1-3.json", "no json");
  queueRequest("20260101T000000.000000004Z-1-4.json", request("123456789"));  // longer than an order number
  queueRequest(".20260101T000000.000000005Z-1-5.json.tmp", request("HALF"));
  // Thursday 24 December 2026 and four working days: Wednesday the 30th, week 53.
  auto r = q6({"kapa", "simulate", "--from", "2026-12-24", "--days", "4"});
  EXPECT_EQ(r.exitCode, 1) << "two requests could not be answered";
  EXPECT_NE(r.out.find("answered 2 of 4 requests"), std::string::npos) << r.out;
  const std::string file = slurp(home_ / "AUF" / "AUFTRLT.DAT");
  // The length is given explicitly because the text contains zero bytes; without it the string
  // would end after the first byte.
  const std::string seven("\x07\0\0\0", 4);
  // A record is 40 bytes: 8 + 4 + 4 + 2 characters of two bytes each make 36, and four more bytes
  // follow. The 30th is reached over the 25th, 28th and 29th, so weekends are skipped but
  // Christmas Day counts as a working day.
  const std::string first = chars("24000311") + chars("2026") + chars("1230") + chars("53") + seven;
  // Shorter numbers are filled with blanks to eight characters, which keeps every record the same
  // length.
  const std::string second = chars("A7      ") + chars("2026") + chars("1230") + chars("53") + seven;
  EXPECT_EQ(file, std::string("\x01\0\0\0", 4) + first + second);
  // A default-constructed directory_iterator is the end position, so the distance is the number of
  // entries in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "kapa" / "answered"), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "kapa" / "rejected"), fs::directory_iterator()), 2);
  // The request still being written is left alone.
  EXPECT_TRUE(fs::exists(home_ / "kapa" / "queue" / ".20260101T000000.000000005Z-1-5.json.tmp"));

  // A later answer goes after the records already there, without a second
  // header; a week that lies in the next year moves the date into it.
  queueRequest("20260102T000000.000000001Z-1-6.json", request("24000311"));
  // 1 January 2027 is a Friday in week 53 of 2026. The record has a single year field for date and
  // week, and the expected answer is Monday 4 January, week 01 of 2027.
  r = q6({"kapa", "simulate", "--from", "2027-01-01", "--days", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(slurp(home_ / "AUF" / "AUFTRLT.DAT"),
            std::string("\x01\0\0\0", 4) + first + second + chars("24000311") + chars("2027") + chars("0104") +
                chars("01") + seven);
  // The unfinished dot file is still in the folder, yet the queue is reported as empty.
  EXPECT_EQ(q6({"kapa", "simulate"}).out, "no requests in " + (home_ / "kapa" / "queue").string() + "\n");
}

TEST_F(CapacityCli, RequestsStayQueuedWhileABookingRunHoldsTheFile) {
  queueRequest("20260101T000000.000000001Z-1-1.json", request("A1"));
  capture_test::Holder run(DELIVERY_HOLDER, "dates", (home_ / "AUF" / "AUFTRLT.DAT").string());
  // Waiting for this line makes sure the file is held before the simulator starts; otherwise the
  // simulator could get there first.
  ASSERT_EQ(run.readLine(), "held");
  auto r = q6({"kapa", "simulate"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the requests stay queued"), std::string::npos) << r.err;
  run.release();
  EXPECT_TRUE(fs::exists(home_ / "kapa" / "queue" / "20260101T000000.000000001Z-1-1.json"));
  // Not even the folder for answered requests may appear, since nothing was answered while the
  // file was held.
  EXPECT_FALSE(fs::exists(home_ / "kapa" / "answered"));
  // Once the run is over the same request is answered.
  EXPECT_EQ(q6({"kapa", "simulate"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(home_ / "kapa" / "answered" / "20260101T000000.000000001Z-1-1.json"));
}

// Two simulators on one folder at once: each request is claimed by one of
// them, answered once and moved once.
TEST_F(CapacityCli, TwoSimulatorsAtOnceAnswerEachRequestOnce) {
  constexpr int kRequests = 60;
  // Starting at 100000000 keeps the fraction at nine digits and the names unique, and 25000000
  // keeps each order number at eight digits.
  for (int i = 0; i < kRequests; ++i)
    queueRequest("20260101T000000." + std::to_string(100000000 + i) + "Z-1-" + std::to_string(i) + ".json",
                 request(std::to_string(25000000 + i)));
  expectEachOnce(answeredByTwoPlanners([&] { return q6({"kapa", "simulate", "--json"}); },
                                       [&] { return q6({"kapa", "simulate", "--json"}); }),
                 kRequests);
  // One header and sixty records give 2404 bytes. A second header from the other simulator would
  // add 4 bytes, an additional answer 40.
  EXPECT_EQ(slurp(home_ / "AUF" / "AUFTRLT.DAT").size(), 4u + 40u * kRequests);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "kapa" / "answered"), fs::directory_iterator()), kRequests);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "kapa" / "queue"), fs::directory_iterator()), 0);
}

// The planner loop on a folder: bounded by a count or a time, its options checked.
TEST_F(CapacityCli, ServeAnswersUntilItsBound) {
  queueRequest("20260101T000000.000000001Z-1-1.json", request("A1"));
  queueRequest("20260101T000000.000000002Z-1-2.json", request("A2"));
  // The count ends the loop after the first request, so the second must still be queued. Monday 2
  // March 2026 with zero days stays on that date, in week 10.
  auto r = q6({"kapa", "serve", "--requests", "1", "--from", "2026-03-02", "--days", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("serving " + (home_ / "kapa" / "queue").string() + " with the simulator"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "A1        week 202610  date 20260302\nserved 1 request\n");
  EXPECT_TRUE(fs::exists(home_ / "kapa" / "queue" / "20260101T000000.000000002Z-1-2.json"));
  // Here the time limit ends the loop, after the request left over from the first run is answered.
  // No start date is given, so only the file size is checked: 4 + 2 * 40 = 84 bytes.
  r = q6({"kapa", "serve", "--for", "0.2", "--interval", "0.05"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("served 1 request\n"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(home_ / "AUF" / "AUFTRLT.DAT").size(), 4u + 2 * 40u);
  // Only the first two cases touch a bound. The others give neither count nor time, so they rely
  // on being refused before the loop starts.
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--requests", "-1"}, {"--for", "-1"}, {"--interval", "0"}, {"--days", "4000"}, {"--from", "2026-02-30"}}) {
    std::vector<std::string> args{"kapa", "serve"};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_EQ(q6(args).exitCode, 2) << bad[0];
  }
}

TEST_F(CapacityCli, SimulatorAppendsAfterTheLastWholeRecord) {
  // A torn record at the end (an interrupted writer) would shift every
  // record appended after it; the answer takes its place instead.
  const std::string header("\x05\0\0\0", 4), seven("\x07\0\0\0", 4);
  const std::string kept = chars("A1      ") + chars("2026") + chars("0101") + chars("01") + seven;
  // The file is 4 + 40 + 10 = 54 bytes long. Only one whole record fits after the header, so the
  // next one must start at byte 44 and overwrite the ten torn bytes.
  std::ofstream(home_ / "AUF" / "AUFTRLT.DAT", std::ios::binary) << header << kept << std::string(10, 'x');
  queueRequest("20260101T000000.000000001Z-1-1.json", request("A2"));
  ASSERT_EQ(q6({"kapa", "simulate", "--from", "2026-03-02", "--days", "0"}).exitCode, 0);
  EXPECT_EQ(slurp(home_ / "AUF" / "AUFTRLT.DAT"),
            header + kept + chars("A2      ") + chars("2026") + chars("0302") + chars("10") + seven);
}

}  // namespace

namespace {

// Adds a configured installation with one captured, unmarked order, so that a transfer can be
// followed from the document through the planning answer to the order list.
class CapacityRoundTrip : public CapacityCli {
 protected:
  void SetUp() override {
    CapacityCli::SetUp();
    std::ofstream(home_ / "KAPA.INI") << "[Norvik6Liefertermin]\r\nUebergebeLT=2\r\n";
    importOrder("24000311", {{"name", "Sabine Krüger"}, {"kapastatus", " "}});
    // The import only creates the document. The capture makes the entry in kind 02 that order()
    // reads.
    ASSERT_EQ(q6({"capture", "24000311", "02"}).exitCode, 0);
  }
  // Reads the list afresh on each call, so it shows what a transfer has stored. Without an entry
  // it returns null, and a field comparison then fails without an exception.
  json order() {
    const json list = q6json({"list", "02"});
    for (const auto& e : list["entries"])
      if (e["belegnr"] == "24000311") return e;
    return json();
  }
};

TEST_F(CapacityRoundTrip, WithTheSimulatorAsPlanningProgram) {
  fs::path script = home_ / "planner.sh";
  // The quotes keep a path with spaces in one piece, and exec makes the simulator's exit code that
  // of the script.
  std::ofstream(script) << "#!/bin/sh\nexec '" << binDir() << "/tools/q6aft/q6aft' kapa simulate --from 2026-03-02 --days 4\n";
  // A newly written file has no execute permission, and the script must be runnable as a program.
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_EQ(q6({"kapa", "planner", script.string()}).exitCode, 0);

  // Not marked: nothing goes out and nothing is booked.
  json j = q6json({"transfer", "24000311"});
  EXPECT_FALSE(j["sent"]);
  EXPECT_EQ(j["woche"]["after"], "202417");

  // The mark is what makes the next transfer send the order; afterwards it is expected to be blank
  // again.
  ASSERT_EQ(q6({"kapa", "status", "24000311", "--set", "1"}).exitCode, 0);
  j = q6json({"transfer", "24000311"});
  EXPECT_TRUE(j["sent"]);
  EXPECT_EQ(j["planning"], "the planning program answered");
  EXPECT_EQ(j["kapastatus"]["after"], " ");
  EXPECT_EQ(j["kapaauftragsnr"], "24000311");
  // Four working days after Monday 2 March 2026 is Friday 6 March, still in week 10.
  EXPECT_EQ(j["woche"]["after"], "202610");
  EXPECT_EQ(j["datum"]["after"], "20260306");
  EXPECT_EQ(j["waiting"], 0);
  // The entry in the order list must carry the new date too, not just the transfer's own report.
  EXPECT_EQ(order()["terminwoche1"], "202610");
  EXPECT_EQ(order()["termindatum1"], "20260306");
}

TEST_F(CapacityRoundTrip, QueuedAnsweredLaterAndBookedByTheNextTransfer) {
  // No planning program is set up in this test, so the request stays in the queue until the
  // simulator is run by hand.
  ASSERT_EQ(q6({"kapa", "status", "24000311", "--set", "1"}).exitCode, 0);
  json j = q6json({"transfer", "24000311"});
  EXPECT_TRUE(j["sent"]);
  EXPECT_EQ(j["woche"]["after"], "202417") << "no answer yet";
  ASSERT_EQ(q6({"kapa", "simulate", "--from", "2026-03-02", "--days", "9"}).exitCode, 0);
  // The answer is already in the delivery-date file, and this call books it. Nine working days
  // from 2 March cross one weekend and end in week 11.
  j = q6json({"transfer", "24000311", "--call", "2"});
  EXPECT_EQ(j["woche"]["after"], "202611");  // Friday 13 March
  EXPECT_EQ(order()["terminwoche1"], "202611");

  // A number that is no order, and another kind, are refused or do nothing.
  EXPECT_EQ(q6({"transfer", "24000399"}).exitCode, 1);
  // An invalid call number is an argument error with code 2, while the unknown order before it
  // gives 1. The other document kind below ends with 0 and only a notice.
  EXPECT_EQ(q6({"transfer", "24000311", "--call", "12"}).exitCode, 2);
  auto r = q6({"transfer", "24000311", "--kind", "ANG", "--call", "2"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("only orders"), std::string::npos) << r.out;
}

}  // namespace
