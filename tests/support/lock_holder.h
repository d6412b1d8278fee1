// A second workstation in a process of its own (the lock holder program):
// it holds one order-management entry locked until told to let go. And a
// message port that lets a test act when the lock question comes.
#pragma once

#include "line_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace capture_test {

// The other workstation, driven through its standard input and output.
class Holder {
 public:
  // With an installation folder (a workstation of its own on a shared
  // server), the file name is taken relative to it.
  Holder(const char* program, const std::string& file, const std::string& number, const std::string& installation = "")
      : process_(installation.empty() ? std::vector<std::string>{program, file, number}
                                      : std::vector<std::string>{program, file, number, installation}) {}
  ~Holder() { release(); }
  std::string readLine() { return process_.readLine(); }
  long pid() const { return long(process_.pid()); }
  // Tells the child to close its file and waits until it has.
  void release() {
    if (released_) return;
    released_ = true;
    process_.send("\n");
    process_.closeInput();
    EXPECT_EQ(readLine(), "released");
  }
  // The workstation dies holding what it holds.
  void kill() {
    released_ = true;
    process_.kill();
  }

 private:
  LineProcess process_;
  bool released_ = false;
};

}  // namespace capture_test
