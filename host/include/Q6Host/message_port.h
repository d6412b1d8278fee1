// Where the module's messages go: a message box (P_alertbox) and a status
// line (P_statuszeile). One port per process; a host installs the one it
// wants (the console, a script of answers, a recorder).
#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace q6host {

// A message box as the module asks for it. The last argument is the box kind:
// 2 asks a yes/no question, anything else is a notice.
struct Alert {
  std::u16string answerIn;  // the default the caller passed
  short a = 0, b = 0, c = 0;
  std::vector<std::u16string> lines;  // elements 1.. of the caller's table
  std::u16string title, extra;
  short kind = 0;
  // Shown after the lines when the message follows a lock conflict: who
  // holds the lock ("workstation ws2 (user MEIER) since 10:42:07").
  std::string holder;
  bool question() const { return kind == 2; }
};

struct StatusText {
  std::u16string text, second;
};

class MessagePort {
 public:
  virtual ~MessagePort() = default;
  // Returns the answer: "1" = yes / acknowledged, "2" = no.
  virtual std::u16string alert(const Alert& alert) = 0;
  virtual void status(const StatusText& text) = 0;
};

// Asks on a terminal: prints the lines, reads "j"/"ja"/"1"/"y" as yes and
// anything else (end of input too) as no.
class ConsolePort : public MessagePort {
 public:
  ConsolePort();  // standard input and output
  ConsolePort(std::istream& in, std::ostream& out);
  std::u16string alert(const Alert& alert) override;
  void status(const StatusText& text) override;

 private:
  std::istream* in_;
  std::ostream* out_;
};

// Records every alert and status text; questions take the scripted answers
// in order and, once those are used up, "2", so no retry loop can spin.
class RecordingPort : public MessagePort {
 public:
  RecordingPort() = default;
  explicit RecordingPort(std::vector<std::u16string> answers);
  std::u16string alert(const Alert& alert) override;
  void status(const StatusText& text) override;

  void addAnswer(std::u16string answer) { answers_.push_back(std::move(answer)); }
  const std::vector<Alert>& alerts() const { return alerts_; }
  const std::vector<StatusText>& statusTexts() const { return statusTexts_; }
  size_t questionsAsked() const;
  size_t answersLeft() const { return answers_.size(); }
  void clear();

 private:
  std::deque<std::u16string> answers_;
  std::vector<Alert> alerts_;
  std::vector<StatusText> statusTexts_;
};

// Batch runs: a fixed list of answers (the recording comes with it).
class ScriptedPort : public RecordingPort {
 public:
  using RecordingPort::RecordingPort;
};

// Installs the port of this process and returns the previous one. Without
// one, messages go to standard error and every question is answered "2".
std::shared_ptr<MessagePort> setMessagePort(std::shared_ptr<MessagePort> port);
MessagePort& messagePort();
std::shared_ptr<MessagePort> currentMessagePort();

}  // namespace q6host
