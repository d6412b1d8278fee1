/*
 * Turns error numbers into thrown B_RuntimeError objects and keeps, per thread, the error number
 * and line a handler can ask for. Running code records its line with B_set_errorline, and the
 * raising functions stamp that line on the exception. While a QImCatchBlock lives, B_err and B_erl
 * answer from the caught error; its destructor brings back the values from before.
 */
#include <Pevra/B_Error.h>
#include <Pevra/B_String.h>

#include <map>

namespace {

// Copied into an error when it is raised, so it must be set before the statement that may fail.
thread_local int32_t lastLine = 0;
thread_local int currentErr = 0;
thread_local int handlerDepth = 0;
// Inside a catch block B_erl names the line of the caught error, even after
// the handler has set a line of its own.
thread_local int catchDepth = 0;
thread_local int32_t caughtLine = 0;

}  // namespace

B_RuntimeError::B_RuntimeError(int number, std::string source, int sourceLine, int32_t errorLine)
    : number_(number), source_(std::move(source)), sourceLine_(sourceLine), errorLine_(errorLine) {
  what_ = B_ErrorText(number_) + " (" + std::to_string(number_) + ")";
  if (!source_.empty()) what_ += " in " + source_ + " line " + std::to_string(sourceLine_);
  what_ += ", error line " + std::to_string(errorLine_);
}

void B_set_errorline(int32_t line) { lastLine = line; }
int32_t B_erl() { return catchDepth > 0 ? caughtLine : lastLine; }
int B_err() { return currentErr; }

void B_Error(int number, const B_String& source, int line) {
  throw B_RuntimeError(number, source.utf8(), line, lastLine);
}
void B_throw(int number, const B_String& source, int line) { B_Error(number, source, line); }
void B_raise(int number) { throw B_RuntimeError(number, "", 0, lastLine); }
void B_raiseFile(int number, const std::string& file) {
  // withFile returns a reference to the temporary; throw copies it into the exception object
  // before the temporary ends.
  throw B_RuntimeError(number, "", 0, lastLine).withFile(file);
}

B_RuntimeError& B_RuntimeError::withFile(std::string file) {
  file_ = std::move(file);
  what_ += ": " + file_;
  return *this;
}
void B_stackfehler(int number) { B_raise(number); }

std::string B_ErrorText(int number) {
  static const std::map<int, const char*> basic = {
      {3, "Return without GoSub"},
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {28, "Out of stack space"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {70, "Permission denied"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  static const std::map<int, const char*> status = {
      {1, "invalid operation"},        {2, "I/O error"},
      {3, "file not open"},            {4, "key value not found"},
      {5, "duplicate key value"},      {6, "invalid key number"},
      {7, "different key number"},     {8, "invalid positioning"},
      {9, "end of file"},              {10, "key field not modifiable"},
      {11, "invalid file name"},       {12, "file not found"},
      {18, "disk full"},               {20, "record manager inactive"},
      {22, "data buffer too short"},   {24, "page size error"},
      {25, "create I/O error"},        {26, "number of keys"},
      {27, "invalid key position"},    {28, "invalid record length"},
      {29, "invalid key length"},      {30, "not a record-manager file"},
      {41, "operation not allowed"},   {43, "invalid record address"},
      {45, "inconsistent key flags"},  {46, "access to file denied"},
      {48, "invalid collating sequence"}, {59, "file already exists"},
      {80, "record conflict"},         {81, "lock error"},
      {84, "record in use"},           {85, "file in use"},
      {88, "incompatible open mode"},
  };
  if (auto it = basic.find(number); it != basic.end()) return it->second;
  if (number > B_Errors::RecordManagerBase) {
    // Base + 12 reads "Record manager status 12: file not found"; a status the table lacks gives
    // its number alone. The base itself is not above the base and gets the general text below.
    int s = number - B_Errors::RecordManagerBase;
    auto it = status.find(s);
    return std::string("Record manager status ") + std::to_string(s) +
           (it != status.end() ? std::string(": ") + it->second : std::string());
  }
  return "Application-defined or object-defined error";
}

QPopError::QPopError() : depth_(handlerDepth) {}
// Puts the count back to its value at construction, however often it was raised in the scope, also
// when an exception leaves the scope.
QPopError::~QPopError() { handlerDepth = depth_; }
void B_on_local_error_goto() { ++handlerDepth; }

// The outer values are saved before they are overwritten, so blocks nest: if error 11 is caught
// while 53 is being handled, B_err gives 11, then 53 again. Blocks must end in reverse order of
// their start.
QImCatchBlock::QImCatchBlock(const B_RuntimeError& e) : savedErr_(currentErr), savedErl_(caughtLine) {
  currentErr = e.number();
  caughtLine = e.errorLine();
  ++catchDepth;
}
QImCatchBlock::~QImCatchBlock() {
  currentErr = savedErr_;
  caughtLine = savedErl_;
  --catchDepth;
}
