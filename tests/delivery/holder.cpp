// A second workstation for the delivery-date tests.
//   delivery_holder document PATH   opens a document file (record manager)
//   delivery_holder dates PATH      opens the delivery-date file with its lock
// Prints "held" (or "failed <n>") once it holds the file and "released" after
// standard input gave a line (or ended) and the file is closed.
#include <Q6Aft/frame/host.h>

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string what = argv[1];
  B_String name = B_String::fromUtf8(argv[2]);
  B_String block(u' ', 128), none;
  short status = 0, length = 0;
  if (what == "document") {
    P_btrvfar(0, status, block, 0, 0, length, name, 0, true);
  } else if (what == "dates") {
    try {
      B_open("BINARY |ACCESS |READ |WRITE |LOCK |READ |WRITE", 1, name, -1, true);
    } catch (const B_RuntimeError& e) {
      status = static_cast<short>(e.number());
    }
  } else {
    return 2;
  }
  std::cout << (status == 0 ? "held" : "failed " + std::to_string(status)) << std::endl;
  std::string line;
  std::getline(std::cin, line);
  if (what == "document") P_btrvfar(1, status, block, 0, 0, length, none, 0, true);
  else B_closeall();
  std::cout << "released" << std::endl;
  return 0;
}
