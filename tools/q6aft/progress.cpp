/*
 * Redraws one terminal line in place by starting with a carriage return, so show can be called
 * repeatedly and finish has to come last to end the line.
 */
#include "progress.h"
#include "cli.h"

#include <iostream>
#include <unistd.h>

namespace q6cli {

Progress::Progress(size_t total) : total_(total), on_(isatty(STDERR_FILENO) && total > 0) {}

void Progress::show(size_t done, const std::string& item) {
  if (!on_) return;
  constexpr size_t width = 30;
  // Integer division rounds down: with 40 items, 1 done gives 30 / 40 = 0 marks and 20 done give
  // 15. Callers keep done at or below total_, since width - filled is unsigned.
  size_t filled = total_ ? done * width / total_ : width;
  std::cerr << "\r[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] " << done << "/" << total_
            << " " << padRight(item, 8) << std::flush;
}

void Progress::clear() {
  if (on_) std::cerr << "\r\033[K";
}

void Progress::finish() {
  if (!on_) return;
  show(total_, "");
  std::cerr << "\n";
}

}  // namespace q6cli
