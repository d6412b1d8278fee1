// A host context for the geometry tests, with a caller's code to restore.
#pragma once

#include <Q6Aft/exports/geometry.h>
#include <Q6Aft/frame/host.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

class GeometryTest : public ::testing::Test {
 protected:
  static constexpr int32_t kCaller = 4711;
  void SetUp() override {
    Q_Global::SetActive(&ctx_);
    code() = kCaller;
  }
  void TearDown() override {
    EXPECT_EQ(code(), kCaller) << "the caller's error-line code was not restored";
    Q_Global::SetActive(nullptr);
  }
  int32_t& code() { return ctx_.GetFehlerZeileL(); }
  Q_Global ctx_;
};

inline uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Runs f, which must raise runtime error `number`, and returns the code left.
template <class F>
int32_t codeLeftByError(F&& f, int number) {
  int32_t& code = Q_Global::GetActive()->GetFehlerZeileL();
  int32_t before = code;
  try {
    f();
    ADD_FAILURE() << "no runtime error";
  } catch (const B_RuntimeError& e) {
    EXPECT_EQ(e.number(), number);
  }
  int32_t left = code;
  code = before;
  return left;
}
