// The journals of the file systems that a run renamed files on: a journal
// keeps copies of the directory blocks it wrote, and so the names a file
// had, until it wraps round. ext4's can be checkpointed and zero-filled
// (EXT4_IOC_CHECKPOINT, Linux 5.14, root only); other journals can only be
// named. For the console companion; not for the program.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/types.h"

namespace host {

enum class JournalOutcome {
    Cleared,        // ext4: checkpointed and its journal zero-filled
    NoJournal,      // ext2, ext3 or ext4 without a journal: nothing to clear
    Ready,          // ext4 that would be cleared: asked only (Survey)
    NotPrivileged,  // ext4 with a journal (or one cannot tell), without CAP_SYS_ADMIN
    NotSupported,   // ext4, on a kernel without the call
    OtherType,      // not ext4: see `names`
    Failed,         // the call failed, or the place could not be opened: see `cause`
};

// What may still hold the old names once the outcome is in.
enum class NamesKept {
    No,         // nothing known: the directory alone held them
    Journal,    // a journal that was not cleared (ext4 not cleared, XFS, JFS, ...)
    OldCopies,  // copy-on-write or log-structured: old copies of the directories
};

struct JournalResult {
    unsigned long long fileSystem = 0;  // as OverwriteReach::fileSystem; 0 when not reached
    JournalOutcome outcome = JournalOutcome::Failed;
    NamesKept names = NamesKept::No;
    std::string typeName;    // as mounted: "ext4", "xfs", "tmpfs", "fuse.bindfs", ...
    std::string mountPoint;  // where it is mounted; else a directory on it; "" when not reached
    std::string cause;       // for Failed: what went wrong
};

// The file systems that a run touched, each with a directory on it held
// open, so that its journal can be cleared once the last name is gone, even
// where the directory itself has gone meanwhile.
class Journals {
public:
    Journals() = default;
    ~Journals();
    Journals(const Journals&) = delete;
    Journals& operator=(const Journals&) = delete;

    // Notes the file system of the directory that holds the entry at the DOS
    // path (the entry itself need not exist), holding a descriptor of that
    // directory the first time. Returns the file system's id (as
    // OverwriteReach::fileSystem has it), or 0 when the directory cannot be
    // reached.
    unsigned long long Touch(const char* dosPath);
    // The same for the place a DOS path names: the directory itself, or the
    // directory that holds the file (a link is not followed). 0, errno set,
    // when it cannot be reached.
    unsigned long long TouchPlace(const char* dosPath);
    // The same as Touch, for the file open at `file` (as `dosPath`): without
    // a look when the file system it is on is held already.
    unsigned long long TouchFile(HFILE file, const char* dosPath);

    // Clears the journal of each file system touched that has one that can
    // be cleared, once each (a later call asks only for the file systems
    // touched since), and lets go of their directories. One result per file
    // system, in the order they were first touched.
    std::vector<JournalResult> ClearAll();
    // The same, asking only: what ClearAll would do (Ready where it would
    // clear), without clearing anything. The directories stay held.
    std::vector<JournalResult> Survey();

    // The last result for the file system that Touch gave `fileSystem` for;
    // nullptr before ClearAll or Survey reached it.
    const JournalResult* Outcome(unsigned long long fileSystem) const;

private:
    struct Held {
        unsigned long long fileSystem;
        int fd;
        bool pathOnly;            // held by its path only: it could not be read
        JournalResult described;  // its type and mount, found when first held
    };
    unsigned long long HoldDirectory(int rootFd, const std::string& dir);
    std::vector<JournalResult> Run(bool clear);
    std::vector<Held> held_;
    std::map<unsigned long long, JournalResult> results_;
};

// Clears the journal of the file system that holds the DOS path: the
// directory it names, or the directory that holds the file it names.
JournalResult ClearJournal(const char* dosPath);

}  // namespace host
