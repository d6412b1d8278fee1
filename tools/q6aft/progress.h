// The progress bar of long runs, on standard error while it is a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace q6cli {

class Progress {
 public:
  // Shows nothing unless standard error is a terminal and there is work.
  explicit Progress(size_t total);
  // The bar after `done` items, naming the one in hand.
  void show(size_t done, const std::string& item);
  // Clears the line, so that a message can be printed.
  void clear();
  // The full bar and a line end.
  void finish();

 private:
  size_t total_;
  bool on_;
};

}  // namespace q6cli
