// Adoption of a document into the next kind: `adopt` runs one, `adopt
// --from` a file of them in one run. Both share the guards and the call.
#pragma once

#include "cli.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace q6cli {

struct AdoptArgs {
  std::string target, source, targetKind, sourceKind, status = "1", mode;
  bool mark = false, force = false;
};

// The options every adoption of a call shares (status code, mode): a
// UserError (exit 2) when one does not fit.
void checkAdoptOptions(const AdoptArgs& a);

// What the guards say of an adoption with the installation open: `refusal`
// is "" when it fits; `done` when the target was already made from this very
// source (a repeat, also the refusal's reason).
struct Guard {
  std::string refusal;
  bool done = false;
};
Guard adoptionGuard(const AdoptArgs& a);

// One adoption past its guard: the source captured first and the target
// document made from the source's when missing (said so unless `quiet`),
// then the module's operation. `fault` is "" when the target entry was
// stamped and no lock question was answered no, else why not.
struct Adopted {
  nlohmann::ordered_json source, target;
  std::string fault;
};
Adopted adoptOne(Session& s, AdoptArgs& a, bool quiet);

// A line of an adoption file, checked: numbers and kinds as the command
// line takes them.
struct AdoptLine {
  size_t number;
  std::string target, source, targetKind, sourceKind;
};
// Every line of FILE ("-": standard input); a bad line or an empty file is a
// UserError (exit 2) naming the file and the line.
std::vector<AdoptLine> readAdoptFile(const std::string& file);

// `adopt --from FILE`: one adoption a line with the options of `common`.
void runAdoptFrom(Session& s, const std::string& file, const AdoptArgs& common);

}  // namespace q6cli
