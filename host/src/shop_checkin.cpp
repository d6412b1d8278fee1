// A workstation checking in with its shop when an installation is activated:
// files that were moved away are never opened where they no longer are, and
// the shop notes that the workstation connected.
#include <Q6Host/installation.h>

#include "host_state.h"

#include <recman/shop.h>

#include <Pevra/B_String.h>

#include <fstream>

namespace q6host::detail {

void checkInWithShop(const Installation& installation) {
  const recman::Options o = recordManagerOptions(installation);
  const auto note = installation.home / recman::kMovedNote;
  if (o.server.empty()) {
    std::ifstream in(note);
    std::string line;
    if (in && std::getline(in, line))
      throw InstallationError(line + ": name the server in host.json (\"server\") or move the files back with "
                              "rmutil --server CONNINFO migrate " + installation.home.string() + " --to-folders");
    return;
  }
  recman::Shop shop(o);
  if (shop.ready()) return;  // the record manager's own check says why
  std::string moved;
  if (!shop.moved(moved) && !moved.empty())
    throw InstallationError(moved + ": this installation still names the server; remove \"server\" from its "
                            "host.json to use the folders");
  shop.registerWorkstation(installation.workstation, B_String(installation.user).utf8());
}

}  // namespace q6host::detail
