// A recording port that lets a test act when the module asks its question
// (for example let another workstation go), before the scripted answer.
#pragma once

#include <Q6Host/message_port.h>

#include <functional>
#include <utility>

class QuestionHookPort : public q6host::RecordingPort {
 public:
  using RecordingPort::RecordingPort;
  std::u16string alert(const q6host::Alert& a) override {
    if (a.question() && onQuestion) std::exchange(onQuestion, nullptr)();
    return RecordingPort::alert(a);
  }
  // Runs once, at the next question.
  std::function<void()> onQuestion;
};
