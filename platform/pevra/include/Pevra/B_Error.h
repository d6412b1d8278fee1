// Runtime errors: exceptions carrying the BASIC error number and the place.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class B_String;

class B_RuntimeError : public std::exception {
 public:
  B_RuntimeError(int number, std::string source, int sourceLine, int32_t errorLine);
  int number() const { return number_; }
  const std::string& source() const { return source_; }
  int sourceLine() const { return sourceLine_; }
  // The last error-line number set before the error was raised.
  int32_t errorLine() const { return errorLine_; }
  const char* what() const noexcept override { return what_.c_str(); }
  // The host path of the file an error of a file operation is about, if any.
  const std::string& file() const { return file_; }
  B_RuntimeError& withFile(std::string file);

 private:
  int number_;
  std::string source_;
  int sourceLine_;
  int32_t errorLine_;
  std::string what_;
  std::string file_;
};

// Error numbers the runtime raises.
namespace B_Errors {
constexpr int ReturnWithoutGosub = 3;
constexpr int IllegalCall = 5;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int OutOfStack = 28;
constexpr int BadFileNumber = 52;
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIO = 57;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int InputPastEnd = 62;
constexpr int BadRecordNumber = 63;
constexpr int BadFileName = 64;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
// A record-manager status s is raised as RecordManagerBase + s.
constexpr int RecordManagerBase = 100;
}  // namespace B_Errors

// Step line of the running operation, kept for the report of an error.
// Inside a QImCatchBlock B_erl gives the line of the caught error instead.
void B_set_errorline(int32_t line);
int32_t B_erl();
// Number of the error being handled (0 outside a handler).
int B_err();

[[noreturn]] void B_Error(int number, const B_String& source, int line);
[[noreturn]] void B_throw(int number, const B_String& source, int line);
[[noreturn]] void B_raise(int number);
// As B_raise, for an error about the file at host path `file`.
[[noreturn]] void B_raiseFile(int number, const std::string& file);
// Local-subroutine stack error: 28 when the limit is hit, 3 for a return at rest.
[[noreturn]] void B_stackfehler(int number = B_Errors::OutOfStack);

// Readable text of an error number; 100 + s names record-manager status s.
std::string B_ErrorText(int number);

// Local error handling as RAII over try/catch. A handler registered with
// B_on_local_error_goto is popped by QPopError at scope end; inside the catch
// block QImCatchBlock makes B_err/B_erl report the caught error.
class QPopError {
 public:
  QPopError();
  ~QPopError();
  QPopError(const QPopError&) = delete;
  QPopError& operator=(const QPopError&) = delete;

 private:
  int depth_;
};
void B_on_local_error_goto();

class QImCatchBlock {
 public:
  explicit QImCatchBlock(const B_RuntimeError& e);
  ~QImCatchBlock();
  QImCatchBlock(const QImCatchBlock&) = delete;
  QImCatchBlock& operator=(const QImCatchBlock&) = delete;

 private:
  int savedErr_;
  int32_t savedErl_;
};
