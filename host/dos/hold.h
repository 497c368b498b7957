// The held file: what the last check for writing found (OpenFile with
// OF_EXIST and write access), so that every later step of a wipe acts on
// that same directory and file, or stops. The check opens the file's
// directory and keeps it open; later calls in that DOS directory act in it,
// by the file's name there. The path is resolved once, by the check: the
// held file's own steps act in the directory it found, wherever the path
// leads by then; a call that changes another name there must find the path
// still leading to it. Opens of the held file go through a descriptor of it
// that the hold has (the check's own, or one that its holder lends); a step
// on its name finds the file there first. A step that finds another file
// under the held name, or a change elsewhere finds another directory under
// the path, breaks the hold: every step after it stops.
#pragma once

#include <optional>
#include <string>

#include <sys/stat.h>

#include "host/dos/fault.h"
#include "host/dos/fd.h"
#include "host/dos/internal.h"
#include "host/dos/result.h"

namespace host::core {

// Where a file call acts: by its path (dirFd the drive's root, name the
// path's system form), or by its name in the held directory.
struct Place {
    int dirFd = -1;
    const char* name = nullptr;
    bool heldFile = false;     // it names the held file
    bool inDirectory = false;  // dirFd is the file's own directory, name its name there
    // The status of the file's directory, when it was looked at.
    std::optional<struct ::stat> dirStat;
};

// Finds where a call on `path` acts. A call in the held directory acts in
// that directory; when it changes anything (`changes`) under a name other
// than the held file's, the path must still lead there: when it leads
// elsewhere the hold breaks. The fault when the call must not act: the
// directory changed, or an earlier step found it or the file changed.
Result<Place> Locate(const ResolvedPath& path, bool changes);

// A directory opened (O_PATH) for a check, with its status.
struct Directory {
    Fd fd;
    struct ::stat status {};
    // The last check in it found that we may delete from it, and its mode
    // and owners are as they were then.
    bool deletable = false;
};

// Starts holding the file `file` named `name` in the directory `dir` (which
// the hold now owns), the DOS directory `dosDir`, found at `systemDir` from
// the drive's root `rootFd`.
void StartHold(Directory dir, int rootFd, const std::string& systemDir, const struct ::stat& file,
               const std::string& dosDir, const std::string& name);
// The held directory's device and inode; false when nothing is held.
bool HeldDirectory(dev_t& dev, ino_t& ino);
// Whether an entry is the held file.
bool IsHeldFile(const struct ::stat& st);
// The held file is now called `name` in its directory.
void HeldFileRenamed(const std::string& name);
// Marks the hold broken: a step found another file under the held name.
void BreakHold();
// Lets go of the held file and its directory. The directory stays open,
// for the next check in it (OpenCheckedDirectory).
void ReleaseHold();

// The check's own descriptor of the held file, opened for writing alone
// under a lease (taken when LeaseBreaksSoFar() gave `since`): kept, lease
// and all, for the open that overwrites it, so that no other process comes
// in between and the file is not opened twice.
void KeepCheckedFile(Fd fd, unsigned since);
struct CheckedFile {
    Fd fd;
    unsigned since = 0;
    struct ::stat status {};  // the file's, as the check found it
};
// The descriptor kept by the check, now the caller's; none when none is.
CheckedFile TakeCheckedFile();

// A descriptor of the held file (open for reading and writing) that its
// holder keeps open and lends until the hold ends: later opens of the held
// file go through it.
void LendHeldFile(int fd);
// The descriptor lent, or -1.
int LentHeldFile();
// The descriptor is closed by its holder: no longer lent.
void WithdrawLentFile(int fd);
// The held file's status as the check found it.
struct ::stat HeldFileStatus();

// The directory `systemDir` from the drive's root `rootFd`, opened for a
// check: the directory of the last hold again when the path still leads to
// it, else opened afresh (and then it must be the directory that the path
// led to when looked at).
Result<Directory> OpenCheckedDirectory(int rootFd, const char* systemDir);
// Closes the directory that the last hold left open.
void ForgetCheckedDirectory();

}  // namespace host::core
