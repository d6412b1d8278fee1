// Record-manager statuses and operation codes.
#pragma once

#include <cstdint>

namespace recman {

using Status = int16_t;

namespace status {
// Zero, so a test such as if (Status st = ...) return st hands on a failure and falls through on
// success.
constexpr Status ok = 0;
constexpr Status invalidOperation = 1;
constexpr Status ioError = 2;  // damaged file, unknown format version, bad buffer
constexpr Status notOpen = 3;
constexpr Status keyNotFound = 4;
constexpr Status duplicateKey = 5;
constexpr Status invalidKeyNumber = 6;
constexpr Status differentKeyNumber = 7;
constexpr Status invalidPositioning = 8;
constexpr Status endOfFile = 9;
constexpr Status keyNotModifiable = 10;
constexpr Status invalidFileName = 11;
constexpr Status fileNotFound = 12;
constexpr Status diskFull = 18;
constexpr Status serverUnavailable = 20;  // the database server cannot be reached
constexpr Status bufferTooShort = 22;
constexpr Status invalidPageSize = 24;
constexpr Status createIoError = 25;
constexpr Status invalidKeyCount = 26;
constexpr Status invalidKeyPosition = 27;
constexpr Status invalidRecordLength = 28;
constexpr Status invalidKeyLength = 29;
constexpr Status notOurFile = 30;
constexpr Status invalidRecordAddress = 43;
constexpr Status inconsistentKeyFlags = 45;
constexpr Status accessDenied = 46;
constexpr Status invalidCollatingSequence = 48;
constexpr Status invalidKeyType = 49;
constexpr Status transactionActive = 37;
constexpr Status noTransaction = 39;
constexpr Status fileExists = 59;
constexpr Status conflict = 80;
constexpr Status lockError = 81;
// LockSet::tryLock also gives this for item 0, the open file itself; openBlock turns it into
// fileLocked there.
constexpr Status recordLocked = 84;
constexpr Status fileLocked = 85;
}  // namespace status

// Base operation codes; a read may carry a lock bias (+100 wait, +200
// no-wait, +300/+400 the same for multiple-record locks).
namespace op {
// Engine::call splits an operation by modulo 100, so a base code must stay below 100. 0 is a real
// operation here, not an empty value.
constexpr int open = 0;
constexpr int close = 1;
constexpr int insert = 2;
constexpr int update = 3;
constexpr int erase = 4;
// lockable() tests getEqual to getLast as one range, 5 to 13, so a code added between them would
// accept a lock bias too.
constexpr int getEqual = 5;
constexpr int getNext = 6;
constexpr int getPrevious = 7;
constexpr int getGreater = 8;
constexpr int getGreaterOrEqual = 9;
constexpr int getLess = 10;
constexpr int getLessOrEqual = 11;
constexpr int getFirst = 12;
constexpr int getLast = 13;
constexpr int create = 14;
constexpr int stat = 15;
constexpr int getPosition = 22;
constexpr int getDirect = 23;
constexpr int stepNext = 24;
constexpr int unlock = 27;
constexpr int stepFirst = 33;
constexpr int stepLast = 34;
constexpr int stepPrevious = 35;

// The bias is added to the base code: 105 is getEqual with a waiting lock, 205 the same without
// waiting.
constexpr int lockWait = 100;
constexpr int lockNoWait = 200;
constexpr int multiLockWait = 300;
constexpr int multiLockNoWait = 400;
}  // namespace op

// Key numbers of open.
namespace mode {
// openBlock takes normal, accelerated and verify down the same path; only readOnly and exclusive
// change what it does. For create, key numbers 0 and -1 mean replace or keep an existing file
// instead.
constexpr int normal = 0;
constexpr int accelerated = -1;
constexpr int readOnly = -2;
constexpr int verify = -3;
constexpr int exclusive = -4;
}  // namespace mode

}  // namespace recman
