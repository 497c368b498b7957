// What the windowed half of the host (host/gui) takes from the DOS half:
// the tests' resets, the reading of DOS directories for its listings, and
// the drives substituted for dropped files. No POSIX header comes with it.
#pragma once

#include "host/dos/dirread.h"
#include "host/dos/subst.h"

namespace host::core {

// Adds a reset to those that testing::ResetHost calls: each table of the
// host registers the one that empties it.
void AddReset(void (*reset)());

}  // namespace host::core
