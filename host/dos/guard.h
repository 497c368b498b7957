// The guarded open and delete: only regular files are ever opened or
// deleted. An entry is looked at without following links, opened without
// following links, and the opened file must be the very entry looked at.
#pragma once

#include <string>

#include <sys/stat.h>

#include "host/dos/fault.h"
#include "host/dos/fd.h"
#include "host/dos/internal.h"
#include "host/dos/result.h"
#include "host/writebehind.h"

namespace host::core {

// What OpenRegular is asked for.
struct OpenRequest {
    int accessFlags = 0;     // O_RDONLY, O_WRONLY or O_RDWR
    bool deletable = false;  // the directory must let us delete it
    bool create = false;     // make it when missing
    bool truncate = false;   // cut to length 0 once opened
    bool append = false;
    bool exclusive = false;   // no other name, no other opener (a write lease)
    bool startsHold = false;  // a check: hold on to the file and its directory
};

// Whether a write lease was taken on a file opened; when one was asked for
// (`exclusive`) but not to be had, why not (an errno).
struct Lease {
    bool held = false;
    int unavailable = 0;
    unsigned since = 0;  // LeaseBreaksSoFar() just before it was taken
};

// How many lease breaks this process has been told of so far.
unsigned LeaseBreaksSoFar();
// Whether the write lease that `fd` took when LeaseBreaksSoFar() gave
// `since` is still whole: no other process has opened the file since. Asked
// of the system only when a break has been told since (or breaks are not
// counted, another handler having SIGIO).
bool LeaseStillWhole(int fd, unsigned since);

// A regular file that OpenRegular opened: by a descriptor of its own, or
// through the held file's descriptor that its holder lends (`lent`, not
// to be closed by the handle).
struct Opened {
    Fd fd;
    Lease lease;
    struct ::stat status {};  // the file's, as opened
    int lent = -1;

    int Descriptor() const { return lent >= 0 ? lent : fd.Get(); }
};

// Opens the regular file at `path` as asked.
Result<Opened> OpenRegular(const ResolvedPath& path, const OpenRequest& request);

// Deletes the regular file at `path`; in the held directory only the file
// that is there, and the held file only when it is still the one found.
// Whatever a handle holds written for the file goes to it first. A file
// whose data wait in `batch` is removed by the batch once they are on the
// device (`tag` and `flags` as for BatchDelete); `waits` tells whether its
// name was handed to the batch.
Fault DeleteRegular(const ResolvedPath& path, Batch::State* batch = nullptr, int tag = 0,
                    UINT flags = 0, bool* waits = nullptr);

// Why an open for writing alone (OF_SHARE_EXCLUSIVE) had to go on without
// a lease, so that another process could have it open unseen, in words.
std::string NoLeaseWords(int error);

// Renames `from` in the directory open at fromDir to `to` in toDir, never
// replacing an entry there: one renameat2 without replacing, or where the
// file system has none (FUSE, some network file systems), a second name
// and then the old one removed.
Fault RenameNoReplace(int fromDir, const char* from, int toDir, const char* to);

// What an entry that is not a regular file is, in the host's words ("is a
// directory", "is a symbolic link", "is a FIFO", "is a socket", "is a
// device"; "not a regular file" for any other kind).
const char* KindWords(mode_t mode);
// The guarded open's refusal of such an entry: a directory and a link are
// named, every other kind is "not a regular file".
const char* KindRefusal(mode_t mode);

}  // namespace host::core
