// The bracket around every exported operation.
#pragma once

#include <Q6Aft/frame/host.h>
#include <Q6Aft/frame/codes.h>

#include <exception>

namespace q6 {

// Saves the caller's error-line code and stores the operation's own. A normal
// return (early ones too) puts the saved code back; when an exception is
// leaving, the operation's code stays for the host to report.
class Frame {
 public:
  explicit Frame(int32_t code)
      : ctx_(Q_Global::GetActive()), saved_(ctx_->GetFehlerZeileL()), uncaught_(std::uncaught_exceptions()) {
    ctx_->GetFehlerZeileL() = code;
  }
  Frame(int32_t code, int32_t firstLine) : Frame(code) { B_set_errorline(firstLine); }
  ~Frame() {
    if (std::uncaught_exceptions() <= uncaught_) ctx_->GetFehlerZeileL() = saved_;
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  static void line(int32_t n) { B_set_errorline(n); }
  // Puts the caller's code back before a handler's own return path.
  void restore() { ctx_->GetFehlerZeileL() = saved_; }

 private:
  Q_Global* ctx_;
  int32_t saved_;
  int uncaught_;
};

// Counts one active local subroutine against the context's shared limit of
// 100: construction is the call, destruction the return.
class Gosub {
 public:
  Gosub() : ctx_(Q_Global::GetActive()), uncaught_(std::uncaught_exceptions()) {
    int32_t& n = ctx_->GetStackIndex();
    if (n >= 100) B_stackfehler(B_Errors::OutOfStack);
    ++n;
  }
  ~Gosub() noexcept(false) {
    int32_t& n = ctx_->GetStackIndex();
    if (n <= 1) {
      // Not while another error is leaving: that one is what the host reports.
      if (std::uncaught_exceptions() <= uncaught_) B_stackfehler(B_Errors::ReturnWithoutGosub);
      return;
    }
    --n;
  }
  Gosub(const Gosub&) = delete;
  Gosub& operator=(const Gosub&) = delete;

 private:
  Q_Global* ctx_;
  int uncaught_;
};

// Runs a local subroutine of an operation under the nesting count.
template <class F>
void gosub(F&& body) {
  Gosub g;
  body();
}

}  // namespace q6
