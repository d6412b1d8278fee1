// Names of files built from outside data (an order number from the
// delivery-date file, a document name a caller passes).
#pragma once

#include <Pevra/B_String.h>

namespace q6 {

// A name that must not reach the file system as the name of a file in one
// folder: empty, starting with ".", holding "..", a path separator, a drive
// colon, a wildcard, a blank (the record manager's end mark) or a control
// character.
bool dateinameUnsicher(const B_String& name);

}  // namespace q6
