// Finding and loading the installation; wiring the module's questions to the
// terminal, to --yes/--no or to an answers file.
#include "cli.h"

#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace q6cli {
namespace {

std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }

// Batch answers: shows every message on standard error and answers questions
// from a list, then with a fixed answer. A repeated "yes" to a question waits
// a little and gives up after a while, so a lock held elsewhere cannot keep a
// script spinning.
class BatchPort : public q6host::MessagePort {
 public:
  BatchPort(std::vector<std::u16string> answers, std::u16string fallback)
      : answers_(std::move(answers)), fallback_(std::move(fallback)) {}

  // Answers are u"1" for yes and u"2" for no. A plain message returns at once and uses up nothing
  // from the list; a question takes the next listed answer, whatever it asks, and the fallback
  // serves once the list is used up.
  std::u16string alert(const q6host::Alert& a) override {
    for (const auto& line : a.lines)
      if (!line.empty()) std::cerr << "q6aft: " << utf8(line) << '\n';
    if (!a.holder.empty()) std::cerr << "q6aft: locked by " << a.holder << '\n';
    if (!a.question()) return u"1";
    std::u16string answer;
    if (next_ < answers_.size()) {
      answer = answers_[next_++];
    } else if (fallback_ == u"1" && repeats_ < kMaxRepeats) {
      // The first fallback yes goes out without delay and the other 24 wait 200 ms each, about 4.8
      // seconds in all. The count runs over the life of the port and is not reset between
      // questions.
      if (repeats_++ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      answer = u"1";
    } else {
      if (fallback_ == u"1") std::cerr << "q6aft: still asked after " << kMaxRepeats << " retries: answering no\n";
      // Reached with a fallback of no, or once the 25 yes answers are spent. From then on each
      // further question gets a no, so the caller stops retrying.
      answer = u"2";
    }
    std::cerr << "q6aft: answered " << (answer == u"2" ? "no" : "yes") << '\n';
    return answer;
  }
  void status(const q6host::StatusText& t) override {
    std::string text = utf8(t.text);
    // A status text of nothing but blanks is dropped, as it would only print an empty line.
    if (text.find_first_not_of(' ') != std::string::npos) std::cerr << "q6aft: " << text << '\n';
  }

 private:
  static constexpr int kMaxRepeats = 25;
  std::vector<std::u16string> answers_;
  size_t next_ = 0;
  std::u16string fallback_;
  int repeats_ = 0;
};

// Counts what passes to the port the user sees, so that a command can tell
// whether the module reported a failure.
class WatchPort : public q6host::MessagePort {
 public:
  explicit WatchPort(std::shared_ptr<q6host::MessagePort> inner) : inner_(std::move(inner)) {}
  std::u16string alert(const q6host::Alert& a) override {
    // The inner port answers first, because a decline can only be counted from its answer. Plain
    // messages count as notices, and questions count only when answered no.
    std::u16string answer = inner_->alert(a);
    if (!a.question()) ++notices;
    else if (answer == u"2") ++declines;
    return answer;
  }
  void status(const q6host::StatusText& t) override { inner_->status(t); }
  size_t notices = 0, declines = 0;

 private:
  std::shared_ptr<q6host::MessagePort> inner_;
};

// Empty until installPort has run, which is why Session::notices and Session::declines test it and
// report 0 before that.
std::shared_ptr<WatchPort>& watch() {
  static std::shared_ptr<WatchPort> port;
  return port;
}

// Turns each line into one answer, in file order. Trailing blanks and carriage returns are cut,
// then empty lines and those starting with '#' are skipped. "JA " becomes u"1"; a word outside the
// list below, a misspelt yes included, becomes u"2".
std::vector<std::u16string> readAnswers(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw UserError("cannot read the answers file " + file);
  std::vector<std::u16string> out;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // std::tolower is undefined for negative values, so a char beyond ASCII has to pass through
    // unsigned char.
    for (auto& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool yes = line == "j" || line == "ja" || line == "y" || line == "yes" || line == "1";
    out.push_back(yes ? u"1" : u"2");
  }
  return out;
}

// The first match wins: --yes, then --no, then the answers file. The console needs both standard
// input and standard error to be terminals, since it reads from one and writes to the other;
// without them questions are answered no.
void installPort(const Options& o) {
  std::shared_ptr<q6host::MessagePort> port;
  if (o.yes) {
    port = std::make_shared<BatchPort>(std::vector<std::u16string>{}, u"1");
  } else if (o.no) {
    port = std::make_shared<BatchPort>(std::vector<std::u16string>{}, u"2");
  } else if (!o.answers.empty()) {
    port = std::make_shared<BatchPort>(readAnswers(o.answers), u"2");
  } else if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
    // Messages on standard error keep standard output clean for data.
    port = std::make_shared<q6host::ConsolePort>(std::cin, std::cerr);
  } else {
    port = std::make_shared<BatchPort>(std::vector<std::u16string>{}, u"2");
  }
  // The wrapper is kept in watch() as well as handed to the host, so the counts can be read later.
  // A new call starts them at 0 again.
  watch() = std::make_shared<WatchPort>(std::move(port));
  q6host::setMessagePort(watch());
}

// One context for the whole process, built on first use and shared by open() and openIfPresent().
Q_Global& hostContext() {
  static Q_Global context;
  return context;
}

}  // namespace

// The option wins over Q6AFT_HOME, and the current directory comes last. An empty variable counts
// as unset.
fs::path Session::homeDir() const {
  if (!opt.home.empty()) return fs::absolute(opt.home);
  if (const char* env = std::getenv("Q6AFT_HOME"); env && *env) return fs::absolute(env);
  return fs::current_path();
}

size_t Session::notices() const { return watch() ? watch()->notices : 0; }
size_t Session::declines() const { return watch() ? watch()->declines : 0; }

// Does nothing once the session is open. The port is installed before activation so that messages
// raised during loading already have somewhere to go. `open_` is set last, so after an error the
// next call goes through all the steps again.
void Session::open() {
  if (open_) return;
  installPort(opt);
  fs::path dir = homeDir();
  std::string how = "make one with 'q6aft init " + dir.string() + "' or name one with --home DIR or Q6AFT_HOME";
  if (!fs::exists(dir / "host.json")) throw UserError("no installation in " + dir.string() + " (host.json missing): " + how);
  try {
    q6host::activate(dir, hostContext());
  } catch (const q6host::InstallationError& e) {
    throw UserError("broken installation in " + dir.string() + ": " + e.what() + "; " + how);
  }
  std::string why;
  if (!q6host::recordManagerReady(why)) throw UserError(why + " (installation " + dir.string() + ")");
  open_ = true;
}

// For commands that can also work without an installation: a missing or broken one leaves `open_`
// false and raises no error. The port is installed in either case.
void Session::openIfPresent() {
  if (open_) return;
  installPort(opt);
  fs::path dir = homeDir();
  if (!fs::exists(dir / "host.json")) return;
  try {
    q6host::activate(dir, hostContext());
    open_ = true;
  } catch (const q6host::InstallationError&) {
  }
}

}  // namespace q6cli
