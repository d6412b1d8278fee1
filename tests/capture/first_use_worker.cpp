// A workstation capturing documents: activates the installation, builds a
// document of its own and holds it open on position block 5, prints
// "ready <status>", then captures it for each line "<kind> <number>" of
// standard input and answers "ok <number>", or "failed <number> <message>"
// when the capture showed a message.
// Usage: capture_first_use_worker <installation folder> <document file name>
#include "capture_documents.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::filesystem::path dir = argv[1];
  Q_Global context;
  q6host::activate(dir, context);
  auto port = std::make_shared<q6host::RecordingPort>();
  q6host::setMessagePort(port);
  {
    auto document = q6host::DocumentFile::create(dir / "AUF" / argv[2]);
    for (const auto& r : capture_test::fullDocument()) document.put(r);
  }
  B_String name = B_String(q6host::areaPathText(dir / "AUF")) + B_String::fromUtf8(argv[2]) + B_String(u" ");
  short status = -1, length = 0;
  P_btrvfar(0, status, context.GetPosBlockS().gA(1, 5), 0, 0, length, name, 0, true);
  std::cout << "ready " << status << std::endl;

  std::string kind, number;
  while (std::cin >> kind >> number) {
    port->clear();
    B_String nr = B_String::fromUtf8(number), art = B_String::fromUtf8(kind);
    P_auftdateierfassen(nr, art);
    if (port->alerts().empty() && port->statusTexts().empty()) {
      std::cout << "ok " << number << std::endl;
      continue;
    }
    std::string shown;
    for (const auto& a : port->alerts())
      for (const auto& line : a.lines) shown += " " + B_String(line).utf8();
    for (const auto& t : port->statusTexts()) shown += " " + B_String(t.text).utf8();
    std::cout << "failed " << number << shown << std::endl;
  }
  return 0;
}
