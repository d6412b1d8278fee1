// capture and delete: a document into (or out of) the order management.
#include "capture.h"
#include "cli.h"
#include "documents.h"
#include "omfile.h"
#include "progress.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>
#include <Q6Host/record_run.h>
#include <Q6Host/record_writes.h>

#include <iostream>

namespace q6cli {

// Puts documents into the order management and takes their entries out again. runCapture sends one
// document, or each document of a kind, through captureOne, which judges the outcome by comparing
// counters from before and after the operation. runDelete uses hasEntry before and after its
// operation, since an entry that is gone is the proof of success. Both tell a lock conflict from
// other failures by a change in the conflict count, so that count has to be read before the
// operation starts. A kind whose file does not exist simply has no entries.
bool hasEntry(const std::string& docnr, const std::string& kind) {
  if (!omFileExists(kind)) return false;
  OmFile file(kind);
  return file.contains(docnr);
}

// New or updated as the capture itself wrote the entry: a look beforehand
// can be out of date by the time the capture has its lock.
Outcome captureOne(Session& s, const std::string& docnr, const std::string& kind) {
  size_t notices = s.notices(), declines = s.declines();
  // These are running totals, so only their difference across this one capture says anything;
  // other record writes must not come between the two readings.
  q6host::RecordWrites before = q6host::recordWrites();
  {
    // The document is closed at the end of this block, before the totals are read again.
    OpenDocument doc(docnr, kind);
    B_String nr = B_String::fromUtf8(docnr), art(kind.c_str());
    runOperation([&] { P_auftdateierfassen(nr, art); });
  }
  q6host::RecordWrites after = q6host::recordWrites();
  // The capture reports its failures only as messages; a refused lock
  // question or a notice means the entry was not written.
  if (s.notices() != notices || s.declines() != declines) return Outcome::Failed;
  // Inserts are looked at first, so a capture that both inserted and updated counts as new.
  if (after.inserts != before.inserts) return Outcome::New;
  if (after.updates != before.updates) return Outcome::Updated;
  // No message but no write either: the entry cannot be called captured.
  return Outcome::Failed;
}

namespace {

// "order 24000311 is locked by workstation ws2 (user MEIER) since 10:42:07"
std::string lockedText(const std::string& kind, const std::string& docnr) {
  // The holder can be empty when it is not known; the text then names just another workstation.
  // Call this only after the conflict count has changed, or it would name the holder of an earlier
  // conflict.
  std::string who = q6host::lastLockConflict().holder;
  return kindTitle(kind) + " " + docnr + " is locked" + (who.empty() ? " at another workstation" : " by " + who);
}

// The single path throws at the first failure. The --all path collects failures, finishes the run
// and throws once after the summary.
void runCapture(Session& s, const std::string& docnrIn, const std::string& kindIn, bool all) {
  std::string kind = checkKind(kindIn);
  if (!all && docnrIn.empty()) throw UserError("name a document number, or use --all", 2);
  if (all && !docnrIn.empty()) throw UserError("give either a document number or --all, not both", 2);
  if (!all) {
    std::string docnr = checkDocNr(docnrIn);
    s.open();
    if (!documentExists(docnr, kind))
      throw UserError("no " + kindTitle(kind) + " " + docnr + " (" + q6host::shownFileName(documentPath(docnr, kind)) + ")");
    requireWritable(omFolder(), "capturing");
    // The last conflict stays recorded after it is over, so its presence proves nothing about this
    // capture. A count that goes from 3 to 4 does.
    unsigned long conflicts = q6host::lastLockConflict().count;
    Outcome o = captureOne(s, docnr, kind);
    // Both conditions are needed: a capture may meet a lock and still succeed, and it may fail
    // without meeting one.
    if (o == Outcome::Failed && q6host::lastLockConflict().count != conflicts)
      throw UserError(lockedText(kind, docnr) + ": not captured");
    if (o == Outcome::Failed)
      throw UserError("document " + docnr + " was not captured into " + kind + storageNote(omFolder()));
    if (s.opt.json)
      printJson({{"belegnr", docnr}, {"kind", kind}, {"entry", o == Outcome::New ? "new" : "updated"}});
    else
      std::cout << "captured " << docnr << " into " << kind << (o == Outcome::New ? " (new entry)" : " (entry updated)")
                << "\n";
    return;
  }
  s.open();
  requireWritable(omFolder(), "capturing");
  std::vector<std::string> docs = documentsOfKind(kind);
  q6host::RecordRun run;  // durable together, every 50 ms and at the end
  Progress bar(docs.size());
  size_t created = 0, updated = 0, failed = 0, done = 0;
  std::vector<std::string> failures;
  for (const auto& d : docs) {
    bar.show(done, d);
    // Starts as failed, so a document whose capture throws is counted and listed as failed without
    // further code in the handler.
    Outcome o = Outcome::Failed;
    unsigned long conflicts = q6host::lastLockConflict().count;
    try {
      o = captureOne(s, d, kind);
      if (o == Outcome::Failed && q6host::lastLockConflict().count != conflicts) {
        // The progress line is cleared first, so the message does not run into it.
        bar.clear();
        std::cerr << "q6aft: " << lockedText(kind, d) << "\n";
      }
    } catch (const UserError& e) {
      // One document's error is reported and the loop goes on, so a single bad document does not
      // keep the others from being captured.
      bar.clear();
      std::cerr << "q6aft: " << d << ": " << e.what() << "\n";
    }
    (o == Outcome::New ? created : o == Outcome::Updated ? updated : failed)++;
    if (o == Outcome::Failed) failures.push_back(d);
    ++done;
  }
  // The run is finished before the summary is printed, so captures are not reported as done while
  // their writes are still pending.
  run.finish();
  bar.finish();
  if (s.opt.json) {
    // Here "failed" is the list of document numbers, whereas the text summary gives their count.
    printJson({{"kind", kind}, {"documents", docs.size()}, {"new", created}, {"updated", updated},
               {"failed", failures}});
  } else {
    std::cout << "captured " << (created + updated) << " of " << counted(docs.size(), "document") << " into " << kind << ": "
              << created << " new, " << updated << " updated, " << failed << " failed\n";
  }
  // Thrown after the summary, so the caller gets the full result as well as the error when some
  // documents failed.
  if (failed)
    throw UserError(counted(failed, "document") + (failed == 1 ? " was" : " were") + " not captured" +
                    storageNote(omFolder()));
}

void runDelete(Session& s, const std::string& docnrIn, const std::string& kindIn) {
  std::string docnr = checkDocNr(docnrIn), kind = checkKind(kindIn);
  s.open();
  // Deleting an entry that does not exist is an error, not a silent success, and is found before
  // the operation runs.
  if (!hasEntry(docnr, kind)) throw UserError("no entry " + docnr + " in the order management of kind " + kind);
  requireWritable(omFolder(), "deleting");
  B_String nr = B_String::fromUtf8(docnr), art(kind.c_str());
  short status = 0;
  // Read just before the operation, for the same comparison as in runCapture.
  unsigned long conflicts = q6host::lastLockConflict().count;
  runOperation([&] { P_auftloeschen(nr, art, status); });
  // The operation reports its close, not its delete: a lock it met and was
  // not let past is the reason the entry stays.
  if (q6host::lastLockConflict().count != conflicts && hasEntry(docnr, kind))
    throw UserError(lockedText(kind, docnr) + ": entry not deleted");
  // The message can show status 0: the entry being still there is enough to make it a failure.
  if (status != 0 || hasEntry(docnr, kind))
    throw UserError("entry " + docnr + " was not deleted (record-manager status " + std::to_string(status) + ")");
  if (s.opt.json) printJson({{"belegnr", docnr}, {"kind", kind}, {"deleted", true}});
  else std::cout << "deleted " << docnr << " from " << kind << "\n";
}

}  // namespace

void addCaptureCommands(CLI::App& app, Session& s) {
  // delete has its own pair of variables, because capture may swap its two and has both as
  // optional arguments.
  static std::string docnr, kind, ddocnr, dkind;
  static bool all = false;
  auto* c = app.add_subcommand("capture", "Capture a document into the order management");
  c->add_option("DOCNR", docnr, "Document number (at most 8 characters)");
  c->add_option("KIND", kind, "Document kind 01 to 06 (02 orders, 05 invoices)");
  c->add_flag("--all", all, "Capture every document of the installation that belongs to KIND");
  c->add_flag("--json", s.opt.json, "The outcome (with --all the summary) as JSON");
  c->footer(
      "Capturing again refreshes the entry; it never adds a second one.\n\n"
      "Example:\n  q6aft capture 24000311 02\n  q6aft capture --all 02");
  c->callback([&s] {
    // "capture --all 02": the one positional is the kind.
    if (kind.empty()) std::swap(docnr, kind);
    // For "capture --all 02" the swap has moved "02" from docnr to kind and left docnr empty, as
    // runCapture requires with --all. The kind is still empty here only when neither argument was
    // given.
    if (kind.empty()) throw UserError("name the document kind (01 to 06)", 2);
    runCapture(s, docnr, kind, all);
  });

  auto* d = app.add_subcommand("delete", "Remove a document's entry from the order management");
  d->add_option("DOCNR", ddocnr, "Document number")->required();
  d->add_option("KIND", dkind, "Document kind 01 to 06")->required();
  d->add_flag("--json", s.opt.json, "The outcome as JSON");
  d->footer(
      "The document file itself stays. Capturing it again makes a new entry from the document: what\n"
      "adoption, partial invoices or dunning wrote into the entry alone (status 61, counters, marks)\n"
      "is not in the document and starts again (status 1).\n\n"
      "Example:\n  q6aft capture 24000311 02 && q6aft delete 24000311 02");
  d->callback([&s] { runDelete(s, ddocnr, dkind); });
}

}  // namespace q6cli
