// A second workstation: opens an order-management file, reads one entry
// with a single-record no-wait lock and holds it until told to let go.
// Usage: capture_lock_holder <file name> <document number> [installation]
// With an installation folder (a workstation of its own on a shared
// server) the file name is taken relative to it.
// Prints "locked <status>" once the read is done and "released" after
// standard input gave a line (or ended) and the file is closed.
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Host/installation.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  Q_Global context;
  std::string file = argv[1];
  if (argc == 4) {
    q6host::activate(argv[3], context);
    file = (std::filesystem::path(argv[3]) / file).string();
  }
  B_String pb(u' ', 128), name = B_String::fromUtf8(file), none;
  short status = 0, length = 0;
  P_btrvfar(0, status, pb, 0, 0, length, name, 0, true);
  if (status != 0) {
    std::cout << "open " << status << std::endl;
    return 1;
  }
  auftverw02 satz{};
  B_BufferAddress adresse(satz);
  B_String key = B_String::fromUtf8(argv[2]);
  key = key + B_String(u' ', 8 - key.len());
  length = sizeof satz;
  P_btrvfar(205, status, pb, adresse.lo(), adresse.hi(), length, key, 0, true);
  std::cout << "locked " << status << std::endl;
  std::string line;
  std::getline(std::cin, line);
  length = 0;
  P_btrvfar(1, status, pb, 0, 0, length, none, 0, true);
  std::cout << "released" << std::endl;
  return 0;
}
