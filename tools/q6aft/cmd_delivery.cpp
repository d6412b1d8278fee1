// delivery-dates and book: the delivery-date file the capacity planning
// fills, and the booking run that books its dates into the orders.
#include "cli.h"
#include "delivery_file.h"
#include "omfile.h"

#include <Pevra/B_Array.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Host/document_builder.h>
#include <Q6Host/record_writes.h>

#include <cstring>
#include <iostream>

namespace q6cli {
namespace {

using ordered = nlohmann::ordered_json;

void closeBlock5() {
  B_String& block = Q_Global::GetActive()->GetPosBlockS().gA(1, 5);
  short status = 0, length = 0;
  B_String none;
  P_btrvfar(1, status, block, 0, 0, length, none, 0, true);
  block = B_String(u' ', 128);
}

// The record as the run sees it: NULs in the order number are blanks.
auftrlt asRun(auftrlt r) {
  for (int i = 0; i < r.auftragsnr.size(); ++i)
    if (r.auftragsnr.at(i) == u'\0') r.auftragsnr.set(i, u' ');
  return r;
}
B_String documentName(const auftrlt& r) { return r.auftragsnr.str().trim() + B_String(".AUF"); }

void printRecords(const std::vector<auftrlt>& records) {
  std::cout << "  #  Order     Week    Date      Flags\n";
  int i = 0;
  for (const auto& r : records) {
    std::string n = std::to_string(++i);
    std::cout << std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') << n << "  " << padRight(orderText(r), 8) << "  "
              << r.jahr.str().utf8() << r.woche.str().utf8() << "  " << r.jahr.str().utf8() << r.monattag.str().utf8()
              << "  " << r.ltkennung.get() << "\n";
  }
}

void runShow(Session& s) {
  s.open();
  DeliveryFile d = readDeliveryFile();
  if (s.opt.json) {
    ordered j;
    j["file"] = deliveryFilePath().string();
    j["exists"] = d.exists;
    j["version"] = d.version;
    j["records"] = ordered::array();
    for (const auto& r : d.records) j["records"].push_back(toJson(r));
    j["trailing_bytes"] = d.trailingBytes;
    std::cout << j.dump(2) << "\n";
    return;
  }
  if (!d.exists) {
    std::cout << "no delivery-date file (" << deliveryFilePath().string() << "): nothing waits to be booked\n";
    return;
  }
  std::cout << deliveryFilePath().string() << ": " << d.records.size() << " record"
            << (d.records.size() == 1 ? "" : "s") << " waiting, header " << d.version << "\n";
  if (!d.records.empty()) printRecords(d.records);
  if (d.trailingBytes)
    std::cout << d.trailingBytes << " byte" << (d.trailingBytes == 1 ? "" : "s")
              << " after the last whole record (ignored by the run)\n";
}

void runAdd(Session& s, const std::vector<std::string>& args, long flags) {
  auftrlt r = deliveryRecord(args[0], args[1], args[2], args[3], flags);
  s.open();
  runOperation([&] { appendDeliveryRecords({r}); });
  std::cout << "added " << orderText(r) << " week " << r.jahr.str().utf8() << r.woche.str().utf8() << " date "
            << r.jahr.str().utf8() << r.monattag.str().utf8() << " flags " << flags << " to "
            << deliveryFilePath().string() << "\n";
}

std::string takenByAnotherRun() {
  return "the delivery-date file " + deliveryFilePath().string() +
         " was taken by another booking run at the same moment: nothing booked here";
}

bool printedAsOriginal(const auftrlt& r) {
  fs::path file = B_HostPath(Q_Global::GetActive()->GetBereichS().gA(1, 1) + B_String("AUF\\") + documentName(r));
  auto clerk = q6host::DocumentFile::open(file).get("BEARBEITER");
  return clerk && B_GetChars(clerk->image().data(), 78, 10).trim().len() > 0;
}

// Why a kept record could not be booked, found by trying as the run did.
std::string whyKept(const auftrlt& r) {
  B_String name = documentName(r);
  short status = 0, mode = 0, result = 0;
  B_Array<B_String, B_ArrayChecked> messages;
  messages.redim(1, 0, 1);
  runOperation([&] { P_aufteoeffnenmitlock(name, status, mode, messages, result); });
  closeBlock5();
  if (status != 0) return messages.gA(1, 1).utf8();
  std::string nr = r.auftragsnr.str().trim().utf8();
  if (!omFileExists("02")) return "no order management for orders (kind 02) yet";
  if (!OmFile("02").contains(nr)) return "order " + nr + " has no entry in the order management (capture it first)";
  return "the order could not be written (its entry may be locked at another workstation)";
}

void runBook(Session& s) {
  s.open();
  short frei = 0, mode = 0;
  runOperation([&] { mode = F_auftrlt_kapaini(frei); });
  auto free = readDeliveryFileIfFree();
  if (!free && mode <= 0) {
    std::cout << "booking mode " << mode << " (KAPA.INI, section Norvik6Liefertermin, key UebergebeLT): no run\n";
    return;
  }
  if (!free) {
    // The run tries, as it would at any workstation, and gives up.
    runOperation([&] { P_auftrlt_lieferterminauskapabuchen(frei); });
    closeBlock5();
    throw UserError("the delivery-date file " + deliveryFilePath().string() +
                    " is held by another booking run: nothing booked; try again when it has finished");
  }
  DeliveryFile before = *free;
  if (!before.exists) {
    std::cout << "no delivery-date file (" << deliveryFilePath().string() << "): nothing to book\n";
    return;
  }
  if (mode <= 0) {
    std::cout << "booking mode " << mode << " (KAPA.INI, section Norvik6Liefertermin, key UebergebeLT): no run; "
              << before.records.size() << " record(s) keep waiting\n";
    return;
  }
  std::cerr << "booking " << before.records.size() << " record(s) in mode " << mode << " ..." << std::endl;
  const uint64_t updatesBefore = q6host::recordWrites().updates;
  runOperation([&] { P_auftrlt_lieferterminauskapabuchen(frei); });
  const uint64_t updates = q6host::recordWrites().updates - updatesBefore;
  closeBlock5();
  // Another run may have the file now: one that had it all along (this one
  // then wrote nothing), or took it the moment this one let go.
  auto afterFree = readDeliveryFileWaiting();
  if (!afterFree && updates == 0) throw UserError(takenByAnotherRun());
  if (!afterFree) readDeliveryFile();  // says that it is held
  const DeliveryFile& after = *afterFree;

  // What stayed is, in order, a part of what was there.
  ordered rows = ordered::array();
  size_t booked = 0, dropped = 0, kept = 0, k = 0;
  for (const auto& original : before.records) {
    auftrlt r = asRun(original);
    ordered row = toJson(r);
    if (k < after.records.size() && std::memcmp(&after.records[k], &r, sizeof r) == 0) {
      ++k, ++kept;
      row["outcome"] = "kept";
      row["reason"] = whyKept(r);
    } else if (mode >= 3) {
      ++dropped;
      row["outcome"] = "dropped";
      row["reason"] = "booking mode " + std::to_string(mode) + " books nothing";
    } else if (mode == 1 && printedAsOriginal(r)) {
      ++dropped;
      row["outcome"] = "dropped";
      row["reason"] = "printed as original (mode 1 books only orders not printed yet)";
    } else {
      ++booked;
      row["outcome"] = "booked";
    }
    rows.push_back(row);
  }
  // A record is booked by writing its order; none written here means that
  // another run, started at the same moment, had the file.
  if (booked > 0 && updates == 0) throw UserError(takenByAnotherRun());
  if (s.opt.json) {
    ordered j;
    j["mode"] = mode;
    j["booked"] = booked;
    j["dropped"] = dropped;
    j["kept"] = kept;
    j["records"] = rows;
    std::cout << j.dump(2) << "\n";
    return;
  }
  std::cout << "booking mode " << mode << ": " << before.records.size() << " record(s), " << booked << " booked, "
            << dropped << " dropped, " << kept << " kept\n";
  for (const auto& row : rows) {
    std::string outcome = row["outcome"];
    std::cout << "  " << padRight(outcome, 8) << " " << padRight(row["order"], 8) << "  week " << row["year"].get<std::string>()
              << row["week"].get<std::string>();
    if (row.contains("reason")) std::cout << "  " << row["reason"].get<std::string>();
    std::cout << "\n";
  }
  if (kept) std::cout << "kept records wait in " << deliveryFilePath().string() << " for the next run\n";
}

}  // namespace

void addDeliveryCommands(CLI::App& app, Session& s) {
  static std::vector<std::string> addArgs(4);
  static long flags = 5;
  auto* dd = app.add_subcommand("delivery-dates", "The delivery-date file the capacity planning fills");
  dd->require_subcommand(1);
  dd->footer("Example:\n  q6aft delivery-dates add 24000311 2024 0412 15 && q6aft delivery-dates show");

  auto* show = dd->add_subcommand("show", "Print the records waiting to be booked");
  show->add_flag("--json", s.opt.json, "Output as JSON");
  show->footer("Example:\n  q6aft delivery-dates show --json");
  show->callback([&s] { runShow(s); });

  auto* add = dd->add_subcommand("add", "Append a delivery date for an order (creating the file)");
  add->add_option("ORDER", addArgs[0], "Order number (its document is ORDER.AUF)")->required();
  add->add_option("YEAR", addArgs[1], "Year, four digits (2024)")->required();
  add->add_option("MONTHDAY", addArgs[2], "Month and day, MMDD (0412 for 12 April)")->required();
  add->add_option("WEEK", addArgs[3], "Calendar week, 1 to 53")->required();
  add->add_option("--flags", flags,
                  "What may fill an order without a delivery date: 1 the week, 5 or 6 week and date, 0 nothing")
      ->type_name("N");
  add->footer(
      "An order that already has a week gets the new week, one with week and date gets both,\n"
      "whatever the flags say; the flags decide only for an order without either.\n"
      "While a booking run or another add holds the file, add waits for it up to " +
      std::to_string(kAddWait.count()) + " seconds.\n\n"
      "Example:\n  q6aft delivery-dates add 24000311 2024 0412 15 --flags 5");
  add->callback([&s] { runAdd(s, addArgs, flags); });

  auto* book = app.add_subcommand("book", "Book the waiting delivery dates into the orders (the booking run)");
  book->add_flag("--json", s.opt.json, "Output as JSON");
  book->footer(
      "KAPA.INI decides: UebergebeLT 1 books orders not yet printed as original, 2 every order,\n"
      "3 or more books nothing and drops the records; 0 or no setting: no run. In every mode a\n"
      "record whose order cannot be opened or written stays in the file for the next run.\n\n"
      "Example:\n  q6aft book && q6aft list 02 --by week");
  book->callback([&s] { runBook(s); });
}

}  // namespace q6cli
