// The window of each open handle (handles.h): a stretch of its file in
// memory, filled in one read, written back in one write, and read and
// written through.

#include "host/dos/filewindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/stat.h>

#include "host/dos/calls.h"

namespace host::core {
namespace {

constexpr std::size_t kWindowAlignment = 4096;

int g_dirtyWindows = 0;         // handles whose window holds unwritten bytes
char* g_spareWindow = nullptr;  // the window of a closed handle, for the next

void MarkClean(Window& w) {
    if (Dirty(w)) {
        --g_dirtyWindows;
    }
    w.dirtyFrom = 0;
    w.dirtyTo = 0;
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
            const Result<struct stat> st = StatOf(h.fd);
            if (!st.ok()) {
                return st.fault();
            }
            size = st.value().st_size;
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
        const Result<std::size_t> n =
            ReadAt(h.fd, w.bytes + done, kWindowSize - done, w.start + static_cast<FILEPOS>(done));
        if (!n.ok()) {
            if (done == 0) {
                return n.fault();
            }
            w.endFault = n.fault();
            break;
        }
        if (n.value() == 0) {
            break;
        }
        done += n.value();
        if (h.leasedSize >= 0 && !h.changed &&
            w.start + static_cast<FILEPOS>(done) >= h.leasedSize) {
            break;
        }
    }
    w.length = done;
    w.loaded = true;
    return Fault{};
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

// Reads the file's own bytes into [from, to) of a window that was not read
// (an overwrite's), as far as the file goes there.
Fault FetchGap(OpenHandle& h, std::size_t from, std::size_t to) {
    Window& w = h.window;
    to = std::min(to, w.length);
    while (from < to) {
        const Result<std::size_t> n =
            ReadAt(h.fd, w.bytes + from, to - from, w.start + static_cast<FILEPOS>(from));
        if (!n.ok()) {
            return n.fault();
        }
        if (n.value() == 0) {
            break;
        }
        from += n.value();
    }
    return Fault{};
}

}  // namespace

bool Dirty(const Window& w) { return w.dirtyTo > w.dirtyFrom; }

bool Inside(const Window& w, FILEPOS at) {
    return w.loaded && at >= w.start && at - w.start < static_cast<FILEPOS>(kWindowSize);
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
            const Result<std::size_t> put = WriteAt(h.fd, in + done, n, h.position);
            if (!put.ok()) {
                fault = put.fault();
                return done > 0 ? static_cast<int>(done) : -1;
            }
            done += put.value();
            h.position += static_cast<FILEPOS>(put.value());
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

bool AnyDirtyWindow() { return g_dirtyWindows > 0; }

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
        const Result<std::size_t> n = WriteAt(h.fd, w.bytes + w.dirtyFrom, w.dirtyTo - w.dirtyFrom,
                                              w.start + static_cast<FILEPOS>(w.dirtyFrom));
        if (!n.ok()) {
            return n.fault();
        }
        if (n.value() == 0) {
            return SystemFault(ENOSPC, "pwrite");
        }
        if (w.dirtyFrom + n.value() >= w.dirtyTo) {
            MarkClean(w);  // all written: counted clean
        } else {
            w.dirtyFrom += n.value();
        }
    }
    return Fault{};
}

void Forget(OpenHandle& h) {
    h.window.loaded = false;
    h.window.length = 0;
    h.window.endFault = Fault{};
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

}  // namespace host::core
