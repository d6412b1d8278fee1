// A second workstation for lock tests: a child process with a record-manager
// engine of its own that locks and unlocks order-management entries when
// told to. Each request waits for the child's answer, so a test never
// sleeps to see the lock in place.
#pragma once

#include <recman/engine.h>

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class OtherWorkstation {
 public:
  // Opens `path` (a file-system path) in the child.
  explicit OtherWorkstation(const std::string& path) {
    int toChild[2], toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      serve(path, toChild[0], toParent[1]);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    out_ = toChild[1];
    in_ = toParent[0];
    openStatus_ = request('o', u"");
  }
  ~OtherWorkstation() {
    char q = 'q';
    if (::write(out_, &q, 1) != 1) ::kill(pid_, SIGKILL);
    ::close(out_);
    ::close(in_);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
  OtherWorkstation(const OtherWorkstation&) = delete;
  OtherWorkstation& operator=(const OtherWorkstation&) = delete;

  int openStatus() const { return openStatus_; }
  // Get equal with a no-wait single-record lock on key 0; the status.
  int lock(const std::u16string& key8) { return request('l', key8); }
  // Releases the single-record lock; the status.
  int unlock() { return request('u', u""); }

 private:
  int request(char what, const std::u16string& key) {
    uint16_t n = static_cast<uint16_t>(key.size());
    std::vector<char> msg(1 + 2 + 2 * n);
    msg[0] = what;
    std::memcpy(&msg[1], &n, 2);
    std::memcpy(&msg[3], key.data(), 2 * n);
    if (::write(out_, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size())) return -1;
    int16_t status = -1;
    if (::read(in_, &status, 2) != 2) return -1;
    return status;
  }

  static bool readAll(int fd, void* p, size_t n) {
    auto* c = static_cast<char*>(p);
    while (n > 0) {
      ssize_t got = ::read(fd, c, n);
      if (got <= 0) return false;
      c += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }

  static void serve(const std::string& path, int in, int out) {
    recman::Engine engine;
    recman::PositionBlock block;
    std::vector<unsigned char> buffer(8192);
    for (;;) {
      char what = 0;
      if (!readAll(in, &what, 1) || what == 'q') break;
      uint16_t n = 0;
      if (!readAll(in, &n, 2)) break;
      std::u16string key(n, u' ');
      if (n > 0 && !readAll(in, key.data(), 2 * n)) break;
      int16_t status = 0;
      uint16_t length = static_cast<uint16_t>(buffer.size());
      std::u16string noKey;
      if (what == 'o') status = engine.open(block, path);
      else if (what == 'l') status = engine.call(205, block, buffer.data(), length, key, 0);
      else if (what == 'u') {
        length = 0;
        status = engine.call(27, block, nullptr, length, noKey, 0);
      }
      if (::write(out, &status, 2) != 2) break;
    }
    if (block.isSet()) engine.close(block);
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  int openStatus_ = -1;
};
