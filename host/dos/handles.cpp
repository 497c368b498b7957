// The handle table and the _l calls on handles; the window of each handle
// is filewindow.cpp's.

#include "host/dos/handles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/behind.h"
#include "host/dos/calls.h"
#include "host/dos/fd.h"
#include "host/dos/filewindow.h"
#include "host/dos/guard.h"
#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/dos/sys.h"
#include "host/kernel.h"

namespace host {
namespace core {
namespace {

constexpr int kFirstHandle = 5;
constexpr int kLastHandle = 1024;

// Grown as handles are taken, up to the last: an entry stays where it is
// while others are added.
std::deque<OpenHandle>& Handles() {
    static std::deque<OpenHandle> handles;
    return handles;
}
constexpr std::size_t kHandles = kLastHandle - kFirstHandle + 1;

int g_openCount = 0;

// Whether the handle's file is the entry with this device and inode.
bool IsFile(OpenHandle& h, dev_t dev, ino_t ino) {
    // Asked once and kept, since a descriptor stays on its file even when the name goes. A failed
    // fstat counts as no match.
    if (!h.identified) {
        struct stat st;
        if (sys::Fstat(h.fd, &st) != 0) {
            return false;
        }
        h.dev = st.st_dev;
        h.ino = st.st_ino;
        h.identified = true;
    }
    return h.dev == dev && h.ino == ino;
}

// From now on the handle goes straight to the system, at its position.
Fault GoStraight(OpenHandle& h) {
    if (!h.cached) {
        return Fault{};
    }
    if (Fault fault = WriteBack(h)) {
        return fault;
    }
    if (const Result<off_t> at = Seek(h.fd, h.position, SEEK_SET); !at.ok()) {
        return at.fault();
    }
    ReleaseWindow(h);
    h.cached = false;
    return Fault{};
}

// Neither writes back nor closes the descriptor: the caller must have copied h.fd or passed it on,
// since it is lost here.
void Unregister(OpenHandle& h) {
    ReleaseWindow(h);
    h.open = false;
    h.fd = -1;
    --g_openCount;
}

// Brings the file's data to the device.
Fault Commit(int fd) {
    const Fault flushed = FlushData(fd);
    if (!flushed) {
        return Fault{};
    }
    if (flushed.error != EINVAL && flushed.error != ENOSYS && flushed.error != EOPNOTSUPP) {
        return flushed;
    }
    return FlushFile(fd);
}

int ReadStraight(OpenHandle& h, char* out, std::size_t want, Fault& fault) {
    std::size_t done = 0;
    while (done < want) {
        const Result<std::size_t> n = Read(h.fd, out + done, want - done);
        if (!n.ok()) {
            // A short count means the end of the file; a failure is none.
            fault = n.fault();
            return -1;
        }
        if (n.value() == 0) {
            break;
        }
        done += n.value();
    }
    return static_cast<int>(done);
}

int WriteStraight(OpenHandle& h, const char* in, std::size_t want, Fault& fault) {
    h.watch.straight = true;
    std::size_t done = 0;
    while (done < want) {
        const Result<std::size_t> n = Write(h.fd, in + done, want - done);
        if (!n.ok()) {
            fault = n.fault();
            return done > 0 ? static_cast<int>(done) : -1;
        }
        done += n.value();
    }
    return static_cast<int>(done);
}

}  // namespace

OpenHandle* FindHandle(HFILE file) {
    if (file < kFirstHandle || file > kLastHandle) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(file - kFirstHandle);
    if (index >= Handles().size()) {
        return nullptr;
    }
    OpenHandle& h = Handles()[index];
    return h.open ? &h : nullptr;
}

// Sets the fault itself, so a caller just returns -1 on nullptr. Seeking and closing use
// FindHandle instead and still work after an interruption.
OpenHandle* HandleToUse(HFILE file, const char* call) {
    OpenHandle* h = FindHandle(file);
    if (h == nullptr) {
        SetFault(SystemFault(EBADF, call));
    } else if (Interrupted()) {
        SetFault(Refusal(kInterrupted));
        h = nullptr;
    }
    return h;
}

bool DriveHasOpenHandle(char letter) {
    if (g_openCount == 0) {
        return false;
    }
    for (const OpenHandle& h : Handles()) {
        // A drive of 0 means none was noted, and such a handle matches no letter.
        if (h.open && h.drive != 0 && h.drive == letter) {
            return true;
        }
    }
    return false;
}

HFILE RegisterHandle(int fd, bool changed, bool leased, bool cached) {
    std::deque<OpenHandle>& handles = Handles();
    if (g_openCount == static_cast<int>(handles.size()) && handles.size() < kHandles) {
        handles.emplace_back();
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (!handles[i].open) {
            OpenHandle& h = handles[i];
            h = OpenHandle{};
            h.open = true;
            h.fd = fd;
            h.changed = changed;
            h.leased = leased;
            h.cached = cached;
            ++g_openCount;
            return kFirstHandle + static_cast<HFILE>(i);
        }
    }
    return HFILE_ERROR;
}

Fault Settle(OpenHandle& h) { return h.cached ? WriteBack(h) : Fault{}; }

FILEPOS Length(OpenHandle& h, Fault& fault) {
    const Result<struct stat> st = StatOf(h.fd);
    if (!st.ok()) {
        fault = st.fault();
        return -1;
    }
    FILEPOS length = st.value().st_size;
    const Window& w = h.window;
    if (h.cached && w.loaded && w.length > 0) {
        length = std::max(length, w.start + static_cast<FILEPOS>(w.length));
    }
    return length;
}

// Must run before `fd` is registered, or the new handle would match itself. It stops at the first
// fault; handles handled before that stay settled or switched.
Fault ShareWithOpenHandles(int fd, bool look, bool& shared, const struct stat* opened) {
    shared = false;
    if (g_openCount == 0) {
        return Fault{};
    }
    struct stat st {};
    if (opened != nullptr) {
        st = *opened;
    } else if (sys::Fstat(fd, &st) != 0) {
        return Fault{};  // the open itself found the file; nothing to share
    }
    for (OpenHandle& h : Handles()) {
        if (h.open && IsFile(h, st.st_dev, st.st_ino)) {
            if (Fault fault = look ? Settle(h) : GoStraight(h)) {
                return fault;
            }
            shared = true;
        }
    }
    return Fault{};
}

Fault WriteBackFile(dev_t dev, ino_t ino) {
    if (!AnyDirtyWindow()) {
        return Fault{};
    }
    for (OpenHandle& h : Handles()) {
        if (h.open && Dirty(h.window) && IsFile(h, dev, ino)) {
            if (Fault fault = WriteBack(h)) {
                return fault;
            }
        }
    }
    return Fault{};
}

void CloseAllHandles() {
    for (OpenHandle& h : Handles()) {
        if (h.open) {
            if (!h.lent) {
                sys::Close(h.fd);
            }
            Unregister(h);
        }
    }
}

int OpenHandleCount() { return g_openCount; }

}  // namespace core

using core::Fault;

int _lread(HFILE file, void* buffer, UINT count) {
    core::ClearFault();
    if (buffer == nullptr && count != 0) {
        core::SetFault(core::SystemFault(EBADF, "read"));
        return -1;
    }
    core::OpenHandle* h = core::HandleToUse(file, "read");
    if (h == nullptr) {
        return -1;
    }
    // The count comes back as an int, so a larger request is cut to INT_MAX.
    std::size_t want = count > static_cast<UINT>(INT_MAX) ? INT_MAX : count;
    char* out = static_cast<char*>(buffer);
    Fault fault;
    int done = h->cached ? core::ReadThroughWindow(*h, out, want, fault)
                         : core::ReadStraight(*h, out, want, fault);
    core::SetFault(fault);
    return done;
}

int _lwrite(HFILE file, const void* buffer, UINT count) {
    core::ClearFault();
    core::OpenHandle* h = core::HandleToUse(file, "write");
    if (h == nullptr) {
        return -1;
    }
    if (core::seams::WriteFails()) {
        core::SetFault(core::SystemFault(EIO, "write"));
        return -1;
    }
    if (count == 0) {
        core::seams::WriteDone();
        return 0;
    }
    if (buffer == nullptr) {
        core::SetFault(core::SystemFault(EFAULT, "write"));
        return -1;
    }
    std::size_t want = count > static_cast<UINT>(INT_MAX) ? INT_MAX : count;
    const char* in = static_cast<const char*>(buffer);
    h->changed = true;
    Fault fault;
    int done = h->cached ? core::WriteThroughWindow(*h, in, want, fault)
                         : core::WriteStraight(*h, in, want, fault);
    core::SetFault(fault);
    if (done == static_cast<int>(want)) {
        core::seams::WriteDone();
    }
    return done;
}

FILEPOS _llseek(HFILE file, FILEPOS offset, int origin) {
    core::ClearFault();
    core::OpenHandle* h = core::FindHandle(file);
    if (h == nullptr || origin < 0 || origin > 2) {
        core::SetFault(core::SystemFault(h == nullptr ? EBADF : EINVAL, "lseek"));
        return -1;
    }
    if (!h->cached) {
        const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        const core::Result<off_t> at = core::Seek(h->fd, offset, whence[origin]);
        if (!at.ok()) {
            core::SetFault(at.fault());
            return -1;
        }
        return static_cast<FILEPOS>(at.value());
    }
    Fault fault;
    FILEPOS base = 0;
    if (origin == 1) {
        base = h->position;
    } else if (origin == 2) {
        base = core::Length(*h, fault);
        if (base < 0) {
            core::SetFault(fault);
            return -1;
        }
    }
    FILEPOS at = 0;
    const bool overflow = __builtin_add_overflow(base, offset, &at);
    if (overflow || at < 0) {
        core::SetFault(core::SystemFault(overflow ? EOVERFLOW : EINVAL, "lseek"));
        return -1;
    }
    // Leaving the window takes what was written in it to the file.
    if (!core::Inside(h->window, at) && (fault = core::WriteBack(*h))) {
        core::SetFault(fault);
        return -1;
    }
    h->position = at;
    return at;
}

namespace core {
namespace {

// Closes the handle; with a batch, the data of a handle written to wait in
// it instead of going to the device now.
HFILE CloseHandle(HFILE file, Batch::State* batch, int tag) {
    ClearFault();
    OpenHandle* found = FindHandle(file);
    if (found == nullptr) {
        SetFault(SystemFault(EBADF, "close"));
        return HFILE_ERROR;
    }
    OpenHandle& h = *found;
    Fault fault = WriteBack(h);
    // A lease that is no longer whole: another process opened the file
    // meanwhile (and waits for this close), so it may have seen or written
    // part of it.
    if (h.leased && !LeaseStillWhole(h.fd, h.leaseSince)) {
        fault = Refusal(kInUse, kErrSharing);
    }
    // Into the batch: the data wait for the device with the others of
    // their batch, and the lease with them.
    if (!fault && h.changed && batch != nullptr && !h.lent) {
        if (DeferCommit(*batch, h, tag)) {
            Unregister(h);
            return 0;
        }
    }
    int fd = h.fd;
    bool changed = h.changed;
    const bool lent = h.lent;
    Unregister(h);
    if (changed) {
        if (Fault committed = Commit(fd)) {
            fault = committed;
        } else {
            seams::CountCommit();
        }
    }
    if (!lent) {
        if (const Fault closed = Close(Fd(fd)); closed && closed.error != EINTR) {
            fault = closed;
        }
    }
    SetFault(fault);
    return fault ? HFILE_ERROR : 0;
}

}  // namespace
}  // namespace core

HFILE _lclose(HFILE file) { return core::CloseHandle(file, nullptr, 0); }

HFILE BatchClose(Batch* batch, HFILE file, int tag) {
    return core::CloseHandle(file, batch != nullptr ? &batch->state() : nullptr, tag);
}
}  // namespace host
