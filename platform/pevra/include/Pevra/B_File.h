// Plain files by number, as the BASIC runtime has them.
//
// Names are Windows-style: "\" separates folders and one trailing blank is
// the end mark; both are translated at the file-system boundary.
#pragma once

#include <Pevra/B_String.h>

#include <cstdint>
#include <string>

// Next free file number (1..255); none left raises 67.
short B_freefile();
// Opens `name` under `number`. Mode texts: "BINARY |ACCESS |READ |WRITE |LOCK
// |READ |WRITE" (exclusive), "BINARY |ACCESS |READ |WRITE", "R" (records of
// recordLength bytes, 128 if not above 0). "LOCK ..." locks every other open
// out; a sharing conflict raises 70 at once. A missing file is created in
// binary mode unless the access is READ only or `create` is false; in "R" mode
// it raises 53.
void B_open(const B_String& mode, short number, const B_String& name, long recordLength, bool create = true);
// Position -1 = where the last transfer ended; otherwise a 1-based byte
// position in binary mode or record number in "R" mode. In "R" mode a
// transfer covers at most one record and a read past the end gives zero
// bytes; in binary mode a read past the end raises 62.
void B_getk(short number, long position, long bytes, void* buffer);
void B_putk(short number, long position, long bytes, const void* buffer);
// Reads the string's length in bytes into it, one character per byte ("R"
// mode transfers at most one record: a buffer of 1 character reads one byte).
void B_getk(short number, long position, B_String& buffer);
long B_lof(short number);
void B_close(short number);
void B_closeall();
// A file that is open cannot be deleted or renamed: 55 if open here, 70 if
// another process has it open. B_name never replaces an existing file (58).
void B_kill(const B_String& name);
void B_name(const B_String& from, const B_String& to);
// Makes what was written under `number` durable; the other transfers leave
// it to the system's write-back.
void B_flush(short number);
// Puts `from` in the place of `to` in one atomic step, replacing an existing
// `to`, and makes the change durable. `from` must not be open (55 here, 70
// elsewhere); `to` may be open in this process, not in another (70).
void B_replace(const B_String& from, const B_String& to);
// Deletes the file open under `number` and keeps it open, so that its lock
// keeps other openers out until the close; durable.
void B_killopen(short number);
// The name part of the file if it exists (not a folder), else "".
B_String B_dpath(const B_String& name, bool normalFilesOnly = true);
// Files that live elsewhere than in the file system (record-manager files on
// a database server): a host may name a lookup that B_dpath asks for a path
// the file system does not hold. Null removes it. (Plain files a host keeps
// elsewhere: B_FileStore.h.)
using B_FileLookup = bool (*)(const std::string& hostPath);
void B_setFileLookup(B_FileLookup lookup);

// Called before the runtime deletes, renames or replaces a file (B_kill,
// B_name, B_replace, B_killopen), so that what another layer wrote before
// (the record manager in a run) is durable before the file that records it
// changes. It returns false when that could not be made durable: the file
// is then left as it is and error 57 raised. Null removes it.
using B_DurableBarrier = bool (*)();
void B_setDurableBarrier(B_DurableBarrier barrier);

// The file-system path of a Windows-style name: "\" becomes "/", one
// trailing end-mark blank is dropped.
std::string B_HostPath(const B_String& name);
std::string B_HostPath(std::u16string_view name);
