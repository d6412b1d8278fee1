// A second workstation in a process of its own (the lock holder program):
// it holds one order-management entry locked until told to let go. And a
// message port that lets a test act when the lock question comes.
#pragma once


#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace capture_test {

// The other workstation, driven through its standard input and output.
class Holder {
 public:
  Holder(const char* program, const std::string& file, const std::string& number) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(program, program, file.c_str(), number.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = fdopen(out[0], "r");
  }
  ~Holder() {
    release();
    if (fromChild_) fclose(fromChild_);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  std::string readLine() {
    char buf[128] = {};
    if (!fgets(buf, sizeof buf, fromChild_)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Tells the child to close its file and waits until it has.
  void release() {
    if (toChild_ < 0) return;
    (void)!write(toChild_, "\n", 1);
    close(toChild_);
    toChild_ = -1;
    EXPECT_EQ(readLine(), "released");
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  FILE* fromChild_ = nullptr;
};

}  // namespace capture_test
