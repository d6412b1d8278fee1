// The reference host's callkapa: requests queued as files, the planning
// program run on each, bounded in time.
#include "host_installation.h"

#include <Q6Aft/records/capacity.h>
#include <Q6Host/capacity_planning.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Program = q6host::PlanningCall::Program;

// Checks that callkapa stores a request as a JSON file in the queue folder and then runs the
// configured planning program on it. The fixture writes a shell script as the program, saves its
// path and time limit in the installation and activates it again before call() passes a table with
// one request. The return value of callkapa says whether the request was queued, not how the
// program fared. That outcome is read from the last planning call and from planning.log.
std::string slurp(const fs::path& p) {
  // A file that cannot be opened gives an empty text instead of an error, which the check of the
  // child process relies on.
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CallKapa : public ::testing::Test {
 protected:
  // A planning program: a shell script in the installation.
  void program(const std::string& body, double timeout = 30) {
    fs::path script = inst_.dir / "planner.sh";
    // The temporary stream is closed at the end of the statement. A script still open for writing
    // could not be started.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    usePlanner("planner.sh", timeout);
  }
  void usePlanner(const std::string& path, double timeout) {
    auto inst = q6host::loadInstallation(inst_.dir);
    inst.planningProgram = inst.home / path;
    inst.planningTimeoutSeconds = timeout;
    q6host::saveInstallation(inst, inst_.dir);
    inst_.activate();
  }
  // The default number ends in blanks, so the tests also see that they are trimmed in the JSON.
  bool call(const char16_t* art = u"2", const char16_t* nr = u"K-1         ") {
    B_Array<uebcallkapaaufruf, B_ArrayChecked> t;
    t.redim(1, 1, 1);
    t.gA(1, 1).aufrufart = art;
    t.gA(1, 1).kapaauftragsnr = nr;
    t.gA(1, 1).belegdatei = B_String(q6host::areaPathText(inst_.dir / "AUF")) + B_String(u"A1.AUF");
    return callkapa(t);
  }
  std::vector<fs::path> queued() {
    std::vector<fs::path> out;
    std::error_code ec;
    // With ec a missing folder gives an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(inst_.dir / "kapa" / "queue", ec)) out.push_back(e.path());
    // A directory is listed in no fixed order. Sorted names give the order of the requests, which
    // the tests rely on when they look at the newest file.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Needs a callkapa before it, since the pointer is used without a check.
  const q6host::PlanningCall& last() { return *q6host::lastPlanningCall(); }

  TempInstallation inst_;
};

TEST_F(CallKapa, QueuesOneJsonLineWithEveryFieldByName) {
  ASSERT_TRUE(call());
  auto files = queued();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".json");
  EXPECT_EQ(last().request, files[0]);
  EXPECT_EQ(last().program, Program::None);
  std::string text = slurp(files[0]);
  ASSERT_FALSE(text.empty());
  // The first line break is also the last character, so there is exactly one line and it is
  // complete.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
  auto j = nlohmann::json::parse(text);
  EXPECT_EQ(j["aufrufart"], "2");
  EXPECT_EQ(j["kapaauftragsnr"], "K-1");
  EXPECT_EQ(j["zahl"], 0);
  EXPECT_EQ(j["belegdatei"], B_String(q6host::areaPathText(inst_.dir / "AUF")).utf8() + "A1.AUF");
  // belegdatei keeps the path text as the caller gave it, while pfad holds the path on this
  // machine.
  EXPECT_EQ(j["pfad"], (inst_.dir / "AUF" / "A1.AUF").lexically_normal().string());
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(j["fueller" + std::to_string(i)], "") << i;
  EXPECT_TRUE(j.contains("zeit"));

  // Requests queue up in the order they were made.
  ASSERT_TRUE(call(u"1", u"K-2"));
  files = queued();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(slurp(files[1]))["kapaauftragsnr"], "K-2");
}

TEST_F(CallKapa, RunsTheProgramWithTheRequestAsOnlyArgument) {
  // The script writes four lines: the number of arguments, the first argument, the working folder
  // and Q6AFT_HOME. The last two must both be the installation folder. Its normal output goes to
  // planning.log.
  program("printf '%s\\n' \"$#\" \"$1\" \"$(pwd)\" \"$Q6AFT_HOME\" > \"$Q6AFT_HOME/args\"\necho planned");
  ASSERT_TRUE(call());
  EXPECT_EQ(last().program, Program::Finished);
  auto files = queued();
  ASSERT_EQ(files.size(), 1u);
  std::string home = fs::absolute(inst_.dir).lexically_normal().string();
  EXPECT_EQ(slurp(inst_.dir / "args"), "1\n" + files[0].string() + "\n" + home + "\n" + home + "\n");
  std::string log = slurp(inst_.dir / "kapa" / "planning.log");
  EXPECT_NE(log.find("planned\n"), std::string::npos);
  EXPECT_NE(log.find("planning program finished"), std::string::npos);
}

TEST_F(CallKapa, TheQueueSurvivesAProgramThatFailsHangsOrIsMissing) {
  struct Case {
    const char* what;
    std::string body;  // empty: no such program
    Program outcome;
    int exitStatus;
  };
  // A program ended by a signal reports 128 plus the signal number, so 143 for SIGTERM. The
  // hanging one starts a child in the background, notes its process number and then becomes a
  // sleep itself, so ending only the main process would leave the child running.
  const Case cases[] = {
      {"fails", "echo broken >&2\nexit 3", Program::Failed, 3},
      {"killed by a signal", "kill -TERM $$", Program::Failed, 128 + SIGTERM},
      {"hangs", "sleep 600 &\necho $! > \"$Q6AFT_HOME/child\"\nexec sleep 600", Program::TimedOut, 0},
      {"missing", "", Program::NotStarted, 0},
  };
  // Counts on through the cases, because earlier requests stay in the queue.
  size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.body.empty())
      usePlanner("no-such-planner", 30);
    else
      program(c.body, 1.5);
    EXPECT_TRUE(call()) << "queued whatever the program does";
    EXPECT_EQ(queued().size(), ++expected);
    EXPECT_EQ(last().program, c.outcome);
    EXPECT_EQ(last().exitStatus, c.exitStatus);
  }
  // The hanging program's group was killed: its background child is gone
  // (or a zombie waiting for its new parent).
  std::string child = slurp(inst_.dir / "child");
  if (!child.empty()) {  // a machine slower than the bound kills it before it starts one
    // In /proc the state letter follows the bracket that closes the command name, and Z marks a
    // zombie. An empty text means that the process is gone.
    std::string stat = slurp("/proc/" + std::to_string(std::stoi(child)) + "/stat");
    EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
  }
  std::string log = slurp(inst_.dir / "kapa" / "planning.log");
  EXPECT_NE(log.find("broken"), std::string::npos);
  EXPECT_NE(log.find("failed with status 3"), std::string::npos);
  EXPECT_NE(log.find("killed after 1.5 s"), std::string::npos);
  EXPECT_NE(log.find("not started"), std::string::npos);
}

TEST_F(CallKapa, NothingQueuedIsReportedAsNotTaken) {
  // The queue folder cannot be made: a file stands where it would be.
  fs::create_directories(inst_.dir / "kapa");
  std::ofstream(inst_.dir / "kapa" / "queue") << "x";
  EXPECT_FALSE(call());
  EXPECT_TRUE(last().request.empty());
  // Removes the obstacle, so that the next refusal can only come from the missing active
  // installation.
  fs::remove(inst_.dir / "kapa" / "queue");

  q6host::deactivate();
  EXPECT_FALSE(call());
}

TEST_F(CallKapa, PlanningProgramSettingsInHostJson) {
  auto write = [&](const std::string& planning) {
    // The file is read completely before it is opened for writing, which empties it. Its other
    // settings are kept.
    auto j = nlohmann::json::parse(slurp(inst_.dir / "host.json"));
    j["capacityPlanning"] = nlohmann::json::parse(planning);
    std::ofstream(inst_.dir / "host.json") << j.dump();
  };
  write(R"({"program": "bin/plan", "timeoutSeconds": 2.5})");
  auto inst = q6host::loadInstallation(inst_.dir);
  EXPECT_EQ(inst.planningProgram, fs::absolute(inst_.dir / "bin" / "plan").lexically_normal());
  EXPECT_EQ(inst.planningTimeoutSeconds, 2.5);
  q6host::saveInstallation(inst, inst_.dir);
  // The path is already absolute when it is saved, and loading must not put the installation
  // folder in front of it a second time.
  EXPECT_EQ(q6host::loadInstallation(inst_.dir).planningProgram, inst.planningProgram);

  // Rejected are a time limit of 0, a number given as text, a program that is not text and a list
  // in place of an object.
  for (const char* bad : {R"({"timeoutSeconds": 0})", R"({"timeoutSeconds": "5"})", R"({"program": 7})", R"([])"}) {
    write(bad);
    EXPECT_THROW(q6host::loadInstallation(inst_.dir), q6host::InstallationError) << bad;
  }
}

}  // namespace
