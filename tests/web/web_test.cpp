// The web view as a browser and a script see it: pages and their API, what
// the server refuses, hostile stored texts, and locks held elsewhere.
#include "line_process.h"
#include "lock_holder.h"
#include "run_tool.h"
#include "test_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The variable Q6_TEST_BIN_DIR must be set for the test run, since a std::string cannot be built
// from a null pointer.
std::string tool() { return std::string(std::getenv("Q6_TEST_BIN_DIR")) + "/tools/q6aft/q6aft"; }

// Each test gets its own folder with a demo workstation whose entries of kinds 02 and 01 are
// captured. The server is not started in SetUp, so a test can first add documents, users or
// another home through q6() and then call startServer().
class Web : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in this buffer, so the string must be writable
    // and dir_ is taken from it only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "q6web-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    home_ = dir_ / "ws";
    ASSERT_EQ(q6({"init", home_.string(), "--demo"}).exitCode, 0);
    ASSERT_EQ(q6({"capture", "--all", "02"}).exitCode, 0);
    ASSERT_EQ(q6({"capture", "--all", "01"}).exitCode, 0);
  }
  void TearDown() override {
    // The server process works inside dir_, so it has to be gone before the folder is removed.
    stopServer();
    fs::remove_all(dir_);
  }

  // The arguments are taken by value because the program and its home go in front: {"list", "02"}
  // becomes {tool, "--home", home_, "list", "02"}. home_ is read at each call, so a test may point
  // it elsewhere.
  ToolResult q6(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {tool(), "--home", home_.string()});
    return runTool(args, dir_.string(), {"Q6AFT_HOME="}, input);
  }

  // q6aft serve on a free port; the first line it prints names the port.
  void startServer() {
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    server_ = std::make_unique<LineProcess>(
        std::vector<std::string>{tool(), "--home", home_.string(), "serve", "--listen", "127.0.0.1:0",
                                 "--access-log", (dir_ / "access.log").string()});
    // This blocks until the server prints its line, so no request goes out before the port is
    // known. A server that exits early yields an empty line, which fails the match below.
    std::string line = server_->readLine();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+)/)"))) << line;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(m[1]));
    client_->set_read_timeout(30, 0);
  }
  void stopServer() {
    // Both pointers may be null here, as in a test that never started a server. kill() also waits
    // for the process, so nothing of it still runs when this returns.
    client_.reset();
    if (server_) server_->kill();
    server_.reset();
  }
  httplib::Client& http() { return *client_; }

  // A page as a browser of this session loads it: the cookie is kept.
  httplib::Result get(const std::string& path) {
    auto r = http().Get(path, headers());
    keepCookie(r);
    return r;
  }
  httplib::Result post(const std::string& path, httplib::Params form, bool withToken = true) {
    // The token comes from a page load of its own, so a post is two requests. That load may also
    // set the cookie, which is why headers() is built only after it.
    if (withToken) form.emplace("csrf", csrf());
    auto r = http().Post(path, headers(), form);
    keepCookie(r);
    return r;
  }
  std::string csrf() {
    auto r = get("/list/02");
    std::smatch m;
    // The match refers into this string, so the body is copied to a local that outlives it. A
    // failed request or a page without a token gives an empty result.
    std::string body = r ? r->body : "";
    if (!std::regex_search(body, m, std::regex(R"re(name="csrf-token" content="([0-9a-f]+)")re"))) return "";
    return m[1];
  }
  // Follows an action to its job and waits until it has finished.
  json finishedJob(const httplib::Result& started) {
    EXPECT_TRUE(started);
    // A gtest ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and a null json is returned by hand.
    if (!started) return {};
    EXPECT_EQ(started->status, 303) << started->body;
    std::string job = started->get_header_value("Location");
    // At most 600 polls with 50 ms between them, about 30 seconds plus the time of the requests. A
    // failed request ends the loop early and is reported as a failure too.
    for (int i = 0; i < 600; ++i) {
      auto r = get("/api" + job);
      if (!r) break;
      json j = json::parse(r->body);
      if (j["done"].get<bool>()) return j;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a child process, no event to wait on
    }
    ADD_FAILURE() << "the job did not finish";
    return {};
  }
  // Asks the command line tool, not the web API, so a test can check what a web request really
  // stored. The result is a null json when the list has no such number.
  json entry(const std::string& docnr, const std::string& kind) {
    json all = json::parse(q6({"list", kind, "--json"}).out);
    for (const auto& e : all["entries"])
      if (e["belegnr"] == docnr) return e;
    return nullptr;
  }

  fs::path dir_, home_;

 private:
  httplib::Headers headers() const {
    httplib::Headers h;
    if (!cookie_.empty()) h.emplace("Cookie", cookie_);
    return h;
  }
  void keepCookie(const httplib::Result& r) {
    if (!r) return;
    std::string set = r->get_header_value("Set-Cookie");
    // Only the name and value are sent back, without the attributes: "a=1; HttpOnly" is kept as
    // "a=1". An answer without Set-Cookie leaves the earlier cookie in place.
    if (!set.empty()) cookie_ = set.substr(0, set.find(';'));
  }
  std::unique_ptr<LineProcess> server_;
  std::unique_ptr<httplib::Client> client_;
  std::string cookie_;
};

TEST_F(Web, EveryPageAndItsApiAnswer) {
  // A request that waits for the planning (no planning program named).
  ASSERT_EQ(q6({"transfer", "24000311", "--call", "2"}).exitCode, 0);
  startServer();
  struct Case {
    const char* path;
    int status;
    const char* shows;
  } cases[] = {
      {"/health", 200, "\"ok\""},
      {"/list/02?by=name", 200, "Müller Holzbau GmbH"},
      {"/api/list/02?by=name", 200, "\"adrzeile3\": \"Müller Holzbau GmbH\""},
      {"/list/01", 200, "A2400017"},
      {"/doc/24000311", 200, "TERMINE"},
      {"/api/doc/24000311", 200, "\"records\""},
      {"/delivery", 200, "Delivery dates waiting"},
      {"/api/delivery", 200, "\"records\""},
      {"/kapa", 200, "24000311"},
      {"/api/kapa", 200, "\"kapastatus\""},
      {"/kapa", 200, "Planning queue"},
      {"/kapa", 200, ".json</code>"},
      {"/assets/app.css", 200, "body"},
      {"/assets/layout.mustache", 404, ""},
      {"/list/07", 400, "kind"},
      {"/doc/..%2F..%2Fetc", 404, ""},
      {"/doc/99999999", 409, "99999999"},
  };
  // The policy header is expected on refusals (400, 404, 409) and API answers as well as on pages.
  // A path listed several times is checked for a different text each time.
  for (const auto& c : cases) {
    auto r = get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path << "\n" << r->body;
    EXPECT_NE(r->body.find(c.shows), std::string::npos) << c.path << "\n" << r->body;
    EXPECT_NE(r->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos) << c.path;
  }
}

TEST_F(Web, ListPagesContinueByPositionInKeyOrder) {
  startServer();
  std::vector<std::string> cli;
  auto listed = q6({"list", "02", "--by", "name", "--json"});
  json all = json::parse(listed.out);
  for (const auto& e : all["entries"]) cli.push_back(e["belegnr"]);
  // With two rows a page, five entries need at least three pages (2, 2, 1), so continuing from a
  // continued page is covered too.
  ASSERT_GE(cli.size(), 5u) << listed.out << listed.err;
  ASSERT_GE(cli.size(), 5u);
  std::vector<std::string> web;
  std::string path = "/api/list/02?by=name&rows=2";
  // The bound of ten pages ends the test if the links ever run in a circle. It also means the demo
  // list may hold at most 20 entries.
  for (int pages = 0; !path.empty() && pages < 10; ++pages) {
    auto r = get(path);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    json j = json::parse(r->body);
    EXPECT_LE(j["entries"].size(), 2u);
    for (const auto& e : j["entries"]) web.push_back(e["belegnr"]);
    // The link is given without the "/api" prefix. The last page has none, which empties the path
    // and ends the loop.
    path = j.contains("nextLink") ? "/api" + j["nextLink"].get<std::string>() : "";
  }
  // Comparing whole vectors catches an entry lost or repeated at a page boundary as well as a
  // wrong order.
  EXPECT_EQ(web, cli);
  auto found = get("/api/list/02?q=m%C3%BCl");  // "mül", any case
  ASSERT_TRUE(found);
  json j = json::parse(found->body);
  ASSERT_EQ(j["entries"].size(), 1u) << found->body;
  EXPECT_EQ(j["entries"][0]["belegnr"], "24000311");
}

TEST_F(Web, WritesNeedTheFormsTokenAndOnlyPostWrites) {
  startServer();
  auto before = entry("A2400017", "01");
  // This post and the later one carry the same fields and differ only in the token, so the 403 can
  // be put down to its absence.
  auto r = post("/action/adopt", {{"target", "24000377"}, {"source", "A2400017"}, {"sourceKind", "01"},
                                  {"targetKind", "02"}, {"mark", "1"}},
                false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_NE(r->body.find("CSRF"), std::string::npos);
  EXPECT_EQ(get("/action/adopt")->status, 404);
  // The refused post must have changed neither side: the source entry is equal in every listed
  // field and the target does not exist.
  EXPECT_EQ(entry("A2400017", "01"), before);
  EXPECT_TRUE(entry("24000377", "02").is_null());

  json done = finishedJob(post("/action/adopt", {{"target", "24000377"}, {"source", "A2400017"},
                                                  {"sourceKind", "01"}, {"targetKind", "02"}, {"mark", "1"}}));
  EXPECT_EQ(done["exitCode"], 0) << done.dump();
  EXPECT_FALSE(entry("24000377", "02").is_null());
}

TEST_F(Web, HostileStoredTextsAreEscapedOnEveryPage) {
  std::ifstream in(std::string(Q6AFT_DEMO_DIR) + "/documents/24000312.json");
  json doc = json::parse(in);
  doc["belegnr"] = "24000390";
  // The text holds the five characters that HTML escaping has to replace: both angle brackets,
  // both quotes and the ampersand.
  doc["records"][0]["fields"]["zeile(3)"] = "<script>x()</script>\"'&";
  std::ofstream(dir_ / "hostile.json") << doc.dump();
  ASSERT_EQ(q6({"doc", "import", (dir_ / "hostile.json").string()}).exitCode, 0);
  ASSERT_EQ(q6({"capture", "24000390", "02"}).exitCode, 0);
  startServer();
  // The last path sends "<script" as the search text, so a page that repeats its query is covered
  // too.
  for (const char* path : {"/list/02", "/list/02?by=name", "/doc/24000390", "/list/02?q=%3Cscript"}) {
    auto r = get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->body.find("<script>x()"), std::string::npos) << path;
  }
  auto page = get("/doc/24000390");
  EXPECT_NE(page->body.find("&lt;script&gt;x()&lt;/script&gt;&quot;&apos;&amp;"), std::string::npos) << page->body;
  auto api = get("/api/doc/24000390");
  // JSON keeps the text as stored and only puts a backslash before the double quote. The content
  // type must start with application/json, so that a browser does not take it for a page.
  EXPECT_NE(api->body.find("<script>x()</script>\\\"'&"), std::string::npos);
  EXPECT_EQ(api->get_header_value("Content-Type").find("application/json"), 0u);
}

TEST_F(Web, UsersRolesAndTheLoginLimit) {
  // The password is passed on standard input. The other tests add no users and read pages without
  // a login; with users present, the requests below need one.
  ASSERT_EQ(q6({"serve", "adduser", "anna", "--role", "view"}, "a long password\n").exitCode, 0);
  ASSERT_EQ(q6({"serve", "adduser", "bert", "--role", "clerk"}, "another password\n").exitCode, 0);
  // The mask leaves the permission bits alone, and equality means exactly read and write for the
  // owner and nothing for anyone else.
  EXPECT_EQ(fs::status(home_ / "web-users.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream users(home_ / "web-users.json");
  std::string stored((std::istreambuf_iterator<char>(users)), {});
  EXPECT_EQ(stored.find("a long password"), std::string::npos);
  EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
  startServer();

  auto anonymous = get("/list/02");
  EXPECT_EQ(anonymous->status, 302);
  EXPECT_EQ(get("/api/list/02")->status, 401);

  // Posts directly instead of through post(), so the fixture's cookie is neither sent nor replaced
  // and each login stands alone.
  auto login = [&](const char* user, const char* password) {
    return http().Post("/login", httplib::Params{{"user", user}, {"password", password}, {"next", "/list/02"}});
  };
  auto ok = login("anna", "a long password");
  EXPECT_EQ(ok->status, 303);
  std::string cookie = ok->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  httplib::Headers h{{"Cookie", cookie.substr(0, cookie.find(';'))}};
  auto page = http().Get("/list/02", h);
  EXPECT_EQ(page->status, 200);
  std::smatch m;
  std::regex_search(page->body, m, std::regex(R"re(name="csrf-token" content="([0-9a-f]+)")re"));
  // Cookie and token both belong to anna's session, so the refusal comes from her role and not
  // from a missing token.
  auto write = http().Post("/action/capture", h, httplib::Params{{"csrf", m[1]}, {"docnr", "24000311"}, {"kind", "02"}});
  EXPECT_EQ(write->status, 403) << "a view user may not write";

  // All five wrong tries still get the ordinary 401. After them even the right password is
  // answered with 429.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("bert", "wrong")->status, 401);
  EXPECT_EQ(login("bert", "another password")->status, 429) << "the sixth try from the address is refused";
  std::ifstream log(dir_ / "access.log");
  std::string logged((std::istreambuf_iterator<char>(log)), {});
  // Both real passwords contain this word, so one search rules out them and the form's field name.
  EXPECT_EQ(logged.find("password"), std::string::npos);
}

TEST_F(Web, OversizeRequestsAreRefused) {
  startServer();
  // 1 << 20 is 1,048,576 characters. The request has neither cookie nor token, yet 413 is expected
  // and not 403, so the size has to be judged first.
  std::string big(1 << 20, 'x');
  auto r = http().Post("/action/capture", big, "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
}

TEST_F(Web, AnEntryLockedElsewhereShowsTheMessageAndOffersToTryAgain) {
  startServer();
  std::string file = (home_ / "AUFVW" / "AUFTVE02.DTA").string();
  capture_test::Holder holder(CAPTURE_LOCK_HOLDER, file, "24000311");
  // The holder prints this once it has the lock. Posting before that line could let the capture
  // through and make the test depend on timing.
  ASSERT_EQ(holder.readLine(), "locked 0");
  json job = finishedJob(post("/action/capture", {{"docnr", "24000311"}, {"kind", "02"}}));
  EXPECT_TRUE(job["declined"].get<bool>()) << job.dump();
  auto page = get("/jobs/" + job["id"].get<std::string>());
  EXPECT_NE(page->body.find("Try again"), std::string::npos);
  EXPECT_NE(page->body.find("24000311"), std::string::npos) << page->body;
  // Waits for the holder's "released", so the retry below cannot meet the old lock.
  holder.release();
  auto again = http().Post(("/jobs/" + job["id"].get<std::string>() + "/again").c_str(),
                           httplib::Headers{}, httplib::Params{{"csrf", "x"}});
  EXPECT_EQ(again->status, 403) << "a retry is a write like any other";
  // post() fetches a real token this time, and finishedJob() follows the Location of the retry to
  // its result.
  json retried = finishedJob(post("/jobs/" + job["id"].get<std::string>() + "/again", {}));
  EXPECT_EQ(retried["exitCode"], 0) << retried.dump();
  EXPECT_FALSE(retried["declined"].get<bool>());
}

TEST_F(Web, ServesAShopOnTheServerAsItServesAFolder) {
  auto db = q6test::freshServerDatabase();
  if (!db) GTEST_SKIP() << "no test server in this run";
  // From here q6() and startServer() use this second workstation. The one made by SetUp stays
  // unused, and TearDown removes both with dir_.
  home_ = dir_ / "shop-ws1";
  ASSERT_EQ(q6({"init", home_.string(), "--demo", "--server", *db}).exitCode, 0);
  ASSERT_EQ(q6({"capture", "--all", "02"}).exitCode, 0);
  startServer();
  for (const char* path : {"/list/02?by=name", "/doc/24000311", "/delivery", "/kapa"}) {
    auto r = get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path << "\n" << r->body;
  }
  EXPECT_NE(get("/list/02?by=name")->body.find("Müller Holzbau GmbH"), std::string::npos);
  json done = finishedJob(post("/action/capture", {{"docnr", "24000312"}, {"kind", "02"}}));
  EXPECT_EQ(done["exitCode"], 0) << done.dump();
}

}  // namespace
