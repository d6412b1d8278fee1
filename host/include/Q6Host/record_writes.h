// What the record-manager call has written in this process: a host that calls
// an operation of the module can tell from the counts before and after whether
// it inserted or updated a record, whatever others did meanwhile.
#pragma once

#include <cstdint>

namespace q6host {

struct RecordWrites {
  uint64_t inserts = 0, updates = 0, deletes = 0;  // successful calls
};

RecordWrites recordWrites();

}  // namespace q6host
