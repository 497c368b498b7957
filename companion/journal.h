// What tirvane-wipe says of the journals that may keep the old names of the
// files it wiped, and --clear-journal.
#pragma once

#include <string>
#include <vector>

#include "host/journal.h"

namespace companion {

// --clear-journal: clears the journal of the file system that holds
// `hostPath` (an absolute path), known to the user as `shown`. Returns the
// exit status: 0 cleared (or no journal to clear), 1 the call failed, 3
// refused (not privileged, not ext4, a kernel without the call). The
// outcome goes to `result` when given (fileSystem 0 when PATH was not
// reached).
int ClearJournalCommand(const std::string& shown, const std::string& hostPath, bool quiet,
                        host::JournalResult* result = nullptr);

// After a TopSecret run, once the last name is gone: tells, once per file
// system, what may still keep the old names (notes, unless `quiet`), and a
// clearing that failed. False when one failed.
bool TellJournals(const std::vector<host::JournalResult>& results, bool quiet);

}  // namespace companion
