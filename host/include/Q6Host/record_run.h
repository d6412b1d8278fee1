// A run over many records (the booking run, dunning, the capture of every
// document of a kind): while a RecordRun lives, the record manager's writes
// need not reach the disk one by one. They become durable together: every
// 50 ms, before the runtime deletes, renames or replaces a plain file (so a
// delivery-date file is replaced only after the bookings it drops are
// durable), and when the run ends. A process killed or a power cut loses at
// most what was written since the last of these points, never a file.
// finish() ends the run and throws when one of these points failed (a sync
// the system refused), so that the run is not reported done.
#pragma once

namespace q6host {

class RecordRun {
 public:
  RecordRun();
  ~RecordRun();
  RecordRun(const RecordRun&) = delete;
  RecordRun& operator=(const RecordRun&) = delete;
  void finish();

 private:
  bool finished_ = false;
};

}  // namespace q6host
