// Every example the tools and their documents show runs on a fresh demo
// installation, read straight from the help texts, README.md and
// docs/cli.md: a new example is checked without a test of its own.
#include "run_tool.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string binDir() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return dir ? dir : ".";
}
std::string toolPath(const std::string& tool) { return binDir() + "/tools/" + tool + "/" + tool; }

// The command lines of one help text or code block, run in order in one
// installation.
struct Example {
  std::string where;
  std::vector<std::string> lines;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, e - a + 1);
}

// The lines after "Example:" up to the next blank line.
std::vector<std::string> examplesOf(const std::string& help) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& line : linesOf(help)) {
    if (line.rfind("Example:", 0) == 0) {
      in = true;
      if (std::string rest = trimmed(line.substr(8)); !rest.empty()) out.push_back(rest);
      continue;
    }
    if (in && trimmed(line).empty()) break;
    if (in) out.push_back(trimmed(line));
  }
  return out;
}

// The subcommands a help text lists.
std::vector<std::string> subcommandsOf(const std::string& help) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& line : linesOf(help)) {
    if (line == "Subcommands:") {
      in = true;
    } else if (in && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
      out.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (in && trimmed(line).empty()) {
      break;
    }
  }
  return out;
}

// Each help text of `tool` and its commands, with the examples it shows.
void collectHelp(const std::string& tool, std::vector<std::string> path, std::vector<Example>& out) {
  std::vector<std::string> args{toolPath(tool)};
  args.insert(args.end(), path.begin(), path.end());
  args.push_back("--help");
  ToolResult r = runTool(args, fs::temp_directory_path().string(), {"Q6AFT_HOME="});
  std::string where = tool;
  for (const auto& p : path) where += " " + p;
  ASSERT_EQ(r.exitCode, 0) << where << ": " << r.err;
  std::vector<std::string> examples = examplesOf(r.out);
  EXPECT_FALSE(examples.empty()) << where << " --help shows no example";
  // Each command has an example of its own, not its family's.
  if (!out.empty() && !path.empty() && out.back().where.rfind(tool, 0) == 0) {
    auto parent = std::find_if(out.rbegin(), out.rend(), [&](const Example& e) {
      std::string p = tool;
      for (size_t i = 0; i + 1 < path.size(); ++i) p += " " + path[i];
      return e.where == p + " --help";
    });
    if (parent != out.rend()) {
      EXPECT_NE(parent->lines, examples) << where << " --help shows the example of its family";
    }
  }
  // The installed help names no source-tree path.
  EXPECT_EQ(r.out.find("tools/"), std::string::npos) << where << " --help names a source-tree path";
  out.push_back({where + " --help", examples});
  for (const auto& sub : subcommandsOf(r.out)) {
    if (sub == "help") continue;
    auto p = path;
    p.push_back(sub);
    collectHelp(tool, p, out);
  }
}

// The command lines of each code block of a Markdown file.
std::vector<Example> markdownExamples(const fs::path& file) {
  std::ifstream in(file);
  std::vector<Example> out;
  bool inBlock = false;
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      if (inBlock) out.push_back({file.filename().string() + ":" + std::to_string(number), {}});
      continue;
    }
    // Commands of the tools, and the printf that writes a file for them.
    if (inBlock && (line.rfind("q6aft ", 0) == 0 || line.rfind("rmutil ", 0) == 0 || line.rfind("printf ", 0) == 0))
      out.back().lines.push_back(line);
  }
  std::erase_if(out, [](const Example& e) { return e.lines.empty(); });
  return out;
}

class HelpExamples : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "q6examples-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    ToolResult r = runTool({toolPath("q6aft"), "init", (root_ / "demo").string(), "--demo"}, root_.string(),
                           {"Q6AFT_HOME="});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // Runs the lines of each example in a copy of the fresh demo installation,
  // as a user would type them there (Q6AFT_HOME naming it, the tools on PATH;
  // HOME is the copy too, so that "~/demo" stays inside it).
  void runAll(const std::vector<Example>& examples) {
    static const std::regex conninfo("'host=[^']*'");
    size_t n = 0;
    for (const auto& ex : examples) {
      fs::path home = root_ / ("run" + std::to_string(++n));
      fs::copy(root_ / "demo", home, fs::copy_options::recursive);
      std::optional<std::string> server;
      for (auto line : ex.lines) {
        if (std::regex_search(line, conninfo)) {
          if (!server) server = q6test::freshServerDatabase();
          if (!server) {
            std::cout << "[ skipped  ] " << ex.where << ": " << line << " (no test server)\n";
            continue;
          }
          line = std::regex_replace(line, conninfo, "'" + *server + "'");
        }
        const std::string path = "PATH=" + binDir() + "/tools/q6aft:" + binDir() + "/tools/rmutil:" +
                                 (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
        ToolResult r = runTool({"/bin/sh", "-c", line}, home.string(),
                               {"Q6AFT_HOME=" + home.string(), path, "RECMAN_SERVER=", "HOME=" + home.string()});
        EXPECT_EQ(r.exitCode, 0) << ex.where << ": " << line << "\n" << r.err << r.out;
      }
      fs::remove_all(home);
    }
  }

  static fs::path root_;
};
fs::path HelpExamples::root_;

TEST_F(HelpExamples, EveryQ6aftHelpExampleRuns) {
  std::vector<Example> examples;
  collectHelp("q6aft", {}, examples);
  ASSERT_GT(examples.size(), 30u);
  runAll(examples);
}

TEST_F(HelpExamples, EveryRmutilHelpExampleRuns) {
  std::vector<Example> examples;
  collectHelp("rmutil", {}, examples);
  ASSERT_GT(examples.size(), 7u);
  runAll(examples);
}

TEST_F(HelpExamples, EveryExampleOfTheReadmeAndTheCommandLineDocumentRuns) {
  std::vector<Example> examples = markdownExamples(fs::path(Q6_SOURCE_DIR) / "README.md");
  for (auto& e : markdownExamples(fs::path(Q6_SOURCE_DIR) / "docs" / "cli.md")) examples.push_back(std::move(e));
  ASSERT_GT(examples.size(), 20u);
  runAll(examples);
}

}  // namespace
