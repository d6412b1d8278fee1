// A second workstation for the delivery-date tests.
//   delivery_holder document PATH [INST]   opens a document file (record manager)
//   delivery_holder dates PATH [INST]      opens the delivery-date file with its lock
//   delivery_holder churn PATH [INST]      writes PATH again and again, whole, each
//                                          time with another byte; "wrote" after each
// Prints "held" (or "failed <n>") once it holds the file and "released" after
// standard input gave a line (or ended) and the file is closed. With INST, the
// installation folder INST is the workstation (its shop's files on its server).
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

const B_String kLocked(u"BINARY |ACCESS |READ |WRITE |LOCK |READ |WRITE");

// Never returns: the test kills it.
[[noreturn]] void churn(const B_String& name) {
  std::vector<char> content(64 * 40 + 4);
  for (char c = 'a';; c = c == 'z' ? 'a' : static_cast<char>(c + 1)) {
    std::fill(content.begin(), content.end(), c);
    B_open(kLocked, 1, name, -1, true);
    // Record by record, as the run writes its intermediate file.
    for (size_t at = 0; at < content.size(); at += 40)
      B_putk(1, static_cast<long>(at + 1), static_cast<long>(std::min<size_t>(40, content.size() - at)),
             content.data() + at);
    B_close(1);
    std::cout << "wrote" << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const std::string what = argv[1];
  B_String name = B_String::fromUtf8(argv[2]);
  Q_Global context;
  if (argc == 4) q6host::activate(argv[3], context);
  B_String block(u' ', 128), none;
  short status = 0, length = 0;
  if (what == "churn") churn(name);
  if (what == "document") {
    P_btrvfar(0, status, block, 0, 0, length, name, 0, true);
  } else if (what == "dates") {
    try {
      B_open(kLocked, 1, name, -1, true);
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
