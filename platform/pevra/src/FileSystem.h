// Shared by the plain-file sources: error numbers for system errors and the
// table of open files.
#pragma once

#include <Pevra/B_String.h>

#include <string>
#include <sys/types.h>

namespace pevra {

// The host path of a name; an empty name raises 52.
std::string hostPathOrRaise(const B_String& name);
// Runtime error number for errno `err` on `path`.
int errorFor(int err, const std::string& path);
[[noreturn]] void raiseFor(int err, const std::string& path);
// Makes a rename or delete in the folder of `path` durable.
void syncFolder(const std::string& path);
// Runs the host's durable barrier (B_setDurableBarrier), if any.
void beforeReplace();
// True if this process has the file open under some number.
bool openHere(dev_t dev, ino_t ino);

}  // namespace pevra
