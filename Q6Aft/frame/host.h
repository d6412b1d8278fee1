// The host's services as the module sees them. A host application provides
// these symbols (ours is libQ6Host.so); the module depends on nothing else of
// the host. Scalar inputs are passed by value, outputs by reference.
#pragma once

#include <Pevra/Pevra.h>
#include <Q6Aft/records/forward.h>

#include <cstdint>

// The host context: what the module shares with the host across calls.
class Q_Global {
 public:
  Q_Global();
  virtual ~Q_Global();

  // The context of this process; a host installs its own with SetActive.
  static Q_Global* GetActive();
  static void SetActive(Q_Global* context);

  int32_t& GetFehlerZeileL() { return fehlerZeile_; }
  // Local-subroutine counter; rests at 1.
  int32_t& GetStackIndex() { return stackIndex_; }
  // Area paths 1..3 (1: above "AUF\", 2: order management, 3: collating
  // sequence and surcharge file).
  B_Array<B_String, B_ArrayChecked>& GetBereichS() { return bereich_; }
  // Position blocks 1..20 (5: open document, 15: scratch, 17: capture mode).
  B_Array<B_String, B_ArrayChecked>& GetPosBlockS() { return posBlock_; }
  B_String& GetHpS() { return hp_; }
  B_String& GetAnzeigeS() { return anzeige_; }

 private:
  int32_t fehlerZeile_ = 0;
  int32_t stackIndex_ = 1;
  B_Array<B_String, B_ArrayChecked> bereich_;
  B_Array<B_String, B_ArrayChecked> posBlock_;
  B_String hp_;
  B_String anzeige_;
};

// Saves the local-subroutine counter of the context on entry and puts it back
// on every exit, so an error that leaves an operation mid-subroutine does not
// leak nesting into the next call.
class QSaveGosubStack {
 public:
  QSaveGosubStack();
  ~QSaveGosubStack();
  QSaveGosubStack(const QSaveGosubStack&) = delete;
  QSaveGosubStack& operator=(const QSaveGosubStack&) = delete;

 private:
  int32_t saved_;
};

// One record-manager call. The data buffer is named by its address token
// halves; key text and position block travel as runtime strings.
void P_btrvfar(short operation, short& status, B_String& posBlock, short addrLo, short addrHi,
               short& dataLength, B_String& key, short keyNumber, bool final);

// Fills a record of fixed texts from the text store (key e.g. "AUFVWBTR" and
// block 1 spelled "AUFVWBTR1"; see docs/installation.md).
void P_fuellentext(short addrLo, short addrHi, const B_String& textKey, short byteLength);
// Fills a record with blanks (note the order: high half first).
void P_fillblank(short addrHi, short addrLo, long byteLength);

// Message box: `answer` goes in with a default and comes back with the
// user's answer ("2" = no). Lines are elements 1.. of `lines`.
void P_alertbox(B_String& answer, short a, short b, short c, B_Array<B_String, B_ArrayChecked>& lines,
                const B_String& title, const B_String& extra, short d);
void P_statuszeile(const B_String& text, const B_String& second);

// System-data texts 0..5; status 0 = read.
void P_sd0_lesen(B_Array<B_String, B_ArrayChecked>& texts, short& status);
// General-settings record by number into `record` (a text); status > 0 = failure.
void P_allgint0_satzausallgstatlesen0(B_String& record, short recordNumber, short zero, short& status);

// The currency table entry of a key; status 0 = found.
void P_hiwut_lesewaehrung(const B_String& key, B_Array<waehrungtype, B_ArrayChecked>& entry, short& status);
// Hands an order to the capacity planning; true when it was taken.
bool callkapa(B_Array<uebcallkapaaufruf, B_ArrayChecked>& request);

// Windows INI reading.
unsigned int GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue,
                                   const char16_t* fileName);
