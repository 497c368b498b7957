// tirvane-wipe --free-space: the free space of a file system wiped.
#pragma once

#include "companion/options.h"
#include "companion/receipt.h"

namespace companion {

// Fills the free space of the file system that holds options.freeSpace
// with the overwrite's pattern and removes the fill, telling on standard
// error how it went, and in the receipt when there is one. Returns the exit
// status.
int WipeFreeSpace(const Options& options, Receipt* receipt);

}  // namespace companion
