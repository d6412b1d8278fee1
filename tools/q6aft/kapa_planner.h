// The planning simulator and the planner that serves a queue: the side of
// the capacity planning that answers requests with delivery dates.
#pragma once

#include "cli.h"

namespace q6cli {

struct PlannerOptions {
  int days = 10;     // working days to the delivery date
  std::string from;  // start date; empty: today
  // serve only
  long requests = 0;     // stop after answering this many (0: no bound)
  double seconds = 0;    // stop after this long (0: no bound)
  double interval = 1;   // seconds between looks at an empty queue
};

// Answers every waiting request once.
void runSimulate(Session& s, const PlannerOptions& o);
// Answers requests as they come until stopped (SIGINT, SIGTERM, or a bound).
void runServe(Session& s, const PlannerOptions& o);

}  // namespace q6cli
