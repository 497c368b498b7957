// The table of open file handles. As a disk cache did under MS-DOS, each
// handle keeps a window of its file in memory: reads fill it with one large
// read and are served from it, seeks inside it only move a number, and
// writes land in it. What was written goes to the file in one write when
// the position leaves the window, before anything that looks at or changes
// the file on the disk, and at the close; a write-back that fails makes the
// call that needed it fail. A file open through two handles at once is read
// and written straight through both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/types.h>

#include "host/dos/fault.h"
#include "host/types.h"

namespace host::core {

// The window: a stretch of the file at a multiple of its size.
inline constexpr std::size_t kWindowSize = std::size_t{1} << 20;

struct Window {
    char* bytes = nullptr;      // kWindowSize bytes, or none yet
    bool loaded = false;        // holds the stretch at `start`
    FILEPOS start = 0;          // the file offset of bytes[0]
    std::size_t length = 0;     // bytes that stand for the file from `start`;
                                // fewer than kWindowSize only where the file ends
    Fault endFault;             // the read that filled it failed at `length`
    std::size_t dirtyFrom = 0;  // [dirtyFrom, dirtyTo): written, not yet
    std::size_t dirtyTo = 0;    // on the disk
};

// A stretch of a file as written back, with a hash of its bytes.
struct WrittenRange {
    FILEPOS at = 0;
    std::size_t length = 0;
    std::uint64_t hash = 0;
};

// Where a stretch of a file lies on the device (FIEMAP).
struct Extent {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
    std::uint32_t flags = 0;
};

// What a verification of the overwrite needs: the blocks the file had
// before it was written, and what was written where.
struct WriteWatch {
    bool on = false;
    bool extentsKnown = false;  // the file system told where the blocks lay
    std::vector<Extent> before;
    std::vector<WrittenRange> written;
    bool straight = false;  // written past the window too: what went where is not known
};

struct OpenHandle {
    bool open = false;
    int fd = -1;
    bool changed = false;     // written to, or its size changed
    bool leased = false;      // holds a write lease: no other opener until the close
    unsigned leaseSince = 0;  // LeaseBreaksSoFar() when it was taken
    // The descriptor is lent by the held file's holder (see hold.h): the
    // handle's close leaves it open.
    bool lent = false;
    int noLease = 0;  // asked for one, but none was to be had: why (an errno)
    // Open for an overwrite that writes over whatever it reads (see
    // BatchWatch): the window is not read from the file when it is loaded;
    // reads through it tell how far the file goes, and give zeros where
    // nothing was written. The file's own bytes are read only into a gap
    // that writes leave inside what the window is to write back.
    bool overwriting = false;
    // Through the window, with the position kept here; otherwise straight
    // to the system, which keeps the position (write-only and appending
    // handles, and a file open twice).
    bool cached = false;
    FILEPOS position = 0;
    Window window;
    bool identified = false;  // dev and ino are known
    dev_t dev = 0;
    ino_t ino = 0;
    // The file's size when it was opened under a lease, which keeps every
    // other writer off: reading stops there without asking again. -1 when
    // not known.
    FILEPOS leasedSize = -1;
    char drive = 0;    // the drive letter it was opened through
    WriteWatch watch;  // with write-behind's verification only
};

// The open handle, or nullptr.
OpenHandle* FindHandle(HFILE file);
// The open handle that a call reads, writes or changes the file through;
// nullptr, with the call's fault set, when the handle is not open (EBADF,
// told as `call`'s) or a signal has come.
OpenHandle* HandleToUse(HFILE file, const char* call);
// Enters an open descriptor in the table: its handle, or HFILE_ERROR when
// the table is full.
HFILE RegisterHandle(int fd, bool changed, bool leased, bool cached);
// Writes the window's unwritten bytes to the file.
Fault WriteBack(OpenHandle& h);
// Forgets what the window holds (written back first).
void Forget(OpenHandle& h);
// A handle that must see the disk: its window written back.
Fault Settle(OpenHandle& h);
// The file's length as the handle sees it, or -1 with the fault.
FILEPOS Length(OpenHandle& h, Fault& fault);
// Before the file at `fd` is opened once more: every handle already open on
// it writes back its window, and unless the new handle is only a look, they
// all go straight to the system from now on, so that each sees what the
// others write. `shared` tells whether any was open.
// `opened` is the file's status when the caller has it.
Fault ShareWithOpenHandles(int fd, bool look, bool& shared, const struct ::stat* opened = nullptr);
// Before a file is renamed or deleted: whatever a handle holds written for
// the file with this device and inode goes to it.
Fault WriteBackFile(dev_t dev, ino_t ino);
// Closes every handle, for the tests' reset.
void CloseAllHandles();
// How many handles are open.
int OpenHandleCount();
// A hash of the bytes, to compare what is read back with what was written.
std::uint64_t HashBytes(const char* bytes, std::size_t count);
// Where the blocks of the open file lie; false when the file system cannot
// say. With `sync`, its data go to the device first.
bool ReadExtents(int fd, bool sync, std::vector<Extent>& extents);

}  // namespace host::core
