/*
 * Runs the commands that describe, dump, create, save, load and check record-manager files. The
 * commands build their own engine from engineOptions(), and those that work on an existing file
 * open it through OpenFile, declared after the engine so that it closes first. Save and load share
 * a text format: a head line with the file's specification, then one line of JSON per record with
 * its bytes in base64. Errors leave as Failure; a normal return is 0, except that the check
 * returns 1 when it found problems.
 */
#include "rmutil.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace rmutil {

using json = nlohmann::json;
namespace op = recman::op;

namespace {

std::string hex(unsigned v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Joins the names of the set bits with commas, as in "duplicates,modifiable". Bits without a name
// here are left out, so cmdStat prints the hexadecimal value beside the names.
std::string flagNames(uint16_t f) {
  std::string s;
  auto add = [&](uint16_t bit, const char* name) {
    if (f & bit) s += std::string(s.empty() ? "" : ",") + name;
  };
  add(recman::keyflag::duplicates, "duplicates");
  add(recman::keyflag::modifiable, "modifiable");
  add(recman::keyflag::binary, "binary");
  add(recman::keyflag::segmented, "segmented");
  add(recman::keyflag::collating, "collating");
  add(recman::keyflag::descending, "descending");
  add(recman::keyflag::extendedType, "extended");
  add(recman::keyflag::caseInsensitive, "case-insensitive");
  return s;
}

}  // namespace

int cmdStat(const std::string& file, bool asJson) {
  recman::Engine e{engineOptions()};
  OpenFile f(e, file);
  recman::FileSpec spec;
  uint64_t count = 0;
  if (recman::Status st = e.spec(f.block(), spec, count)) throw Failure(file + ": " + statusText(e, st));
  // The JSON has the shape that specFromJson reads, so it can serve as a specification for
  // cmdCreate; the added "records" is ignored there.
  if (asJson) {
    json j = specToJson(spec);
    j["records"] = count;
    std::cout << j.dump(2) << "\n";
    return 0;
  }
  std::cout << "file            " << file << "\n"
            << "record length   " << spec.recordLength << (spec.variableLength() ? " (fixed part, variable-length records)" : "") << "\n"
            << "page size       " << spec.pageSize << "\n"
            << "file flags      " << hex(spec.fileFlags) << "\n"
            << "pre-allocated   " << spec.preallocatedPages << "\n"
            << "records         " << count << "\n"
            << "collating       " << (spec.acs ? "\"" + spec.acs->name + "\"" : std::string("none")) << "\n"
            << "keys            " << spec.keys.size() << "\n";
  for (size_t k = 0; k < spec.keys.size(); ++k)
    for (size_t s = 0; s < spec.keys[k].segments.size(); ++s) {
      const recman::Segment& g = spec.keys[k].segments[s];
      std::cout << "  key " << k << " segment " << s << ": position " << g.position << ", length " << g.length
                << ", flags " << hex(g.flags) << " (" << flagNames(g.flags) << "), type " << int(g.type) << "\n";
    }
  return 0;
}

// Walks the file along one key and prints each record as it is read, so a large file is never held
// in memory. With JSON the comma goes before each record but the first, and a file without records
// gives "[]".
int cmdDump(const std::string& file, int key, bool asJson) {
  recman::Engine e{engineOptions()};
  OpenFile f(e, file);
  std::u16string k;
  std::vector<uint8_t> record;
  recman::Status st = f.read(op::getFirst, key, k, record);
  if (asJson) std::cout << "[";
  bool first = true;
  for (; st == 0; st = f.read(op::getNext, key, k, record)) {
    if (asJson) {
      std::cout << (first ? "\n" : ",\n")
                << json{{"key", showKey(k)}, {"length", record.size()}, {"text", showText(record.data(), record.size())}}.dump();
    } else {
      std::cout << showKey(k) << " | " << showText(record.data(), record.size()) << "\n";
    }
    first = false;
  }
  // The array is closed before the status is looked at, so the output stays valid JSON even when
  // the walk broke off with an error.
  if (asJson) std::cout << (first ? "]\n" : "\n]\n");
  // End of file is the one status that means the walk was complete. Any other, on the first read
  // or a later one, is reported as a failure.
  if (st != recman::status::endOfFile) throw Failure(file + ": reading key " + std::to_string(key) + ": " + statusText(e, st));
  return 0;
}

int cmdCreate(const std::string& file, const std::string& specPath, bool replace) {
  std::ifstream in(specPath);
  if (!in) throw Failure("cannot read " + specPath);
  json j;
  try {
    j = json::parse(in);
  } catch (const json::exception& ex) {
    throw Failure(specPath + ": " + ex.what());
  }
  // A collating file named in the specification is looked up beside the specification itself:
  // "a/b/x.json" gives "a/b", and a bare "x.json" gives ".".
  std::string base = specPath.find('/') == std::string::npos ? "." : specPath.substr(0, specPath.rfind('/'));
  recman::FileSpec spec = specFromJson(j, base);
  recman::Engine e{engineOptions()};
  if (recman::Status st = e.create(file, spec, replace)) throw Failure("cannot create " + file + ": " + statusText(e, st));
  return 0;
}

int cmdSave(const std::string& file, const std::string& outPath) {
  recman::Engine e{engineOptions()};
  OpenFile f(e, file);
  recman::FileSpec spec;
  uint64_t count = 0;
  if (recman::Status st = e.spec(f.block(), spec, count)) throw Failure(file + ": " + statusText(e, st));
  std::ofstream out(outPath, std::ios::trunc);
  if (!out) throw Failure("cannot write " + outPath);
  // The head line must come first and carry "recman" 1, because cmdLoad reads it before it creates
  // anything.
  out << json{{"recman", 1}, {"spec", specToJson(spec)}}.dump() << "\n";
  // Physical order is insertion order, so duplicates load back in their order.
  std::u16string k;
  std::vector<uint8_t> record;
  recman::Status st;
  for (st = f.read(op::stepFirst, 0, k, record); st == 0; st = f.read(op::stepNext, 0, k, record))
    out << json{{"data", base64(record)}}.dump() << "\n";
  if (st != recman::status::endOfFile) throw Failure(file + ": " + statusText(e, st));
  // Write errors can stay hidden in the stream's buffer until it is flushed, so a disk that fills
  // up at the end is noticed only here.
  if (!out.flush()) throw Failure("cannot write " + outPath);
  return 0;
}

// The head line is checked in full before the file is created, so a wrong input cannot replace an
// existing file. An error in a later line ends the load, and the records inserted before it stay
// in the file.
int cmdLoad(const std::string& file, const std::string& inPath, bool replace) {
  std::ifstream in(inPath);
  if (!in) throw Failure("cannot read " + inPath);
  std::string line;
  json head;
  try {
    if (!std::getline(in, line)) throw Failure(inPath + ": empty");
    head = json::parse(line);
    if (head.value("recman", 0) != 1 || !head.contains("spec")) throw Failure(inPath + ": not an rmutil save file");
  } catch (const json::exception& ex) {
    throw Failure(inPath + ":1: " + ex.what());
  }
  // The base folder matters only for a head that names a collating file; cmdSave writes the
  // weights into the head itself.
  recman::FileSpec spec = specFromJson(head["spec"], ".");
  recman::Engine e{engineOptions()};
  if (recman::Status st = e.create(file, spec, replace)) throw Failure("cannot create " + file + ": " + statusText(e, st));
  OpenFile f(e, file, recman::mode::exclusive);
  size_t n = 1;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty()) continue;
    std::vector<uint8_t> data;
    try {
      data = unbase64(json::parse(line).at("data").get<std::string>());
    } catch (const json::exception& ex) {
      throw Failure(inPath + ":" + std::to_string(n) + ": " + ex.what());
    }
    // The length is passed in 16 bits: 65536 bytes would wrap to 0 in the cast below.
    if (data.size() > 65535) throw Failure(inPath + ":" + std::to_string(n) + ": record longer than 65535 bytes");
    uint16_t len = uint16_t(data.size());
    std::u16string k;
    if (recman::Status st = e.call(op::insert, f.block(), data.data(), len, k, -1))
      throw Failure(inPath + ":" + std::to_string(n) + ": insert failed: " + statusText(e, st));
  }
  return 0;
}

int cmdCheck(const std::string& file) {
  {
    // Where the file lives: on the server, never a local copy of it.
    recman::Engine e{engineOptions()};
    OpenFile f(e, file);  // a file that cannot be opened is exit 2, whatever the status
  }
  // The block above has closed its file and engine again, so the check itself does not run into
  // that open.
  recman::Status st = 0;
  std::vector<std::string> problems;
  // Without a server the file is examined directly on disk. With one it is reached only through
  // engine calls, since the path belongs to the server.
  if (engineOptions().server.empty()) {
    problems = recman::checkFile(file, st);
  } else {
    recman::Engine e{engineOptions()};
    problems = checkThroughCalls(e, file, st);
  }
  for (const std::string& p : problems) std::cout << file << ": " << p << "\n";
  if (problems.empty()) {
    std::cout << file << ": clean\n";
    return 0;
  }
  return 1;
}

}  // namespace rmutil
