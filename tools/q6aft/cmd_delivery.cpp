// delivery-dates and book: the delivery-date file the capacity planning
// fills, and the booking run that books its dates into the orders.
#include "cli.h"
#include "delivery_checks.h"
#include "delivery_file.h"
#include "omfile.h"

#include <Pevra/B_Array.h>
#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Host/document_builder.h>
#include <Q6Host/record_writes.h>
#include <Q6Host/record_run.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace q6cli {
namespace {

using ordered = nlohmann::ordered_json;

// Called after each operation that may leave position block 5 in use: the booking run and the
// trial opening in whyKept. The reference makes the last assignment reset the global block itself
// to 128 blanks, so the next opening does not meet old contents. The status of the call is not
// looked at.
void closeBlock5() {
  B_String& block = Q_Global::GetActive()->GetPosBlockS().gA(1, 5);
  short status = 0, length = 0;
  B_String none;
  P_btrvfar(1, status, block, 0, 0, length, none, 0, true);
  block = B_String(u' ', 128);
}

// The record as the run sees it: NULs in the order number are blanks.
auftrlt asRun(auftrlt r) {
  // Works on the caller's copy. runBook compares records byte by byte with what the run left in
  // the file, so a number padded with NULs must first get the blanks the run gives it, or a kept
  // record would look as if it had gone.
  for (int i = 0; i < r.auftragsnr.size(); ++i)
    if (r.auftragsnr.at(i) == u'\0') r.auftragsnr.set(i, u' ');
  return r;
}
// The padding is trimmed before the extension is added: "24000311" followed by blanks gives
// "24000311.AUF".
B_String documentName(const auftrlt& r) { return r.auftragsnr.str().trim() + B_String(".AUF"); }

void printRecords(const std::vector<auftrlt>& records) {
  std::cout << "  #  Order     Week    Date      Flags\n";
  int i = 0;
  for (const auto& r : records) {
    std::string n = std::to_string(++i);
    // The number is right-aligned in three places. The size test is needed because the subtraction
    // is unsigned: for record 1000, 3 - 4 would wrap round to a huge count of blanks.
    std::cout << std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') << n << "  " << padRight(orderText(r), 8) << "  "
              << shownText(r.jahr.str().utf8() + r.woche.str().utf8()) << "  "
              << shownText(r.jahr.str().utf8() + r.monattag.str().utf8())
              << "  " << r.ltkennung.get() << "\n";
  }
}

void runShow(Session& s) {
  s.open();
  DeliveryFile d = readDeliveryFile();
  // A missing file is an answer and not an error: the JSON then has "exists" false, and the text
  // form says that nothing waits.
  if (s.opt.json) {
    ordered j;
    j["file"] = deliveryFilePath().string();
    j["exists"] = d.exists;
    j["version"] = d.version;
    j["records"] = ordered::array();
    for (const auto& r : d.records) j["records"].push_back(toJson(r));
    j["trailing_bytes"] = d.trailingBytes;
    // Exactly the limit is still fine; the note appears from one record more.
    if (d.records.size() > kMaxWaitingDeliveryDates) j["note"] = overLimitText(d.records.size());
    printOrderedJson(j);
    return;
  }
  if (!d.exists) {
    std::cout << "no delivery-date file (" << deliveryFilePath().string() << "): nothing waits to be booked\n";
    return;
  }
  std::cout << deliveryFilePath().string() << ": " << counted(d.records.size(), "record") << " waiting, header "
            << d.version << "\n";
  if (d.records.size() > kMaxWaitingDeliveryDates) std::cout << "note: " << overLimitText(d.records.size()) << "\n";
  if (!d.records.empty()) printRecords(d.records);
  if (d.trailingBytes)
    std::cout << d.trailingBytes << " byte" << (d.trailingBytes == 1 ? "" : "s")
              << " after the last whole record (ignored by the run)\n";
}

void runAdd(Session& s, const std::vector<std::string>& args, long flags) {
  // Built before the session is opened, so arguments it refuses fail without touching the
  // installation. The number conversions for the week warning below rely on it having accepted the
  // arguments.
  auftrlt r = deliveryRecord(args[0], args[1], args[2], args[3], flags);
  s.open();
  // A file the run could no longer count is not made so by adding.
  // Read as add waits for the file; a file still held is the append's to report.
  if (auto d = readDeliveryFileWaiting()) checkRoomFor(d->records.size(), 1);
  // MMDD is cut into month and day: "0412" gives 4 and 12. The week is passed twice, as typed in
  // the year's place is only args[1]; the last value is the week as the record holds it.
  std::string warning = weekWarning(std::stoi(args[1]), std::stoi(args[2].substr(0, 2)), std::stoi(args[2].substr(2)),
                                    std::stoi(r.woche.str().utf8()));
  // Goes to standard error, so that --json output stays parseable. The record is added all the
  // same.
  if (!warning.empty()) std::cerr << "q6aft: warning: " << warning << "\n";
  runOperation([&] { appendDeliveryRecords({r}); });
  if (s.opt.json) {
    ordered j = toJson(r);
    j["file"] = deliveryFilePath().string();
    if (!warning.empty()) j["warning"] = warning;
    printOrderedJson(j);
    return;
  }
  std::cout << "added " << orderText(r) << " week " << r.jahr.str().utf8() << r.woche.str().utf8() << " date "
            << r.jahr.str().utf8() << r.monattag.str().utf8() << " flags " << flags << " to "
            << deliveryFilePath().string() << "\n";
}

// An administrator's tool: asked first unless --yes.
void runDrop(Session& s, const std::string& orderIn) {
  std::string order = checkDocNr(orderIn);
  s.open();
  DeliveryFile d = readDeliveryFile();
  // Numbers in the file are padded, so they are trimmed before the comparison. The count serves
  // the early refusal and the question; the removal itself looks for the order again.
  auto waiting = std::count_if(d.records.begin(), d.records.end(),
                               [&](const auftrlt& r) { return B_String(r.auftragsnr.str().trim()).utf8() == order; });
  if (waiting == 0) throw UserError("no delivery date waits for order " + order + " in " + deliveryFilePath().string());
  if (!s.opt.yes) {
    // Without --yes the question is put only at a terminal. With --no, or with input from a pipe
    // or script, the command refuses rather than wait for an answer or take one from unrelated
    // input.
    if (s.opt.no || !isatty(STDIN_FILENO))
      throw UserError("dropping a waiting delivery date of order " + order +
                      " loses it for the booking run: add --yes to drop it");
    std::cerr << "drop the first of " << counted(static_cast<size_t>(waiting), "delivery date") << " waiting for order "
              << order << "? [y/N] " << std::flush;
    std::string answer;
    // At the end of input the answer stays empty and counts as no. Only the four lower-case words
    // below agree; "Y" does not.
    std::getline(std::cin, answer);
    if (answer != "y" && answer != "yes" && answer != "j" && answer != "ja") throw UserError("nothing dropped");
  }
  // Filled by the removal with the record it took out, which may differ from the one seen before
  // the question if the file changed meanwhile.
  auftrlt dropped;
  if (!dropDeliveryRecord(order, &dropped))
    throw UserError("no delivery date waits for order " + order + " (another program took it meanwhile)");
  if (s.opt.json) {
    printOrderedJson(ordered{{"dropped", toJson(dropped)}, {"left", d.records.size() - 1}});
    return;
  }
  std::cout << "dropped " << order << " week " << shownText(dropped.jahr.str().utf8() + dropped.woche.str().utf8())
            << " from " << deliveryFilePath().string() << "; " << counted(d.records.size() - 1, "record")
            << (d.records.size() - 1 == 1 ? " waits" : " wait") << "\n";
}

// Used at two points of runBook, both times when the run has written no record: once when the file
// is still held afterwards, once when records have gone although nothing was written here.
std::string takenByAnotherRun() {
  return "the delivery-date file " + deliveryFilePath().string() +
         " was taken by another booking run at the same moment: nothing booked here";
}

// Looks for a non-blank text in the ten characters at position 78 of the document's BEARBEITER
// record. A document without that record counts as not printed. runBook asks this only in mode 1,
// for records that have left the file.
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
  // This really opens the order again, so closeBlock5 must follow before any return; otherwise the
  // next kept record would be tried with the block still in use.
  runOperation([&] { P_aufteoeffnenmitlock(name, status, mode, messages, result); });
  closeBlock5();
  // The reasons are tested from the outside in: the opening itself, then the order management
  // file, then the order's entry in it. The last text is what remains when all of these are in
  // order. The file's existence is tested before OmFile is used on it.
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
  // An empty result means that another program holds the file; a file that does not exist is a
  // result with exists false. The two are handled separately below.
  auto free = readDeliveryFileIfFree();
  // Every outcome as data with --json, as a line of text without it.
  auto nothing = [&](const std::string& why, size_t waiting) {
    // Reports an outcome without a run in the same JSON shape as a real one, with "ran" and
    // "reason" added. It only prints; the caller decides whether the command then succeeds or
    // throws.
    if (s.opt.json)
      printOrderedJson(ordered{{"mode", mode}, {"ran", false}, {"reason", why}, {"booked", 0}, {"dropped", 0},
                        {"kept", waiting}, {"records", ordered::array()}});
    else
      std::cout << why << "\n";
  };
  const std::string noRun = "booking mode " + std::to_string(mode) +
                            " (KAPA.INI, section Norvik6Liefertermin, key UebergebeLT): no run";
  // With no run due, a held file is no error. The records cannot be counted then, so 0 is reported
  // as waiting.
  if (!free && mode <= 0) return nothing(noRun, 0);
  if (!free) {
    // The run tries, as it would at any workstation, and gives up.
    runOperation([&] { P_auftrlt_lieferterminauskapabuchen(frei); });
    closeBlock5();
    throw UserError("the delivery-date file " + deliveryFilePath().string() +
                    " is held by another booking run: nothing booked; try again when it has finished");
  }
  // The state before the run. The run does not report what it did with each record, so the
  // outcomes are worked out later by comparing this copy with the file it leaves.
  DeliveryFile before = *free;
  if (!before.exists) return nothing("no delivery-date file (" + deliveryFilePath().string() + "): nothing to book", 0);
  if (mode <= 0)
    return nothing(noRun + "; " + counted(before.records.size(), "record") +
                       (before.records.size() == 1 ? " keeps" : " keep") + " waiting",
                   before.records.size());
  // Refused before the run starts, since its 16-bit count ends at 32767. The outcome is printed
  // first and the throw then makes the command fail.
  if (before.records.size() > kMaxWaitingDeliveryDates) {
    nothing(overLimitText(before.records.size()), before.records.size());
    throw UserError("nothing booked: " + counted(before.records.size(), "record") + " wait, the run counts at most " +
                    std::to_string(kMaxWaitingDeliveryDates));
  }
  std::cerr << "booking " << counted(before.records.size(), "record") << " in mode " << mode << " ..." << std::endl;
  // The counter covers the whole process, so only the difference across the run shows what the run
  // wrote.
  const uint64_t updatesBefore = q6host::recordWrites().updates;
  {
    // Durable once: before the delivery-date file is replaced and at the end.
    q6host::RecordRun run;
    runOperation([&] { P_auftrlt_lieferterminauskapabuchen(frei); });
    closeBlock5();
    // Finished inside the scope, before the counter and the file are read again.
    run.finish();
  }
  const uint64_t updates = q6host::recordWrites().updates - updatesBefore;
  // Another run may have the file now: one that had it all along (this one
  // then wrote nothing), or took it the moment this one let go.
  auto afterFree = readDeliveryFileWaiting();
  if (!afterFree && updates == 0) throw UserError(takenByAnotherRun());
  if (!afterFree) readDeliveryFile();  // says that it is held
  const DeliveryFile& after = *afterFree;

  // What stayed is, in order, a part of what was there.
  ordered rows = ordered::array();
  // k points to the next record of the new file not yet matched. With A, B, C before and only B
  // after, A differs from B and has gone, B matches and moves k to 1, and C finds no record left
  // and has gone too. One pass is enough because the run keeps the order.
  size_t booked = 0, dropped = 0, kept = 0, k = 0;
  for (const auto& original : before.records) {
    auftrlt r = asRun(original);
    ordered row = toJson(r);
    // Every byte of the record counts here, so this holds only as long as the run writes kept
    // records back unchanged apart from the blanks asRun puts in. It is tested before the mode,
    // because a record can stay in the file in every mode.
    if (k < after.records.size() && std::memcmp(&after.records[k], &r, sizeof r) == 0) {
      ++k, ++kept;
      row["outcome"] = "kept";
      // Tries the order now, after the run, so the reason describes its present state; a lock
      // released meanwhile no longer shows as such.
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
      // Found by elimination: the record has left the file and neither rule for dropping applies.
      // The check after the loop still demands that the run wrote something.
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
    printOrderedJson(j);
    return;
  }
  std::cout << "booking mode " << mode << ": " << counted(before.records.size(), "record") << ", " << booked << " booked, "
            << dropped << " dropped, " << kept << " kept\n";
  // The text is made from the same rows as the JSON, so both forms agree. Booked records carry no
  // reason.
  for (const auto& row : rows) {
    std::string outcome = row["outcome"];
    std::cout << "  " << padRight(outcome, 8) << " " << padRight(shownText(row["order"]), 8) << "  week "
              << shownText(row["year"].get<std::string>() + row["week"].get<std::string>());
    if (row.contains("reason")) std::cout << "  " << shownText(row["reason"].get<std::string>());
    std::cout << "\n";
  }
  if (kept) std::cout << "kept records wait in " << deliveryFilePath().string() << " for the next run\n";
}

}  // namespace

void addDeliveryCommands(CLI::App& app, Session& s) {
  // The options below are bound to the four elements, and parsing happens after this function has
  // returned. The vector must therefore be static and must not change its size.
  static std::vector<std::string> addArgs(4);
  // The value used when --flags is not given.
  static long flags = 5;
  auto* dd = app.add_subcommand("delivery-dates", "The delivery-date file the capacity planning fills");
  dd->require_subcommand(1);
  dd->footer("Example:\n  q6aft delivery-dates add 24000312 2024 0412 15 && q6aft delivery-dates show");

  auto* show = dd->add_subcommand("show", "Print the records waiting to be booked");
  // show, add, drop and book all bind --json to the same session option, which their run functions
  // read.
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
      "The date must exist (no 31 February); a week that does not hold the date is added with a warning.\n"
      "At most 32767 records can wait: the booking run counts them in 16 bits.\n\n"
      "Example:\n  q6aft delivery-dates add 24000311 2024 0412 15 --flags 5");
  add->add_flag("--json", s.opt.json, "The record added, as JSON");
  add->callback([&s] { runAdd(s, addArgs, flags); });

  // Static for the same reason as the arguments of add.
  static std::string dropOrder;
  auto* drop = dd->add_subcommand("drop", "Remove the first waiting delivery date of an order (asks unless --yes)");
  drop->add_option("ORDER", dropOrder, "Order number")->required();
  drop->add_flag("--json", s.opt.json, "The record dropped, as JSON");
  drop->footer("The record is lost for the booking run; the others keep their order.\n\n"
               "Example:\n  q6aft delivery-dates add 24000314 2024 0506 19 && q6aft delivery-dates drop 24000314 --yes");
  drop->callback([&s] { runDrop(s, dropOrder); });

  // Registered on the program itself and not under delivery-dates, so it is called as "q6aft
  // book".
  auto* book = app.add_subcommand("book", "Book the waiting delivery dates into the orders (the booking run)");
  book->add_flag("--json", s.opt.json, "Output as JSON");
  book->footer(
      "KAPA.INI decides: UebergebeLT 1 books orders not yet printed as original, 2 every order,\n"
      "3 or more books nothing and drops the records; 0 or no setting: no run. In every mode a\n"
      "record whose order cannot be opened or written stays in the file for the next run.\n\n"
      "Example:\n  q6aft capture 24000311 02 && q6aft delivery-dates add 24000311 2024 0612 24 && q6aft book --json");
  book->callback([&s] { runBook(s); });
}

}  // namespace q6cli
