/*
 * Carries alerts and status lines to whichever message port is installed, and an alert's answer
 * back. P_alertbox() and P_statuszeile() copy their arguments into plain values and pass them to
 * the current port; of the ports' own answers, "1" is yes or a notice taken and "2" is no. Until
 * setMessagePort() installs another, a port that writes to the error stream and answers no serves
 * the process.
 */
#include <Q6Aft/frame/host.h>
#include <Q6Host/message_port.h>

#include "host_state.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace q6host {
namespace {

std::string utf8(const std::u16string& s) { return B_String(s).utf8(); }

// The port of a process that installed none: say it, answer no.
class StderrPort : public MessagePort {
 public:
  std::u16string alert(const Alert& a) override {
    for (const auto& line : a.lines) std::cerr << utf8(line) << '\n';
    if (!a.holder.empty()) std::cerr << "locked by " << a.holder << '\n';
    return a.question() ? u"2" : u"1";
  }
  void status(const StatusText& t) override { std::cerr << utf8(t.text) << '\n'; }
};

std::shared_ptr<MessagePort>& current() {
  static std::shared_ptr<MessagePort> port = std::make_shared<StderrPort>();
  return port;
}

std::string lowerTrim(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

ConsolePort::ConsolePort() : ConsolePort(std::cin, std::cout) {}
// Only the addresses are kept, so both streams must outlive the port.
ConsolePort::ConsolePort(std::istream& in, std::ostream& out) : in_(&in), out_(&out) {}

std::u16string ConsolePort::alert(const Alert& a) {
  if (!a.title.empty()) *out_ << utf8(a.title) << '\n';
  for (const auto& line : a.lines) *out_ << utf8(line) << '\n';
  if (!a.holder.empty()) *out_ << "locked by " << a.holder << '\n';
  if (!a.question()) {
    out_->flush();
    return u"1";
  }
  *out_ << "[j/n] " << std::flush;
  std::string reply;
  // End of input counts as no, and so does a reply outside the list below; the question is not put
  // again.
  if (!std::getline(*in_, reply)) return u"2";
  reply = lowerTrim(reply);
  return reply == "j" || reply == "ja" || reply == "1" || reply == "y" || reply == "yes" ? u"1" : u"2";
}

void ConsolePort::status(const StatusText& t) { *out_ << utf8(t.text) << std::endl; }

RecordingPort::RecordingPort(std::vector<std::u16string> answers) : answers_(answers.begin(), answers.end()) {}

// Every alert is recorded, but only a question uses up an answer. With the one answer "1", a first
// question gets "1" and a second "2".
std::u16string RecordingPort::alert(const Alert& a) {
  alerts_.push_back(a);
  if (!a.question()) return u"1";
  if (answers_.empty()) return u"2";
  std::u16string answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void RecordingPort::status(const StatusText& t) { statusTexts_.push_back(t); }

size_t RecordingPort::questionsAsked() const {
  return static_cast<size_t>(std::count_if(alerts_.begin(), alerts_.end(), [](const Alert& a) { return a.question(); }));
}

// Answers not yet used stay in place.
void RecordingPort::clear() {
  alerts_.clear();
  statusTexts_.clear();
}

// Returns the earlier port so that a caller can put it back; null installs a new error stream
// port, so there is always a port to ask.
std::shared_ptr<MessagePort> setMessagePort(std::shared_ptr<MessagePort> port) {
  auto previous = current();
  current() = port ? std::move(port) : std::make_shared<StderrPort>();
  return previous;
}

// The reference does not keep the port alive; use currentMessagePort() where the port may be
// replaced during the call.
MessagePort& messagePort() { return *current(); }
std::shared_ptr<MessagePort> currentMessagePort() { return current(); }

}  // namespace q6host

void P_alertbox(B_String& answer, short a, short b, short c, B_Array<B_String, B_ArrayChecked>& lines,
                const B_String& title, const B_String& extra, short d) {
  q6host::Alert alert;
  alert.answerIn = answer.str();
  alert.a = a, alert.b = b, alert.c = c, alert.kind = d;
  // An element 0 is skipped, and an array not of one dimension gives no lines.
  if (lines.dimensions() == 1)
    for (long i = std::max(1L, lines.lBound()); i <= lines.uBound(); ++i) alert.lines.push_back(lines.gA(1, i).str());
  alert.title = title.str();
  alert.extra = extra.str();
  alert.holder = q6host::detail::pendingLockHolder();
  // Hold the port: it may be replaced while it is asking.
  auto port = q6host::currentMessagePort();
  answer = B_String(port->alert(alert));
}

void P_statuszeile(const B_String& text, const B_String& second) {
  q6host::messagePort().status({text.str(), second.str()});
}
