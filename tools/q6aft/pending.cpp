// Commands whose backing parts are still being built.
#include "cli.h"

namespace q6cli {
int importDemoDocuments(Session&) { throw UserError("demo documents are not available yet"); }
void addDocCommands(CLI::App&, Session&) {}
void addCaptureCommands(CLI::App&, Session&) {}
void addListCommand(CLI::App&, Session&) {}
void addAreaCommand(CLI::App&, Session&) {}
}  // namespace q6cli
