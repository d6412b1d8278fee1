// A forked second process driven through one-character commands, for the
// record-manager tests between processes.
#pragma once

#include <recman/status.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace recman_test {

// A forked child running `body` with a command pipe in and a report pipe out.
// The parent forks while it holds no database open.
struct Child {
  pid_t pid = -1;
  int to = -1, from = -1;

  explicit Child(std::function<void(int in, int out)> body) {
    int a[2], b[2];
    if (pipe(a) != 0 || pipe(b) != 0) return;
    pid = fork();
    if (pid == 0) {
      ::close(a[1]);
      ::close(b[0]);
      body(a[0], b[1]);
      _exit(0);
    }
    ::close(a[0]);
    ::close(b[1]);
    to = a[1];
    from = b[0];
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ::close(to);
    ::close(from);
  }
  void send(char c) const { ASSERT_EQ(write(to, &c, 1), 1); }
  char receive() const {
    char c = 0;
    return read(from, &c, 1) == 1 ? c : char(0);
  }
  void killNow() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

inline char wait(int in) {
  char c = 0;
  return read(in, &c, 1) == 1 ? c : char(0);
}
inline void tell(int out, char c) {
  if (write(out, &c, 1) != 1) _exit(3);
}
inline char code(recman::Status st) { return char('0' + (st % 64)); }

}  // namespace recman_test
