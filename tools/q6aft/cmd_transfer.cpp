// transfer: an order to the capacity planning, and the booking of the
// delivery dates the planning has left, with a summary of both.
#include "cli.h"
#include "delivery_file.h"
#include "documents.h"

#include <Q6Aft/exports/exports.h>
#include <Q6Host/capacity_planning.h>
#include <Q6Host/document_builder.h>
#include <Q6Host/installation.h>

#include <iostream>

namespace q6cli {
namespace {

using ordered = nlohmann::ordered_json;

// What the summary compares before and after the transfer.
struct Stand {
  // Empty strings stand for a record the order does not have.
  std::string status, kapanr, woche, datum;
  long waiting = 0;  // records in the delivery-date file
};

// Gives "" both for a missing record and for a blank field; a caller that must tell them apart
// cannot use this.
std::string field(const std::optional<q6host::DocumentRecord>& r, const char* name) {
  return r ? B_String(r->text(name)).trim().utf8() : "";
}

// Reads from disk each time, so one call before and one after the operation show what it changed.
Stand stand(const std::string& docnr) {
  Stand s;
  {
    // The block ends the document's use before the delivery-date file is read and before
    // runTransfer opens the same order.
    auto doc = q6host::DocumentFile::open(documentPath(docnr, "02"));
    auto clerk = doc.get("BEARBEITER"), dates = doc.get("TERMINE");
    // Left untrimmed, unlike the other fields: a blank status must stay different from "", which
    // runTransfer takes to mean that there is no clerk record.
    s.status = clerk ? B_String(clerk->text("kapastatus")).utf8() : "";
    s.kapanr = field(clerk, "kapaauftragsnr");
    s.woche = field(dates, "ltwoche1");
    s.datum = field(dates, "ltdatum1");
  }
  // A file held by another program does not fail the summary; the count then stays 0.
  if (auto d = readDeliveryFileIfFree()) s.waiting = static_cast<long>(d->records.size());
  return s;
}

// Words the outcome of a planning call for both the text and the JSON summary. For a shop the
// detail decides: "answered" and "rejected" have their own sentences, and another value is shown
// as the reason the request is still queued.
std::string programText(const q6host::PlanningCall& c) {
  using P = q6host::PlanningCall::Program;
  switch (c.program) {
    case P::None:
      return "no planning program in host.json: the request waits (answer it with 'q6aft kapa simulate'); "
             "the next booking run ('q6aft book') books the answer";
    case P::Finished: return "the planning program answered";
    case P::Failed: return "the planning program failed (status " + std::to_string(c.exitStatus) + "), see kapa/planning.log";
    case P::TimedOut: return "the planning program took too long and was stopped, see kapa/planning.log";
    case P::NotStarted: return "the planning program did not start: " + c.detail;
    case P::Shop:
      if (c.detail == "answered") return "the shop's planner answered";
      if (c.detail == "rejected") return "the shop's planner could not read the request";
      return "queued in the shop (" + c.detail +
             "): the shop's planner ('q6aft kapa serve') answers it, and the next booking run ('q6aft book') "
             "books the answer";
  }
  return {};
}

// Where the request is now: still queued, or answered by the planning.
std::string requestState(q6host::PlanningQueue& queue, const fs::path& request) {
  // The queue knows a request by its bare file name, so the folder part is dropped.
  const std::string name = request.filename().string();
  const auto& inst = *q6host::activeInstallation();
  // Asked when the summary is printed, after the operation has ended, so an answer that came
  // meanwhile is already seen.
  switch (queue.state(name)) {
    case q6host::PlanningQueue::State::Answered:
      return name + ", answered (" + (queue.shop() ? "the shop's answered requests" : q6host::planningAnswered(inst).string()) + ")";
    case q6host::PlanningQueue::State::Rejected:
      return name + ", rejected (" + (queue.shop() ? "the shop's rejected requests" : q6host::planningRejected(inst).string()) + ")";
    default: return name + ", waiting in " + queue.where();
  }
}

// "12" and "14" give "12 -> 14", "" and "14" give "(none) -> 14", and twice "14" gives "14
// (unchanged)".
std::string change(const std::string& before, const std::string& after) {
  auto shown = [](const std::string& v) { return v.empty() ? std::string("(none)") : v; };
  return before == after ? shown(after) + " (unchanged)" : shown(before) + " -> " + shown(after);
}

// Checks the input, notes the order's state, runs the transfer, notes the state again and reports
// the difference. The two readings must enclose the operation, and the document it opens must be
// closed before the second one.
void runTransfer(Session& s, const std::string& docnrIn, const std::string& kind, const std::string& call) {
  std::string docnr = checkDocNr(docnrIn);
  // Checked before the installation is opened. An empty kind passes and is shown as a blank;
  // size() counts bytes, so a single non-ASCII character is refused too.
  if (call.size() > 1) throw UserError("the call kind is one character: 1 (a changed order) or 2 (send anyway)", 2);
  s.open();
  if (!documentExists(docnr, "02")) throw UserError("no order " + docnr + " (" + q6host::shownFileName(documentPath(docnr, "02")) + ")");
  const Stand before = stand(docnr);
  {
    // Lives in its own block so that the document is closed again before stand() reads it for
    // `after`.
    OpenDocument doc(docnr, "02");
    B_String nr = B_String::fromUtf8(docnr), art = B_String::fromUtf8(kind), aufruf = B_String::fromUtf8(call);
    // A runtime error leaves here as a UserError with exit code 3, and no summary is printed.
    runOperation([&] { P_aufteabs_kapauebertragung(nr, art, aufruf); });
  }
  const Stand after = stand(docnr);
  const auto& sent = q6host::lastPlanningCall();
  // Three cases follow from this: no call at all (nothing was sent), a call with an empty request
  // (it could not be queued), and a call with a request path (queued).
  const bool queued = sent && !sent->request.empty();
  std::unique_ptr<q6host::PlanningQueue> queue;
  try {
    // The transfer has already run by now; an error from here concerns the report and undoes
    // nothing.
    queue = q6host::PlanningQueue::open(*q6host::activeInstallation());
  } catch (const std::runtime_error& e) {
    throw UserError(e.what());
  }

  if (s.opt.json) {
    ordered j{{"belegnr", docnr}, {"sent", queued}};
    // "request" appears just for a queued request, while "planning" appears whenever a call was
    // made, even a failed one.
    if (queued) j["request"] = sent->request.string();
    if (sent) j["planning"] = programText(*sent);
    j["kapastatus"] = {{"before", before.status}, {"after", after.status}};
    j["kapaauftragsnr"] = after.kapanr;
    j["woche"] = {{"before", before.woche}, {"after", after.woche}};
    j["datum"] = {{"before", before.datum}, {"after", after.datum}};
    j["waiting"] = after.waiting;
    printJson(j);
  } else {
    std::cout << "order " << docnr << ": ";
    if (queued) {
      std::cout << "sent to the capacity planning (call kind " << (call.empty() ? " " : call)
                << ", capacity order number " << after.kapanr << ")\n"
                << "  request   " << requestState(*queue, sent->request) << "\n"
                << "  planning  " << programText(*sent) << "\n";
    } else if (sent) {
      std::cout << "the request could not be queued in " << queue->where()
                << (sent->detail.empty() ? "" : ": " + sent->detail) << "\n";
    } else if (kind != "AUF") {
      // The reasons are tested in this order and the first that fits is shown: a kind other than
      // AUF, then a missing clerk record, then a status that did not call for sending.
      std::cout << "nothing sent: only orders (kind AUF) go to the capacity planning\n";
    } else if (before.status.empty()) {
      std::cout << "nothing sent: the order has no clerk record\n";
    } else {
      std::cout << "nothing sent: the capacity change status is \"" << before.status
                << "\", not \"1\" (use --call 2 to send it anyway)\n";
    }
    // The quotes make a blank status visible, as in "1" -> " ".
    std::cout << "  status    \"" << before.status << "\" -> \"" << after.status << "\"\n"
              << "  week      " << change(before.woche, after.woche) << "\n"
              << "  date      " << change(before.datum, after.datum) << "\n"
              << "  waiting   " << after.waiting << " delivery dates in the delivery-date file\n";
  }
  // Thrown last, so that the summary is out before the command fails. Having nothing to send is no
  // error and ends normally.
  if (sent && !queued) throw UserError("the request was not queued");
}

}  // namespace

void addTransferCommand(CLI::App& app, Session& s) {
  // Static because CLI11 keeps references to these variables and fills them during parsing, after
  // this function has returned. The initial values are the defaults when the options are not
  // given.
  static std::string docnr, kind = "AUF", call = "1";
  auto* c = app.add_subcommand("transfer", "Hand an order to the capacity planning and book its delivery dates");
  c->add_option("ORDER", docnr, "Order number")->required();
  c->add_option("--kind", kind, "Document kind as a three-letter code; only AUF is transferred")->type_name("K");
  c->add_option("--call", call, "Call kind: 1 sends a changed order (status \"1\"), 2 sends it anyway")
      ->type_name("C");
  c->add_flag("--json", s.opt.json, "Summary as JSON");
  c->footer(
      "The request goes into kapa/queue and to the planning program host.json names (in a shop: into the\n"
      "shop's queue, waiting for the answer while a planner serves it); the change status becomes blank,\n"
      "and the booking run books what the delivery-date file holds (twice: before and after the order is\n"
      "opened again). See docs/capacity.md.\n\n"
      "Example:\n  q6aft kapa status 24000311 --set 1 && q6aft transfer 24000311");
  // The lambda names the static strings without capturing them, so it sees their values as parsed.
  c->callback([&s] { runTransfer(s, docnr, kind, call); });
}

}  // namespace q6cli
