// Open-file-description locks on the lock file beside a database.
//
// Each position block has its own open file description, so its locks
// conflict with every other block's, in this process or another, and die
// with the block's descriptor or the process. Byte 0 marks an open file
// (shared by normal opens, exclusive for an exclusive open); byte 1 is the
// turn of the one process writing the file's log back; record n is byte
// kRecordBase + n.
#pragma once

#include "backend.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace recman::detail {

constexpr off_t kOpenByte = 0;
constexpr off_t kLogTurnByte = 1;
constexpr off_t kRecordBase = 16;
inline off_t recordByte(int64_t id) { return kRecordBase + off_t(id); }

int openLockFile(const std::string& path);
// Shared (write = false) or exclusive lock of one byte, without waiting.
bool tryLock(int fd, off_t at, bool write);
// Exclusive lock of `len` bytes from `at`, without waiting.
bool lockRange(int fd, off_t at, off_t len);
void unlockByte(int fd, off_t at);
void unlockAll(int fd);
// Does another open file description hold a lock on this byte?
bool lockedByOther(int fd, off_t at);

// Who holds a lock of the file, as the holder wrote it into the lock
// file's content (a table of slots by item; the locks themselves are
// byte-range locks, which hold no data and whose owner Linux does not
// report for open-file-description locks).
void noteHolder(int fd, int64_t item, const std::string& user);
std::string readHolder(int fd, int64_t item);

// An exclusive lock of a lock set's item, retried until the bound: 84 then.
Status waitLock(LockSet& locks, int64_t item, int waitMs);

}  // namespace recman::detail
