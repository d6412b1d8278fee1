// Commands whose backing parts are still being built.
#include "cli.h"

namespace q6cli {
void addAreaCommand(CLI::App&, Session&) {}
}  // namespace q6cli
