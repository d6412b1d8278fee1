// A host application of the order-processing module, built against the
// installed packages: opens an installation and calls a few operations.
//   q6aft-example-host [DIR]   DIR: the installation (default $Q6AFT_HOME, else .)
#include <Q6Aft/Q6Aft32U.h>
#include <Q6Host/installation.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <vector>

namespace {

constexpr short kGetFirst = 12, kGetNext = 6;  // record-manager operations
constexpr short kEndOfFile = 9, kShortBuffer = 22;
constexpr short kOrderEntryLength = 1640;  // an entry of kind 02, in bytes

// The document numbers of the orders (kind 02) in the order management.
std::vector<std::string> orders(Q_Global& context) {
  B_String name = context.GetBereichS().gA(1, 2) + B_String("AUFTVE02.DTA ");
  B_String posBlock(u' ', 128), kind("02");
  short open = 0, status = 0;
  P_auftdateiopen(name, posBlock, open, status, kind);
  if (status != 0) throw std::runtime_error("the orders cannot be opened: status " + std::to_string(status));

  std::vector<std::string> numbers;
  std::vector<unsigned char> image(kOrderEntryLength);
  B_BufferAddress address(image.data(), image.size());  // the record buffer, as the module addresses it
  B_String key(u' ', 255);
  short readStatus = 0;
  for (short op = kGetFirst;; op = kGetNext) {
    short length = kOrderEntryLength, lo = address.lo(), hi = address.hi(), keyNr = 0;
    P_auftdateizugriff(op, keyNr, key, length, lo, hi, posBlock, open, readStatus);
    if (readStatus != 0 && readStatus != kShortBuffer) break;  // 9: no more entries
    auftverwkopf head;
    std::memcpy(&head, image.data(), sizeof head);  // every entry starts with the common head
    numbers.push_back(head.belegnr.str().trim().utf8());
  }
  P_auftdateiclose(name, posBlock, open, status);
  if (readStatus != kEndOfFile)
    throw std::runtime_error("reading the orders failed: status " + std::to_string(readStatus));
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  const char* home = std::getenv("Q6AFT_HOME");
  std::filesystem::path dir = argc > 1 ? argv[1] : home ? home : ".";
  Q_Global context;
  try {
    q6host::activate(dir, context);  // host.json: area paths, settings, stores

    // The amount format of the general settings, and an amount in it.
    B_String unit, amount, unused1, unused2;
    short decimals = 0;
    double value = 1234.5, zero = 0;
    P_aufvwbtr_allgstat(unit, decimals);
    P_aufvwbtr_stringformat(value, amount, zero, unused1, zero, unused2, unit, decimals);
    std::cout << "amount format: " << decimals << " decimals, 1234.5 shows as '" << amount.trim().utf8() << "'\n";

    // How the booking run takes delivery dates over (KAPA.INI; 0 when not set).
    short unused = 0;
    std::cout << "booking mode: " << F_auftrlt_kapaini(unused) << "\n";

    std::vector<std::string> numbers = orders(context);
    std::cout << numbers.size() << " orders:";
    for (const auto& n : numbers) std::cout << " " << n;
    std::cout << "\n";
  } catch (const q6host::InstallationError& e) {
    std::cerr << "q6aft-example-host: " << e.what() << "\n";
    return 1;
  } catch (const B_RuntimeError& e) {  // a runtime error the operation did not handle
    std::cerr << "q6aft-example-host: runtime error " << e.number() << " in operation "
              << context.GetFehlerZeileL() << ", step line " << e.errorLine() << "\n";
    return 3;
  } catch (const std::exception& e) {
    std::cerr << "q6aft-example-host: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
