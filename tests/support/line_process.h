// A program run as a child process and talked to line by line through its
// standard input and output, as another workstation is.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

class LineProcess {
 public:
  explicit LineProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int in[2], out[2];
    // Close-on-exec, so that no other child holds these pipes open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execv(args[0], args.data());
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = ::fdopen(out[0], "r");
  }
  ~LineProcess() {
    closeInput();
    if (fromChild_) std::fclose(fromChild_);
    int st = 0;
    if (pid_ > 0) ::waitpid(pid_, &st, 0);
  }
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;

  bool send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(toChild_, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // The next line without its end; empty once the child has gone.
  std::string readLine() {
    char buf[512] = {};
    if (!fromChild_ || !std::fgets(buf, sizeof buf, fromChild_)) return "";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The child dies at once, as a workstation switched off does.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // End of input: the child's cue to finish.
  void closeInput() {
    if (toChild_ < 0) return;
    ::close(toChild_);
    toChild_ = -1;
  }

 private:
  pid_t pid_ = -1;

 public:
  pid_t pid() const { return pid_; }
  int toChild_ = -1;
  FILE* fromChild_ = nullptr;
};
