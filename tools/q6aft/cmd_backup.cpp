// backup: a consistent copy of a folder installation while hosts run on it.
#include "cli.h"

#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Q6Host/installation.h>

#include <recman/shop.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

namespace q6cli {
namespace {

// Files of the databases' own: their journals and the lock files of the
// record manager.
bool sideFile(const fs::path& p) {
  const std::string n = p.filename().string();
  // The name must be longer than the ending, which also keeps the subtraction from wrapping below
  // zero. For "orders.db-wal", 13 characters with an ending of 4, the comparison starts at 9.
  for (const char* end : {"-journal", "-wal", "-shm", ".lck"})
    if (n.size() > std::strlen(end) && n.compare(n.size() - std::strlen(end), std::string::npos, end) == 0) return true;
  return false;
}

// A plain file read under the runtime's shared lock, so that a writer that
// holds it exclusively (a booking run) is waited for, a bounded time.
std::string readUnderLock(const fs::path& file) {
  const B_String name = B_String::fromUtf8(file.string());
  // Attempts 0 to 99 each end in a wait of 100 ms, which makes the 10 s of the message; attempt
  // 100 gives up. An error other than a denied permission ends the loop at once, since waiting
  // would not cure it.
  for (int attempt = 0;; ++attempt) {
    short nr = B_freefile();
    try {
      B_open(B_String(u"BINARY |ACCESS |READ"), nr, name, -1, false);
      std::string bytes(static_cast<size_t>(B_lof(nr)), '\0');
      // An empty file skips the read and is copied as an empty file.
      if (!bytes.empty()) B_getk(nr, 1, static_cast<long>(bytes.size()), bytes.data());
      B_close(nr);
      return bytes;
    } catch (const B_RuntimeError& e) {
      if (e.number() != B_Errors::PermissionDenied || attempt == 100)
        throw UserError("cannot copy " + file.string() + ": " +
                        (e.number() == B_Errors::PermissionDenied ? "another process holds it for 10 s" : B_ErrorText(e.number())));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// Closing before the test brings out errors of the last buffered bytes. A file that could not be
// opened is caught by the same test, because writing to it sets the stream's error state.
void writeCopy(const fs::path& to, const std::string& bytes) {
  std::ofstream out(to, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw UserError("cannot write " + to.string() + storageNote(to.parent_path()));
}

// Compares the paths as text, without resolving links. With home /srv/inst, the path /srv/inst/a1
// gives "a1" and passes, while /srv/a1 gives "../a1" and is refused. An empty result means the two
// have no relative form, for example one absolute and one relative path.
void requireInside(const fs::path& p, const fs::path& home, const std::string& what) {
  fs::path rel = p.lexically_relative(home);
  if (rel.empty() || *rel.begin() == "..")
    throw UserError(what + " " + p.string() + " lies outside the installation folder: back it up on its own");
}

// Checks everything that can rule the backup out before it writes, then walks the home folder and
// mirrors it into a temporary folder, which takes its final name as the last step. Databases go
// through copyDatabase and other files through readUnderLock, so each file is consistent in
// itself; files are copied one after another, not at one common moment.
void runBackup(Session& s, const std::string& destText) {
  s.open();
  const q6host::Installation& inst = *q6host::activeInstallation();
  if (!inst.server.empty())
    throw UserError("this workstation's shop is on the server " + recman::shownConninfo(inst.server) +
                    ": back the shop up with pg_dump (docs/record-manager-server.md, \"Backup and restore\")");
  const fs::path home = inst.home, dest = fs::absolute(destText).lexically_normal();
  if (fs::exists(dest)) throw UserError(dest.string() + " exists: name a new folder for the backup", 2);
  // The walk covers the home folder alone, so an area or settings database elsewhere would be
  // absent from the copy without a word.
  for (size_t i = 0; i < 3; ++i) requireInside(inst.areas[i], home, "area path " + std::to_string(i + 1));
  requireInside(inst.settingsDatabase, home, "the settings database");

  // Written under a temporary name: a backup that did not finish is never
  // taken for one that did.
  fs::path partial = dest;
  // Appends to the last name, so /b/inst-2 becomes /b/inst-2.partial beside it. Staying in the
  // same parent folder is what lets the closing rename work without copying.
  partial += ".partial";
  // Clears what an unfinished run to the same destination left, so that its files cannot mix with
  // the new ones.
  fs::remove_all(partial);
  fs::create_directories(partial);
  size_t databases = 0, plain = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path p = it->path();
    // The destination may lie inside the home folder. Without this the walk would enter the copy
    // it is making and copy it into itself.
    if (p == dest || p == partial) {
      it.disable_recursion_pending();
      continue;
    }
    const fs::path to = partial / p.lexically_relative(home);
    // The walk meets a folder before its contents, so the target folder exists when its files
    // arrive, and empty folders are kept too.
    if (it->is_directory()) {
      fs::create_directories(to);
      continue;
    }
    if (!it->is_regular_file() || sideFile(p)) continue;
    if (recman::isDatabaseFile(p.string())) {
      std::string why;
      if (recman::copyDatabase(p.string(), to.string(), why)) throw UserError(why);
      ++databases;
    } else {
      writeCopy(to, readUnderLock(p));
      ++plain;
    }
  }
  // A walk that fails sets the error code and ends the loop just as a complete one does. This test
  // must stay before the rename, or a partial copy would get the final name.
  if (ec) throw UserError("cannot read " + home.string() + ": " + ec.message());
  fs::rename(partial, dest);
  std::cout << "backed up " << home.string() << " into " << dest.string() << ": " << databases << " databases, "
            << plain << " plain files\n";
}

}  // namespace

void addBackupCommand(CLI::App& app, Session& s) {
  static std::string dest;
  auto* c = app.add_subcommand("backup", "Copy a folder installation consistently while hosts run on it");
  c->add_option("DEST", dest, "New folder for the copy")->required();
  c->footer(
      "Each database (record-manager files, the settings) is copied with SQLite's online backup, each plain\n"
      "file (KAPA.INI, the delivery-date file, DEUTSCH.ALT, the planning queue) under the runtime's shared\n"
      "lock. DEST is itself an installation folder: run on it with --home DEST, or restore by putting it in\n"
      "place of the installation while no host runs. A shop on a server is backed up with pg_dump.\n\n"
      "Example:\n  q6aft init ./inst --demo\n  q6aft --home ./inst backup ./inst-2027-01-01\n"
      "  q6aft --home ./inst-2027-01-01 list 02");
  c->callback([&s] { runBackup(s, dest); });
}

}  // namespace q6cli
