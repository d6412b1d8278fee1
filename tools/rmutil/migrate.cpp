// migrate: record-manager files between an installation's folders and a
// database server; check through the record manager's calls.
#include "rmutil.h"

#include <Q6Host/installation.h>
#include <Q6Host/shop_files.h>
#include <recman/shared.h>
#include <recman/shop.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace rmutil {

namespace fs = std::filesystem;
namespace op = recman::op;

namespace {

// Copies one file record by record in physical order, so duplicates keep
// their order; the target is created with the source's specification.
uint64_t copyFile(recman::Engine& from, recman::Engine& to, const std::string& path, bool replace) {
  OpenFile src(from, path);
  recman::FileSpec spec;
  uint64_t count = 0;
  if (recman::Status st = from.spec(src.block(), spec, count)) throw Failure(path + ": " + statusText(st));
  if (recman::Status st = to.create(path, spec, replace))
    throw Failure("cannot create " + path + " there: " + statusText(st) +
                  (st == recman::status::fileExists ? " (--replace replaces it)" : ""));
  OpenFile dst(to, path, recman::mode::exclusive);
  std::u16string k;
  std::vector<uint8_t> record;
  uint64_t n = 0;
  recman::Status st;
  for (st = src.read(op::stepFirst, 0, k, record); st == 0; st = src.read(op::stepNext, 0, k, record), ++n) {
    uint16_t len = uint16_t(record.size());
    std::u16string key;
    if (recman::Status w = to.call(op::insert, dst.block(), record.data(), len, key, -1))
      throw Failure(path + ": record " + std::to_string(n + 1) + ": " + statusText(w));
  }
  if (st != recman::status::endOfFile) throw Failure(path + ": " + statusText(st));
  return n;
}

}  // namespace

namespace {

constexpr const char* kBackupPrefix = "recman-backup-";

std::string timeText(const char* format) {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, format, std::localtime(&now));
  return text;
}

// Record count of a file as `e` holds it; a copy is checked by it.
uint64_t recordCount(recman::Engine& e, const std::string& path) {
  OpenFile f(e, path);
  recman::FileSpec spec;
  uint64_t count = 0;
  if (recman::Status st = e.spec(f.block(), spec, count)) throw Failure(path + ": " + statusText(st));
  return count;
}

// host.json with "server" set (or removed when empty); a folder without one
// is left alone.
bool nameServer(const fs::path& dir, const std::string& server) {
  const fs::path file = dir / "host.json";
  std::ifstream in(file);
  if (!in) return false;
  nlohmann::ordered_json j;
  try {
    j = nlohmann::ordered_json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw Failure(file.string() + " is not valid JSON: the files were copied, name the server in it by hand");
  }
  if (server.empty()) j.erase("server");
  else j["server"] = server;
  const fs::path fresh = file.string() + ".new";
  std::ofstream(fresh) << j.dump(2) << "\n";
  fs::rename(fresh, file);
  return true;
}

// The copied files leave the source, so that one truth is left: into a
// dated backup folder of the installation, or under that folder's name on
// the server.
void setAside(recman::Engine& from, bool local, const fs::path& dir, const fs::path& backup,
              const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const fs::path to = backup / fs::path(path).lexically_relative(dir);
    if (local) {
      fs::create_directories(to.parent_path());
      fs::rename(path, to);
    } else if (recman::Status st = from.rename(path, to.string())) {
      throw Failure("copied, but cannot set " + path + " aside on the server: " + statusText(st));
    }
  }
}

// The plain files the installation's host keeps on a shop's server (the
// delivery-date files, KAPA.INI, DEUTSCH.ALT); none without a host.json.
std::vector<fs::path> shopPlainFiles(const fs::path& dir) {
  if (!fs::exists(dir / "host.json")) return {};
  try {
    return q6host::shopPlainFiles(q6host::loadInstallation(dir));
  } catch (const q6host::InstallationError& e) {
    throw Failure(std::string("cannot read the installation: ") + e.what(), 2);
  }
}

// A plain file's name on the server, as the host stores it.
std::string sharedName(const fs::path& file, const fs::path& dir) {
  fs::path rel = file.lexically_relative(dir);
  return !rel.empty() && *rel.begin() != ".." ? rel.generic_string() : file.generic_string();
}

constexpr const char* kFileSpace = "file";

// Copies the shop's plain files that the source holds; returns the ones
// copied, each read back and compared.
std::vector<fs::path> copyPlainFiles(recman::SharedStore& store, const fs::path& dir, bool toServer, bool replace) {
  std::vector<fs::path> copied;
  for (const fs::path& file : shopPlainFiles(dir)) {
    const std::string name = sharedName(file, dir);
    std::vector<uint8_t> bytes, back;
    if (toServer) {
      if (!fs::is_regular_file(file)) continue;
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (!replace && store.exists(kFileSpace, name))
        throw Failure("cannot copy " + name + " there: " + statusText(recman::status::fileExists) + " (--replace replaces it)");
      if (recman::Status st = store.write(kFileSpace, name, bytes.data(), bytes.size()))
        throw Failure("cannot copy " + name + " to the server: " + statusText(st) + " " + store.lastError());
      if (store.read(kFileSpace, name, back) || back != bytes) throw Failure(name + ": the server's copy differs");
    } else {
      recman::Status st = store.read(kFileSpace, name, bytes);
      if (st == recman::status::fileNotFound) continue;
      if (st) throw Failure("cannot read " + name + " on the server: " + statusText(st) + " " + store.lastError());
      if (!replace && fs::exists(file))
        throw Failure("cannot copy " + name + " there: " + statusText(recman::status::fileExists) + " (--replace replaces it)");
      const fs::path fresh = file.string() + ".new";
      std::ofstream out(fresh, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      out.close();
      if (!out) throw Failure("cannot write " + fresh.string());
      fs::rename(fresh, file);
    }
    copied.push_back(file);
    std::cout << name << "\n";
  }
  return copied;
}

}  // namespace

int cmdMigrate(const std::string& dirText, bool toServer, bool replace) {
  recman::Options server = engineOptions();
  if (server.server.empty()) throw Failure("migrate needs --server CONNINFO (or RECMAN_SERVER)", 2);
  fs::path dir = fs::absolute(dirText).lexically_normal();
  if (!fs::is_directory(dir)) throw Failure("no folder " + dir.string(), 2);
  if (toServer && fs::exists(dir / recman::kMovedNote))
    throw Failure("the files of " + dir.string() + " were moved to a server already (" + recman::kMovedNote + ")", 2);
  server.serverRoot = dir.string();
  recman::Options files;
  recman::Engine serverEngine{server}, fileEngine{files};
  if (recman::Status st = serverEngine.ready()) throw Failure(statusText(st) + ": " + serverEngine.lastError());
  recman::Engine& from = toServer ? fileEngine : serverEngine;
  recman::Engine& to = toServer ? serverEngine : fileEngine;

  // Every folder of the installation, the record-manager files in it as the
  // source lists them (other files of the folders are not ours and stay);
  // backups of earlier migrations are not the installation's.
  std::vector<fs::path> folders{dir};
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    if (it.depth() == 0 && it->path().filename().string().rfind(kBackupPrefix, 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    folders.push_back(it->path());
  }
  uint64_t records = 0;
  std::vector<std::string> moved;
  for (const fs::path& folder : folders) {
    std::vector<std::string> names;
    if (recman::Status st = from.list(folder.string(), names)) throw Failure(folder.string() + ": " + statusText(st));
    for (const std::string& name : names) {
      std::string path = (folder / name).string();
      recman::PositionBlock probe;
      recman::Status st = from.open(probe, path, recman::mode::readOnly);
      if (st == recman::status::notOurFile || st == recman::status::ioError) continue;  // not a record-manager file
      if (st) throw Failure("cannot open " + path + ": " + statusText(st));
      from.close(probe);
      uint64_t n = copyFile(from, to, path, replace);
      if (recordCount(to, path) != n || recordCount(from, path) != n)
        throw Failure(path + ": the copy does not hold the " + std::to_string(n) + " records of the file");
      records += n;
      moved.push_back(path);
      std::cout << fs::path(path).lexically_relative(dir).string() << "\n";
    }
  }
  recman::SharedStore store(server);
  const std::vector<fs::path> plain = copyPlainFiles(store, dir, toServer, replace);
  const std::string shown = recman::shownConninfo(server.server);
  const fs::path backup = dir / (kBackupPrefix + timeText("%Y%m%d-%H%M%S"));
  setAside(from, toServer, dir, backup, moved);
  for (const fs::path& file : plain) {
    const fs::path aside = backup / fs::path(sharedName(file, dir));
    if (toServer) {
      fs::create_directories(aside.parent_path());
      fs::rename(file, aside);
    } else if (recman::Status st = store.rename(kFileSpace, sharedName(file, dir), kFileSpace,
                                                sharedName(aside, dir), true)) {
      throw Failure("copied, but cannot set " + sharedName(file, dir) + " aside on the server: " + statusText(st));
    }
  }
  recman::Shop shop(server);
  if (toServer) {
    std::ofstream(dir / recman::kMovedNote) << "the record-manager files of " << dir.string()
                                            << " were moved to the server " << shown << " on "
                                            << timeText("%Y-%m-%d %H:%M") << " (the folder's copies are in "
                                            << backup.filename().string() << ")\n";
    shop.setMoved("");
  } else {
    fs::remove(dir / recman::kMovedNote);
    if (shop.setMoved("the shop's files were moved into the folders of " + dir.string() + " on " +
                  timeText("%Y-%m-%d %H:%M") + " (the server keeps them under " + backup.filename().string() + ")"))
      std::cout << "note: the server could not record where its files went (" << shop.lastError()
                << "): workstations that still name it find no files there\n";
  }
  // A connection string with a password never goes into host.json.
  bool named = !recman::namesPassword(server.server) && nameServer(dir, toServer ? server.server : "");
  auto counted = [](size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); };
  std::cout << "migrated " << counted(moved.size(), "file") << ", " << counted(records, "record") << ", "
            << counted(plain.size(), "plain file") << " "
            << (toServer ? "to the server" : "into the folders of " + dir.string()) << "\n";
  if (!moved.empty())
    std::cout << "the " << (toServer ? "folders'" : "server's") << " copies are set aside in "
              << (toServer ? backup.string() : backup.filename().string() + " on the server") << "\n";
  if (named) std::cout << "host.json " << (toServer ? "names the server " + shown : "names no server now") << "\n";
  else if (toServer) std::cout << "an installation uses them once its host.json names the server: \"server\": \"" << shown << "\"\n";
  return 0;
}

std::vector<std::string> checkThroughCalls(recman::Engine& e, const std::string& file, recman::Status& st) {
  std::vector<std::string> problems;
  recman::PositionBlock pb;
  if ((st = e.open(pb, file, recman::mode::readOnly)) != 0) {
    problems.push_back("cannot open the file (" + statusText(e, st) + ")");
    return problems;
  }
  e.close(pb);
  OpenFile f(e, file);
  recman::FileSpec spec;
  uint64_t count = 0;
  if ((st = e.spec(f.block(), spec, count)) != 0) {
    problems.push_back("cannot read the specification (" + statusText(st) + ")");
    return problems;
  }
  std::u16string k;
  std::vector<uint8_t> record;
  uint64_t n = 0;
  for (st = f.read(op::stepFirst, 0, k, record); st == 0; st = f.read(op::stepNext, 0, k, record), ++n)
    if (record.size() < spec.recordLength || (!spec.variableLength() && record.size() != spec.recordLength))
      problems.push_back("record " + std::to_string(n + 1) + " has length " + std::to_string(record.size()));
  if (n != count) problems.push_back("stat counts " + std::to_string(count) + " records, a walk " + std::to_string(n));
  for (size_t key = 0; key < spec.keys.size(); ++key) {
    uint64_t entries = 0;
    std::u16string last;
    for (st = f.read(op::getFirst, int(key), k, record); st == 0; st = f.read(op::getNext, int(key), k, record)) {
      if (entries && k == last && !spec.keys[key].duplicates())
        problems.push_back("key " + std::to_string(key) + " holds a value twice though unique");
      last = k;
      ++entries;
    }
    if (entries != count)
      problems.push_back("key " + std::to_string(key) + " has " + std::to_string(entries) + " entries for " +
                         std::to_string(count) + " records");
  }
  st = recman::status::ok;  // it opened: what is wrong is in the list
  return problems;
}

}  // namespace rmutil
