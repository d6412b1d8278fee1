// Another workstation as a real process, driven through its standard input
// and output: it prints a line once it holds what it was asked to hold and
// "released" after standard input gave a line (or ended) and it let go.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

class HolderProcess {
 public:
  explicit HolderProcess(const std::vector<std::string>& argv) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = fdopen(out[0], "r");
  }
  ~HolderProcess() {
    release();
    if (fromChild_) fclose(fromChild_);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  std::string readLine() {
    char buf[256] = {};
    if (!fgets(buf, sizeof buf, fromChild_)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Tells the child to let go and waits until it has.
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
