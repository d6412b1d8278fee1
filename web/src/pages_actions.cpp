// Actions that write, each the command line's own command in a job (see
// jobs.h), and the job page that follows it: running, its messages, its
// result, and "Try again" when the module's question was answered no.
#include "app.h"
#include "jobs.h"

#include <cli.h>
#include <delivery_file.h>

namespace q6web {
namespace {

// A value that reaches the command as a positional: never taken for an option.
std::string positional(const std::string& v) {
  // Refuses an empty value and one with a leading dash, so "-x" ends in a 400 before a job starts.
  // The callers also put "--" before such values, so the two guards back each other up.
  if (v.empty() || v[0] == '-') throw HttpError(400, "'" + v + "' is not a document number");
  return v;
}

std::string field(const Context& c, const char* name) { return c.req.get_param_value(name); }

// A form post is answered with 303, so the browser fetches the job page with GET and a reload does
// not post the action again. An API call gets 202 with the job's id and link even if the job is
// already done; "wait", with any value, allows up to 60 seconds for that, and without it the limit
// is 0.
void started(Context& c, Jobs& jobs, const std::string& id) {
  if (c.api) {
    // The API answers with the result when the action is quick.
    jobs.wait(id, std::chrono::seconds(c.req.has_param("wait") ? 60 : 0));
    Job j;
    jobs.find(id, j);
    return c.json({{"job", id}, {"done", j.done}, {"link", "/api/jobs/" + id}}, 202);
  }
  c.res.set_redirect("/jobs/" + id, 303);
}

void run(Context& c, Jobs& jobs, const std::string& title, std::vector<std::string> args) {
  try {
    started(c, jobs, jobs.start(title, c.session.user, std::move(args)));
  } catch (const std::runtime_error& e) {
    // A runtime_error raised while the job is being started answers as 503 instead of the general
    // 500 of App::run.
    throw HttpError(503, e.what());
  }
}

// Once a job is done, exactly one of "ok" and "failed" is true, by its exit code; before that both
// are false and "running" is true.
nlohmann::json jobData(const Job& j) {
  nlohmann::json d{{"id", j.id},         {"title", j.title},       {"done", j.done},   {"running", !j.done},
                   {"exitCode", j.exitCode}, {"ok", j.done && j.exitCode == 0}, {"lines", j.lines}};
  bool declined = false;
  for (const auto& l : j.lines)
    if (l == "answered no") declined = true;
  // The line "answered no" must match exactly, and it counts only once the job is done, so a
  // running job is not yet shown as declined.
  d["declined"] = declined && j.done;
  d["failed"] = j.done && j.exitCode != 0;
  // Parsing without exceptions: output that is empty or not JSON comes back as discarded. Then the
  // raw text goes out as "output", and empty output sets neither key.
  nlohmann::json result = nlohmann::json::parse(j.out, nullptr, false);
  if (!result.is_discarded()) d["result"] = result;
  else if (!j.out.empty()) d["output"] = j.out;
  if (!result.is_discarded()) d["resultText"] = result.dump(2);
  return d;
}

}  // namespace

void addActionPages(App& app, Jobs& jobs) {
  app.action("/action/adopt", [&jobs](Context& c) {
    std::string target = positional(q6cli::checkDocNr(field(c, "target")));
    std::string source = positional(q6cli::checkDocNr(field(c, "source")));
    std::string tk = q6cli::checkKind(field(c, "targetKind")), sk = q6cli::checkKind(field(c, "sourceKind"));
    std::vector<std::string> args{"adopt", "--json"};
    if (field(c, "mark") == "1") args.push_back("--mark");
    // The order matters, as these are positionals: target before source, then their kinds in the
    // same order. With the mark this gives adopt --json --mark -- target source tk sk.
    args.insert(args.end(), {"--", target, source, tk, sk});
    run(c, jobs, "adopt " + source + " (" + sk + ") into " + target + " (" + tk + ")", args);
  });
  app.action("/action/partial-invoice", [&jobs](Context& c) {
    std::string what = field(c, "what");
    // The word itself becomes a positional of the command, so only these two get through.
    if (what != "add" && what != "remove") throw HttpError(400, "a partial invoice is added or removed");
    std::string order = positional(q6cli::checkDocNr(field(c, "order")));
    std::string invoice = positional(q6cli::checkDocNr(field(c, "invoice")));
    run(c, jobs, "partial invoice " + what + " " + invoice + " for order " + order,
        {"partial-invoice", "--json", "--", what, order, invoice});
  });
  app.action("/action/capture", [&jobs](Context& c) {
    std::string docnr = positional(q6cli::checkDocNr(field(c, "docnr")));
    std::string kind = q6cli::checkKind(field(c, "kind"));
    run(c, jobs, "capture " + docnr + " into " + kind, {"capture", "--json", "--", docnr, kind});
  });
  app.action("/action/book", [&jobs](Context& c) { run(c, jobs, "booking run", {"book", "--json"}); });
  app.action("/action/transfer", [&jobs](Context& c) {
    std::string order = positional(q6cli::checkDocNr(field(c, "order")));
    run(c, jobs, "capacity transfer of order " + order, {"transfer", "--json", "--", order});
  });
  // Starts a new job from the stored title and arguments and answers with the new job's id. It
  // runs under the user of this session, who need not be the one who started the first.
  app.action(R"(/jobs/([0-9a-f]+)/again)", [&jobs](Context& c) {
    Job j;
    if (!jobs.find(c.req.matches[1], j)) throw HttpError(404, "no such action (it finished long ago)");
    run(c, jobs, j.title, j.args);
  });
  app.page(R"(/jobs/([0-9a-f]+))", [&jobs](Context& c) {
    Job j;
    if (!jobs.find(c.req.matches[1], j)) throw HttpError(404, "no such action (it finished long ago)");
    c.reply("job", j.title, jobData(j));
  });
}

void addDeliveryPages(App& app) {
  app.page("/delivery", [](Context& c) {
    auto file = q6cli::readDeliveryFileIfFree();
    nlohmann::json d{{"held", !file.has_value()}, {"records", nlohmann::json::array()}};
    // Without a value the file is held: the page then gets no records and neither "exists" nor
    // "version".
    if (file) {
      d["exists"] = file->exists;
      d["version"] = file->version;
      for (const auto& r : file->records) d["records"].push_back(nlohmann::json::parse(q6cli::toJson(r).dump()));
    }
    d["hasRecords"] = !d["records"].empty();
    c.reply("delivery", "Delivery dates waiting", d);
  });
}

}  // namespace q6web
