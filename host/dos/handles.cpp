// The handle table, the windows, and the _l calls on handles.

#include "host/dos/handles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/behind.h"
#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/dos/sys.h"
#include "host/kernel.h"

namespace host {
namespace core {
namespace {

constexpr int kFirstHandle = 5;
constexpr int kLastHandle = 1024;
constexpr std::size_t kWindowAlignment = 4096;

std::vector<OpenHandle>& Handles() {
    static std::vector<OpenHandle> handles(kLastHandle - kFirstHandle + 1);
    return handles;
}

int g_openCount = 0;
int g_dirtyWindows = 0;         // handles whose window holds unwritten bytes
char* g_spareWindow = nullptr;  // the window of a closed handle, for the next

// Whether the handle's file is the entry with this device and inode.
bool IsFile(OpenHandle& h, dev_t dev, ino_t ino) {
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

bool Dirty(const Window& w) { return w.dirtyTo > w.dirtyFrom; }

void MarkClean(Window& w) {
    if (Dirty(w)) {
        --g_dirtyWindows;
    }
    w.dirtyFrom = 0;
    w.dirtyTo = 0;
}

void ReleaseWindow(OpenHandle& h) {
    MarkClean(h.window);
    Forget(h);
    if (h.window.bytes != nullptr) {
        if (g_spareWindow == nullptr) {
            g_spareWindow = h.window.bytes;
        } else {
            ::operator delete(h.window.bytes, std::align_val_t(kWindowAlignment));
        }
        h.window.bytes = nullptr;
    }
}

// Fills the (clean) window with the stretch of the file around `at`, in one
// read. A fault when nothing could be read.
Fault Load(OpenHandle& h, FILEPOS at) {
    Window& w = h.window;
    Forget(h);
    if (w.bytes == nullptr) {
        if (g_spareWindow != nullptr) {
            w.bytes = g_spareWindow;
            g_spareWindow = nullptr;
        } else {
            w.bytes = static_cast<char*>(
                ::operator new(kWindowSize, std::align_val_t(kWindowAlignment), std::nothrow));
            if (w.bytes == nullptr) {
                return SystemFault(ENOMEM, "read");
            }
        }
    }
    w.start = at - at % static_cast<FILEPOS>(kWindowSize);
    if (h.overwriting) {
        FILEPOS size = h.leasedSize >= 0 && !h.changed ? h.leasedSize : -1;
        if (size < 0) {
            struct stat st;
            if (sys::Fstat(h.fd, &st) != 0) {
                return LastSystemFault();
            }
            size = st.st_size;
        }
        w.length = size > w.start ? static_cast<std::size_t>(std::min<FILEPOS>(
                                        size - w.start, static_cast<FILEPOS>(kWindowSize)))
                                  : 0;
        std::memset(w.bytes, 0, w.length);
        w.loaded = true;
        return Fault{};
    }
    std::size_t done = 0;
    while (done < kWindowSize) {
        ssize_t n = sys::Pread(h.fd, w.bytes + done, kWindowSize - done,
                               w.start + static_cast<FILEPOS>(done));
        if (n < 0) {
            if (done == 0) {
                return LastSystemFault();
            }
            w.endFault = LastSystemFault();
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
        if (h.leasedSize >= 0 && !h.changed &&
            w.start + static_cast<FILEPOS>(done) >= h.leasedSize) {
            break;
        }
    }
    w.length = done;
    w.loaded = true;
    return Fault{};
}

bool Inside(const Window& w, FILEPOS at) {
    return w.loaded && at >= w.start && at - w.start < static_cast<FILEPOS>(kWindowSize);
}

// Makes the window hold the stretch around the position: the old one is
// written back and the new one read.
Fault Reach(OpenHandle& h) {
    if (Inside(h.window, h.position)) {
        return Fault{};
    }
    if (Fault fault = WriteBack(h)) {
        return fault;
    }
    return Load(h, h.position);
}

// From now on the handle goes straight to the system, at its position.
Fault GoStraight(OpenHandle& h) {
    if (!h.cached) {
        return Fault{};
    }
    if (Fault fault = WriteBack(h)) {
        return fault;
    }
    if (sys::Lseek(h.fd, h.position, SEEK_SET) < 0) {
        return LastSystemFault();
    }
    ReleaseWindow(h);
    h.cached = false;
    return Fault{};
}

void Unregister(OpenHandle& h) {
    ReleaseWindow(h);
    h.open = false;
    h.fd = -1;
    --g_openCount;
}

// Brings the file's data to the device.
Fault Commit(int fd) {
    if (sys::Fdatasync(fd) == 0) {
        return Fault{};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return LastSystemFault();
    }
    return sys::Fsync(fd) == 0 ? Fault{} : LastSystemFault();
}

int ReadStraight(OpenHandle& h, char* out, std::size_t want, Fault& fault) {
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = sys::Read(h.fd, out + done, want - done);
        if (n < 0) {
            // A short count means the end of the file; a failure is none.
            fault = LastSystemFault();
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

int ReadThroughWindow(OpenHandle& h, char* out, std::size_t want, Fault& fault) {
    Window& w = h.window;
    std::size_t done = 0;
    while (done < want) {
        if ((fault = Reach(h))) {
            return -1;
        }
        std::size_t at = static_cast<std::size_t>(h.position - w.start);
        if (at >= w.length) {
            if (w.endFault) {
                fault = w.endFault;
                return -1;  // a short count would say the file ends here
            }
            break;
        }
        std::size_t n = std::min(want - done, w.length - at);
        std::memcpy(out + done, w.bytes + at, n);
        done += n;
        h.position += static_cast<FILEPOS>(n);
    }
    return static_cast<int>(done);
}

int WriteStraight(OpenHandle& h, const char* in, std::size_t want, Fault& fault) {
    h.watch.straight = true;
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = sys::Write(h.fd, in + done, want - done);
        if (n < 0) {
            fault = LastSystemFault();
            return done > 0 ? static_cast<int>(done) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

// Reads the file's own bytes into [from, to) of a window that was not read
// (an overwrite's), as far as the file goes there.
Fault FetchGap(OpenHandle& h, std::size_t from, std::size_t to) {
    Window& w = h.window;
    to = std::min(to, w.length);
    while (from < to) {
        ssize_t n =
            sys::Pread(h.fd, w.bytes + from, to - from, w.start + static_cast<FILEPOS>(from));
        if (n < 0) {
            return LastSystemFault();
        }
        if (n == 0) {
            break;
        }
        from += static_cast<std::size_t>(n);
    }
    return Fault{};
}

int WriteThroughWindow(OpenHandle& h, const char* in, std::size_t want, Fault& fault) {
    Window& w = h.window;
    std::size_t done = 0;
    while (done < want) {
        if ((fault = Reach(h))) {
            return done > 0 ? static_cast<int>(done) : -1;
        }
        std::size_t at = static_cast<std::size_t>(h.position - w.start);
        std::size_t n = std::min(want - done, kWindowSize - at);
        if (w.endFault && at + n > w.length) {
            // Behind what could be read nothing is known: those bytes go
            // straight to the file.
            if ((fault = WriteBack(h))) {
                return done > 0 ? static_cast<int>(done) : -1;
            }
            Forget(h);
            h.watch.straight = true;
            ssize_t put = sys::Pwrite(h.fd, in + done, n, h.position);
            if (put < 0) {
                fault = LastSystemFault();
                return done > 0 ? static_cast<int>(done) : -1;
            }
            done += static_cast<std::size_t>(put);
            h.position += put;
            continue;
        }
        std::size_t from = at;
        if (at > w.length) {
            // Written behind the end: what lies between reads as zeros.
            std::memset(w.bytes + w.length, 0, at - w.length);
            from = w.length;
        }
        // An overwrite's window holds none of the file's bytes: a gap
        // between this write and what waits to be written back gets them
        // first, so that the write-back leaves them as they are.
        if (h.overwriting && Dirty(w)) {
            if (from > w.dirtyTo) {
                fault = FetchGap(h, w.dirtyTo, from);
            } else if (at + n < w.dirtyFrom) {
                fault = FetchGap(h, at + n, w.dirtyFrom);
            }
            if (fault) {
                return done > 0 ? static_cast<int>(done) : -1;
            }
        }
        std::memcpy(w.bytes + at, in + done, n);
        if (!Dirty(w)) {
            ++g_dirtyWindows;
            w.dirtyFrom = from;
            w.dirtyTo = at + n;
        } else {
            w.dirtyFrom = std::min(w.dirtyFrom, from);
            w.dirtyTo = std::max(w.dirtyTo, at + n);
        }
        w.length = std::max(w.length, at + n);
        done += n;
        h.position += static_cast<FILEPOS>(n);
    }
    return static_cast<int>(done);
}

}  // namespace

OpenHandle* FindHandle(HFILE file) {
    if (file < kFirstHandle || file > kLastHandle) {
        return nullptr;
    }
    OpenHandle& h = Handles()[static_cast<std::size_t>(file - kFirstHandle)];
    return h.open ? &h : nullptr;
}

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
        if (h.open && h.drive != 0 && h.drive == letter) {
            return true;
        }
    }
    return false;
}

HFILE RegisterHandle(int fd, bool changed, bool leased, bool cached) {
    std::vector<OpenHandle>& handles = Handles();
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

// Writes what the window holds unwritten to the file, in one write (more
// only when the system takes less). What was not written stays unwritten.
Fault WriteBack(OpenHandle& h) {
    Window& w = h.window;
    if (h.watch.on && Dirty(w)) {
        h.watch.written.push_back(
            WrittenRange{w.start + static_cast<FILEPOS>(w.dirtyFrom), w.dirtyTo - w.dirtyFrom,
                         HashBytes(w.bytes + w.dirtyFrom, w.dirtyTo - w.dirtyFrom)});
    }
    while (Dirty(w)) {
        ssize_t n = sys::Pwrite(h.fd, w.bytes + w.dirtyFrom, w.dirtyTo - w.dirtyFrom,
                                w.start + static_cast<FILEPOS>(w.dirtyFrom));
        if (n <= 0) {
            return n < 0 ? LastSystemFault() : SystemFault(ENOSPC, "pwrite");
        }
        w.dirtyFrom += static_cast<std::size_t>(n);
        if (!Dirty(w)) {
            MarkClean(w);
        }
    }
    return Fault{};
}

void Forget(OpenHandle& h) {
    h.window.loaded = false;
    h.window.length = 0;
    h.window.endFault = Fault{};
}

Fault Settle(OpenHandle& h) { return h.cached ? WriteBack(h) : Fault{}; }

FILEPOS Length(OpenHandle& h, Fault& fault) {
    struct stat st;
    if (sys::Fstat(h.fd, &st) != 0) {
        fault = LastSystemFault();
        return -1;
    }
    FILEPOS length = st.st_size;
    const Window& w = h.window;
    if (h.cached && w.loaded && w.length > 0) {
        length = std::max(length, w.start + static_cast<FILEPOS>(w.length));
    }
    return length;
}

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
    if (g_dirtyWindows == 0) {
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

std::uint64_t HashBytes(const char* bytes, std::size_t count) {
    // Four lanes of eight bytes at a time, mixed by multiplication; the
    // tail and the length at the end.
    constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
    constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
    std::uint64_t lanes[4] = {kPrime1, kPrime2, ~kPrime1, ~kPrime2};
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i + 8 * static_cast<std::size_t>(k), 8);
            lanes[k] = (lanes[k] ^ word) * kPrime1;
            lanes[k] = (lanes[k] << 31) | (lanes[k] >> 33);
        }
    }
    std::uint64_t hash = lanes[0] ^ (lanes[1] * kPrime2) ^ (lanes[2] * kPrime1) ^ lanes[3];
    for (; i < count; ++i) {
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * kPrime1;
    }
    hash ^= count;
    hash *= kPrime2;
    return hash ^ (hash >> 29);
}

void CloseAllHandles() {
    for (OpenHandle& h : Handles()) {
        if (h.open) {
            sys::Close(h.fd);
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
        off_t at = sys::Lseek(h->fd, offset, whence[origin]);
        if (at < 0) {
            core::SetFault(core::LastSystemFault());
            return -1;
        }
        return static_cast<FILEPOS>(at);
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
HFILE CloseHandle(HFILE file, Batch::State* batch, int tag, UINT flags) {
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
    if (h.leased && sys::GetLease(h.fd) != F_WRLCK) {
        fault = Refusal(kInUse, kErrSharing);
    }
    // Into the batch: the data wait for the device with the others of
    // their batch, and the lease with them; unless the file is to be opened
    // again before its name is handed over (the re-stamp), which must not
    // wait for it.
    if (!fault && h.changed && batch != nullptr) {
        if (h.leased && (flags & BATCH_RESTAMPED) != 0) {
            sys::SetLease(h.fd, F_UNLCK);
        }
        if (DeferCommit(*batch, h, tag, flags)) {
            Unregister(h);
            return 0;
        }
    }
    int fd = h.fd;
    bool changed = h.changed;
    Unregister(h);
    if (changed) {
        if (Fault committed = Commit(fd)) {
            fault = committed;
        } else {
            seams::CountCommit();
        }
    }
    if (sys::Close(fd) != 0 && errno != EINTR) {
        fault = LastSystemFault();
    }
    SetFault(fault);
    return fault ? HFILE_ERROR : 0;
}

}  // namespace
}  // namespace core

HFILE _lclose(HFILE file) { return core::CloseHandle(file, nullptr, 0, 0); }

HFILE BatchClose(Batch* batch, HFILE file, int tag, UINT flags) {
    return core::CloseHandle(file, batch != nullptr ? &batch->state() : nullptr, tag, flags);
}
}  // namespace host
