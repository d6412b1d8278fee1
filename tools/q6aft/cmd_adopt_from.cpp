// adopt --from: many adoptions in one run over the order management.
#include "adoption.h"
#include "csv.h"
#include "progress.h"

#include "omfile.h"

#include <Q6Host/record_run.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace q6cli {
namespace {

// Fields separated by blanks, or by "," or ";" as a spreadsheet writes them.
std::vector<std::string> fieldsOf(const CsvRow& row) {
  if (row.fields.size() != 1) return row.fields;
  std::vector<std::string> out;
  std::istringstream in(row.fields[0]);
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

enum class Result { Adopted, Skipped, Refused, Failed };
const char* resultName(Result r) {
  switch (r) {
    case Result::Adopted: return "adopted";
    case Result::Skipped: return "skipped";
    case Result::Refused: return "refused";
    case Result::Failed: return "failed";
  }
  return "";
}

// A repeat of an adoption already made counts as done: that is what makes a
// second run of the same file finish an interrupted one without adopting
// any line twice (an adoption marks, counts and stamps; it is no repeat).
std::pair<Result, std::string> adoptLine(Session& s, AdoptArgs& a) {
  try {
    Guard g = adoptionGuard(a);
    if (g.done) return {Result::Skipped, a.target + " was already made from " + a.source};
    if (!g.refusal.empty() && !a.force) return {Result::Refused, g.refusal + " (--force does it anyway)"};
    Adopted done = adoptOne(s, a, true);
    if (!done.fault.empty()) return {Result::Failed, done.fault};
    return {Result::Adopted, ""};
  } catch (const UserError& e) {
    return {Result::Failed, e.what()};
  }
}

// The line being adopted, with its source entry as it was before. The
// module writes the source (its mark, in mode 2 its invoice counter) first
// and stamps the target last: a process killed between the two leaves the
// source changed for an adoption that did not happen, and the next run puts
// the source back before it adopts the line again.
std::filesystem::path pendingFile(const Session& s) { return s.homeDir() / "adopt-pending"; }

std::string hexOf(const std::vector<uint8_t>& bytes) {
  std::string out = bytes.empty() ? "-" : "";
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

std::vector<uint8_t> bytesOf(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// On the disk before the source's write can be: written whole, synced.
void notePending(const std::filesystem::path& file, const AdoptArgs& a) {
  std::vector<uint8_t> before;
  if (omFileExists(a.sourceKind)) before = OmFile(a.sourceKind).get(a.source);
  const std::string text = a.target + " " + a.source + " " + a.targetKind + " " + a.sourceKind + " " + hexOf(before) + "\n";
  const std::string temp = file.string() + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fdatasync(fd) == 0;
  if (fd >= 0) ::close(fd);
  ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
  if (int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ok = ok && ::fsync(dir) == 0;
    ::close(dir);
  }
  if (!ok) throw UserError("cannot write " + file.string() + " (the line being adopted): " + std::strerror(errno));
}

// What an interrupted run left: the source of its last line back as it was,
// unless that adoption was made after all.
void settlePending(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return;
  AdoptArgs a;
  std::string hex;
  if (in >> a.target >> a.source >> a.targetKind >> a.sourceKind >> hex && hex != "-" && !adoptionGuard(a).done &&
      omFileExists(a.sourceKind)) {
    OmFile om(a.sourceKind);
    std::vector<uint8_t> before = bytesOf(hex), now = om.get(a.source);
    if (!now.empty() && now.size() == before.size() && now != before) om.put(a.source, before);
  }
  in.close();
  std::filesystem::remove(file);
}

}  // namespace

// Every line is checked before the first adoption.
std::vector<AdoptLine> readAdoptFile(const std::string& file) {
  std::vector<AdoptLine> out;
  for (const CsvRow& row : readCsv(file)) {
    std::string where = file + ":" + std::to_string(row.line) + ": ";
    std::vector<std::string> f = fieldsOf(row);
    if (f.size() != 4)
      throw UserError(where + counted(f.size(), "field") + ": give TARGET SOURCE TARGETKIND SOURCEKIND", 2);
    try {
      out.push_back({row.line, checkDocNr(f[0]), checkDocNr(f[1]), checkKind(f[2]), checkKind(f[3])});
    } catch (const UserError& e) {
      throw UserError(where + e.what(), 2);
    }
  }
  if (out.empty()) throw UserError(file + " names no adoption", 2);
  return out;
}

void runAdoptFrom(Session& s, const std::string& file, const AdoptArgs& common) {
  checkAdoptOptions(common);
  std::vector<AdoptLine> lines = readAdoptFile(file);
  s.open();

  size_t counts[4] = {};
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  const std::filesystem::path pending = pendingFile(s);
  settlePending(pending);
  {
    // Writes become durable together, every 50 ms and at the end.
    q6host::RecordRun run;
    Progress bar(lines.size());
    size_t done = 0;
    for (const AdoptLine& l : lines) {
      bar.show(done++, l.target);
      AdoptArgs a = common;
      a.target = l.target, a.source = l.source, a.targetKind = l.targetKind, a.sourceKind = l.sourceKind;
      notePending(pending, a);
      auto [result, why] = adoptLine(s, a);
      ++counts[static_cast<int>(result)];
      nlohmann::ordered_json j{{"line", l.number},        {"target", l.target},         {"source", l.source},
                               {"target_kind", l.targetKind}, {"source_kind", l.sourceKind}, {"result", resultName(result)}};
      if (!why.empty()) j["reason"] = why;
      results.push_back(std::move(j));
      if (result == Result::Adopted) continue;
      bar.clear();
      if (result == Result::Skipped) {
        if (!s.opt.json) std::cout << "line " << l.number << ": " << why << ": skipped\n";
      } else {
        std::cerr << "q6aft: " << file << ":" << l.number << ": " << why << "\n";
      }
    }
    run.finish();
    std::filesystem::remove(pending);
    bar.finish();
  }

  const size_t adopted = counts[0], skipped = counts[1], refused = counts[2], failed = counts[3];
  if (s.opt.json) {
    printOrderedJson({{"lines", lines.size()},
                      {"adopted", adopted},
                      {"skipped", skipped},
                      {"refused", refused},
                      {"failed", failed},
                      {"results", results}});
  } else {
    std::cout << "adopted " << adopted << " of " << counted(lines.size(), "line") << ": " << skipped
              << " skipped (already adopted), " << refused << " refused, " << failed << " failed\n";
  }
  if (size_t left = refused + failed)
    throw UserError(counted(left, "line") + (left == 1 ? " was" : " were") + " not adopted");
}

}  // namespace q6cli
