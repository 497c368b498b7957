// Files over MS-DOS paths: OpenFile, the _l calls on handles, the file's
// stamp, length and size, and buffered streams.
//
// Only regular files are ever opened: an entry is looked at without
// following links, opened without following links, and the opened file must
// be the very entry looked at. Whatever was written through a handle reaches
// the device before its close returns.
//
// As a disk cache did under MS-DOS, each handle keeps a window of the file
// in memory: reads fill it with one large read and are served from it,
// seeks inside it only move a number, and writes land in it. What was
// written goes to the file in one write when the position leaves the
// window, before anything that looks at or changes the file on the disk,
// and at the close; a write-back that fails makes the call that needed it
// fail. A file open through two handles at once is read and written
// straight through both.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ascii.h"
#include "host/dos/internal.h"
#include "host/dos/sys.h"
#include "host/drives.h"
#include "host/kernel.h"
#include "host/testing.h"

namespace host {
namespace {

// DOS error codes that OFSTRUCT reports.
constexpr WORD kErrFileNotFound = 2;
constexpr WORD kErrPathNotFound = 3;
constexpr WORD kErrTooManyOpen = 4;
constexpr WORD kErrAccessDenied = 5;
constexpr WORD kErrInvalidAccess = 12;
constexpr WORD kErrInvalidDrive = 15;

constexpr int kFirstHandle = 5;
constexpr int kLastHandle = 1024;

// The window: a stretch of the file at a multiple of its size.
constexpr std::size_t kWindowSize = std::size_t{1} << 20;
constexpr std::size_t kWindowAlignment = 4096;

struct Window {
    char* bytes = nullptr;      // kWindowSize bytes, or none yet
    bool loaded = false;        // holds the stretch at `start`
    FILEPOS start = 0;          // the file offset of bytes[0]
    std::size_t length = 0;     // bytes that stand for the file from `start`;
                                // fewer than kWindowSize only where the file ends
    bool endIsError = false;    // the read that filled it failed at `length`
    std::size_t dirtyFrom = 0;  // [dirtyFrom, dirtyTo): written, not yet
    std::size_t dirtyTo = 0;    // on the disk
};

struct OpenHandle {
    bool open = false;
    int fd = -1;
    bool changed = false;  // written to, or its size changed
    bool leased = false;   // holds a write lease: no other opener until the close
    // Through the window, with the position kept here; otherwise straight
    // to the system, which keeps the position (write-only and appending
    // handles, and a file open twice).
    bool cached = false;
    FILEPOS position = 0;
    Window window;
    bool identified = false;  // dev and ino are known
    dev_t dev = 0;
    ino_t ino = 0;
};

std::vector<OpenHandle>& Handles() {
    static std::vector<OpenHandle> handles(kLastHandle - kFirstHandle + 1);
    return handles;
}

int g_openCount = 0;
int g_dirtyWindows = 0;         // handles whose window holds unwritten bytes
char* g_spareWindow = nullptr;  // the window of a closed handle, for the next

int g_commits = 0;
int g_writesLeft = -1;  // -1: writes never fail

std::string& LastErrorText() {
    static std::string text;
    return text;
}

OpenHandle* Find(HFILE file) {
    if (file < kFirstHandle || file > kLastHandle) {
        return nullptr;
    }
    OpenHandle& h = Handles()[static_cast<std::size_t>(file - kFirstHandle)];
    return h.open ? &h : nullptr;
}

WORD DosError(int err) {
    switch (err) {
        case ENOENT:
            return kErrFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kErrPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrTooManyOpen;
        default:
            return kErrAccessDenied;
    }
}

// The host's words for an entry that is not a regular file.
const char* KindRefusal(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    if (S_ISLNK(mode)) {
        return "is a symbolic link";
    }
    return core::kNotRegular;
}

// What OpenRegular is asked for.
struct OpenRequest {
    int accessFlags = O_RDONLY;  // O_RDONLY, O_WRONLY or O_RDWR
    bool deletable = false;      // the directory must let us delete it
    bool create = false;         // make it when missing
    bool truncate = false;       // cut to length 0 once opened
    bool append = false;
    bool exclusive = false;   // no other name, no other opener (a write lease)
    bool startsHold = false;  // a check: hold on to the file and its directory
};

bool WantsWrite(const OpenRequest& request) { return request.accessFlags != O_RDONLY; }

// A file that another process has open is in use: DOS called that a sharing
// violation.
constexpr WORD kErrSharing = 32;

// Fails the current call: the DOS error for `code`, the cause in words.
int Refuse(WORD& error, WORD code, const char* cause) {
    core::RecordRefusal(cause);
    error = code;
    return -1;
}

int RefuseErrno(WORD& error, int err) {
    core::RecordError(err);
    error = DosError(err);
    return -1;
}

// The held file (see kernel.h, OpenFile): what the last check for writing
// found, so that every later step acts on that same directory and file.
struct Hold {
    bool active = false;
    bool broken = false;  // a step found another directory or file: all steps stop
    int dirFd = -1;       // the directory, opened by the check (O_PATH)
    dev_t dirDev = 0;
    ino_t dirIno = 0;
    dev_t fileDev = 0;
    ino_t fileIno = 0;
    std::string dosDir;  // as the drive layer spells it ("C:\DOCS")
    std::string name;    // the file's name in it, now
};

Hold& TheHold() {
    static Hold hold;
    return hold;
}

bool SameEntry(const struct stat& st, dev_t dev, ino_t ino) {
    return st.st_dev == dev && st.st_ino == ino;
}

// Lease breaks are told by a signal (SIGIO) whose default ends the process;
// whether a lease was broken is asked at the close instead.
void QuietLeaseBreaks() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    struct sigaction old {};
    if (sigaction(SIGIO, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        old.sa_handler == SIG_DFL) {
        struct sigaction quiet {};
        quiet.sa_handler = SIG_IGN;
        sigemptyset(&quiet.sa_mask);
        sigaction(SIGIO, &quiet, nullptr);
    }
}

// Opens the regular file at `path` as asked, or returns -1 with a DOS error
// code in `error` and the cause recorded. `leased` tells whether a write
// lease was taken on it.
int OpenRegular(const core::ResolvedPath& path, const OpenRequest& request, WORD& error,
                bool& leased) {
    leased = false;
    if (path.asDirectory) {
        return RefuseErrno(error, ENOTDIR);  // "F.TXT\": only a directory's name ends so
    }
    if (path.name.empty()) {
        return RefuseErrno(error, EISDIR);
    }
    int flags = request.accessFlags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    if (request.append) {
        flags |= O_APPEND;
    }

    // Where to look: in the directory that a check pins now, in the held
    // directory, or by the path.
    core::Place place;
    struct stat dir {};
    bool haveDir = false;
    int pinned = -1;
    if (request.startsHold) {
        core::ReleaseHold();
        pinned = sys::OpenAt(path.rootFd, path.systemDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (pinned < 0) {
            return RefuseErrno(error, errno);
        }
        if (sys::Fstat(pinned, &dir) != 0) {
            int err = errno;
            sys::Close(pinned);
            return RefuseErrno(error, err);
        }
        haveDir = true;
        place = core::Place{pinned, path.name.c_str(), false};
    } else if (!core::Locate(path, WantsWrite(request), place, &dir, &haveDir, error)) {
        return -1;
    }
    auto fail = [&](int result) {
        if (pinned >= 0) {
            sys::Close(pinned);
        }
        return result;
    };
    auto changed = [&]() {
        if (place.heldFile) {
            TheHold().broken = true;
        }
        return fail(Refuse(error, kErrAccessDenied, core::kChangedDuringWipe));
    };

    struct stat before;
    if (sys::FstatAt(place.dirFd, place.name, &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !request.create || place.heldFile) {
            return fail(RefuseErrno(error, errno));
        }
        int fd = sys::OpenAt(place.dirFd, place.name, flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            return fail(RefuseErrno(error, errno));
        }
        struct stat made;
        if (sys::Fstat(fd, &made) != 0 || !S_ISREG(made.st_mode)) {
            sys::Close(fd);
            return fail(Refuse(error, kErrAccessDenied, core::kNotRegular));
        }
        return fail(fd);
    }
    if (!S_ISREG(before.st_mode)) {
        if (place.heldFile) {
            return changed();
        }
        return fail(Refuse(error, kErrAccessDenied, KindRefusal(before.st_mode)));
    }
    if (place.heldFile && !SameEntry(before, TheHold().fileDev, TheHold().fileIno)) {
        return changed();
    }
    // Read-only as DOS sees it: no write permission bit at all. Root would
    // be let through by the system, DOS would not.
    if (WantsWrite(request) && (before.st_mode & 0222) == 0) {
        return fail(Refuse(error, kErrAccessDenied, "read-only"));
    }
    // Another name would keep what is written here, or lose its own copy.
    if (request.exclusive && before.st_nlink > 1) {
        return fail(Refuse(error, kErrSharing, "has other links"));
    }
    // May this user delete the entry from its directory? Write and search
    // permission on the directory, and in a sticky directory ownership of the
    // file or of the directory.
    if (request.deletable) {
        if (!haveDir && sys::FstatAt(path.rootFd, path.systemDir.c_str(), &dir, 0) != 0) {
            return fail(RefuseErrno(error, errno));
        }
        bool inDir = place.dirFd != AT_FDCWD;
        if (sys::FaccessAt(inDir ? place.dirFd : path.rootFd, inDir ? "." : path.systemDir.c_str(),
                           W_OK | X_OK, AT_EACCESS) != 0) {
            return fail(RefuseErrno(error, errno));
        }
        if ((dir.st_mode & S_ISVTX) != 0) {
            uid_t me = geteuid();
            if (me != 0 && me != before.st_uid && me != dir.st_uid) {
                return fail(RefuseErrno(error, EACCES));
            }
        }
    }
    // Non-blocking, so that an entry swapped for a FIFO meanwhile cannot hang
    // the open; the fstat below refuses it. On a regular file the flag
    // changes nothing.
    int fd = sys::OpenAt(place.dirFd, place.name, flags | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) {
            return place.heldFile ? changed()
                                  : fail(Refuse(error, kErrAccessDenied, core::kNotRegular));
        }
        if (errno == EWOULDBLOCK) {  // another process holds a lease on it
            return fail(Refuse(error, kErrSharing, core::kInUse));
        }
        return fail(RefuseErrno(error, errno));
    }
    struct stat after;
    if (sys::Fstat(fd, &after) != 0) {
        int err = errno;
        sys::Close(fd);
        return fail(RefuseErrno(error, err));
    }
    if (!S_ISREG(after.st_mode) || !SameEntry(after, before.st_dev, before.st_ino) ||
        (WantsWrite(request) && (after.st_mode & 0222) == 0) ||
        (request.exclusive && after.st_nlink > 1)) {
        sys::Close(fd);
        if (!place.heldFile) {
            return fail(Refuse(error, kErrAccessDenied, "changed while being opened"));
        }
        return changed();
    }
    // No other process may have it open while it is overwritten: a write
    // lease is granted only then, and keeps off new openers until the close.
    // Where leases are not to be had (the file system, or a file of another
    // owner) the open goes on without.
    if (request.exclusive) {
        QuietLeaseBreaks();
        if (sys::SetLease(fd, F_WRLCK) == 0) {
            leased = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            sys::Close(fd);
            return fail(Refuse(error, kErrSharing, core::kInUse));
        }
    }
    if (request.truncate) {
        int r;
        do {
            r = sys::Ftruncate(fd, 0);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            int err = errno;
            sys::Close(fd);
            return fail(RefuseErrno(error, err));
        }
    }
    if (request.startsHold) {
        Hold& hold = TheHold();
        hold.active = true;
        hold.dirFd = pinned;
        hold.dirDev = dir.st_dev;
        hold.dirIno = dir.st_ino;
        hold.fileDev = after.st_dev;
        hold.fileIno = after.st_ino;
        hold.dosDir = path.dosDir;
        hold.name = path.name;
    }
    return fd;
}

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

// One write of the host's own to the device, at `at`. The count written,
// or -1 with errno set.
ssize_t DeviceWrite(int fd, const char* data, std::size_t count, FILEPOS at, bool positioned) {
    ssize_t n;
    do {
        n = positioned ? sys::Pwrite(fd, data, count, at) : sys::Write(fd, data, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Writes what the window holds unwritten to the file, in one write (more
// only when the system takes less). False, with the cause recorded, when
// any of it could not be written; what was not written stays unwritten.
bool WriteBack(OpenHandle& h) {
    Window& w = h.window;
    while (Dirty(w)) {
        ssize_t n = DeviceWrite(h.fd, w.bytes + w.dirtyFrom, w.dirtyTo - w.dirtyFrom,
                                w.start + static_cast<FILEPOS>(w.dirtyFrom), true);
        if (n <= 0) {
            core::RecordError(n < 0 ? errno : ENOSPC);
            return false;
        }
        w.dirtyFrom += static_cast<std::size_t>(n);
        if (!Dirty(w)) {
            MarkClean(w);
        }
    }
    return true;
}

// Forgets the window's contents (written back first).
void Forget(OpenHandle& h) {
    h.window.loaded = false;
    h.window.length = 0;
    h.window.endIsError = false;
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
// read. False, with the cause recorded, when nothing could be read.
bool Load(OpenHandle& h, FILEPOS at) {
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
                core::RecordError(ENOMEM);
                return false;
            }
        }
    }
    w.start = at - at % static_cast<FILEPOS>(kWindowSize);
    std::size_t done = 0;
    while (done < kWindowSize) {
        ssize_t n = sys::Pread(h.fd, w.bytes + done, kWindowSize - done,
                               w.start + static_cast<FILEPOS>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            core::RecordError(errno);
            if (done == 0) {
                return false;
            }
            w.endIsError = true;
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    w.length = done;
    w.loaded = true;
    return true;
}

bool Inside(const Window& w, FILEPOS at) {
    return w.loaded && at >= w.start && at - w.start < static_cast<FILEPOS>(kWindowSize);
}

// Makes the window hold the stretch around the position: the old one is
// written back and the new one read.
bool Reach(OpenHandle& h) {
    if (Inside(h.window, h.position)) {
        return true;
    }
    return WriteBack(h) && Load(h, h.position);
}

// A handle that must see the disk: its window written back, or false.
bool Settle(OpenHandle& h) { return !h.cached || WriteBack(h); }

// From now on the handle goes straight to the system, at its position.
bool GoStraight(OpenHandle& h) {
    if (!h.cached) {
        return true;
    }
    if (!WriteBack(h) || sys::Lseek(h.fd, h.position, SEEK_SET) < 0) {
        return false;
    }
    ReleaseWindow(h);
    h.cached = false;
    return true;
}

// Before the file at `fd` is opened once more: every handle already open on
// it writes back its window, and unless the new handle is only a look,
// they all go straight to the system from now on, so that each sees what
// the others write.
bool ShareWithOpenHandles(int fd, bool look, bool& shared) {
    shared = false;
    if (g_openCount == 0) {
        return true;
    }
    struct stat st;
    if (sys::Fstat(fd, &st) != 0) {
        return true;  // the open itself found the file; nothing to share
    }
    for (OpenHandle& h : Handles()) {
        if (h.open && IsFile(h, st.st_dev, st.st_ino)) {
            if (!(look ? Settle(h) : GoStraight(h))) {
                return false;
            }
            shared = true;
        }
    }
    return true;
}

HFILE Register(int fd, bool changed, bool leased, bool cached) {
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

void Unregister(OpenHandle& h) {
    ReleaseWindow(h);
    h.open = false;
    h.fd = -1;
    --g_openCount;
}

// Brings the file's data to the device.
bool Commit(int fd) {
    int r;
    do {
        r = sys::Fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        do {
            r = sys::Fsync(fd);
        } while (r != 0 && errno == EINTR);
    }
    if (r != 0) {
        core::RecordError(errno);
    }
    return r == 0;
}

void CopyCut(char* dst, std::size_t size, const char* src) {
    std::size_t n = std::strlen(src);
    if (n >= size) {
        n = size - 1;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Deletes the regular file at `path`; in the held directory only the file
// that is there, and the held file only when it is still the one found.
bool DeleteRegular(const core::ResolvedPath& path, WORD& error) {
    if (path.asDirectory) {
        return RefuseErrno(error, ENOTDIR) == 0;
    }
    if (path.name.empty()) {
        return RefuseErrno(error, EISDIR) == 0;
    }
    core::Place place;
    if (!core::Locate(path, true, place, nullptr, nullptr, error)) {
        return false;
    }
    struct stat st;
    if (sys::FstatAt(place.dirFd, place.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return RefuseErrno(error, errno) == 0;
    }
    const Hold& hold = TheHold();
    if (place.heldFile && !SameEntry(st, hold.fileDev, hold.fileIno)) {
        core::BreakHold();
        return Refuse(error, kErrAccessDenied, core::kChangedDuringWipe) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        return Refuse(error, kErrAccessDenied, KindRefusal(st.st_mode)) == 0;
    }
    // What a handle still holds for the file goes there first; a file whose
    // last writes cannot be made stays.
    if (!core::WriteBackFile(st.st_dev, st.st_ino)) {
        error = kErrAccessDenied;
        return false;
    }
    if (sys::UnlinkAt(place.dirFd, place.name) != 0) {
        return RefuseErrno(error, errno) == 0;
    }
    if (place.heldFile) {
        core::ReleaseHold();
    }
    return true;
}

}  // namespace

const char* DosErrorText() { return LastErrorText().c_str(); }

namespace core {

void RecordError(int err) { LastErrorText() = std::strerror(err); }

void RecordRefusal(const char* text) { LastErrorText() = text != nullptr ? text : ""; }

bool WriteBackFile(dev_t dev, ino_t ino) {
    if (g_dirtyWindows == 0) {
        return true;
    }
    for (OpenHandle& h : Handles()) {
        if (h.open && Dirty(h.window) && IsFile(h, dev, ino) && !WriteBack(h)) {
            return false;
        }
    }
    return true;
}

bool Locate(const ResolvedPath& path, bool changes, Place& place, struct stat* dirStat,
            bool* haveDirStat, WORD& error) {
    Hold& hold = TheHold();
    if (haveDirStat != nullptr) {
        *haveDirStat = false;
    }
    if (!hold.active || path.dosDir != hold.dosDir) {
        place = Place{path.rootFd, path.systemPath.c_str(), false};
        return true;
    }
    if (hold.broken) {
        Refuse(error, kErrAccessDenied, kChangedDuringWipe);
        return false;
    }
    if (changes) {
        // The path may pass through links, as long as it still leads to the
        // directory that the check found.
        struct stat st;
        if (sys::FstatAt(path.rootFd, path.systemDir.c_str(), &st, 0) != 0) {
            RefuseErrno(error, errno);
            return false;
        }
        if (!SameEntry(st, hold.dirDev, hold.dirIno)) {
            hold.broken = true;
            Refuse(error, kErrAccessDenied, kChangedDuringWipe);
            return false;
        }
        if (dirStat != nullptr) {
            *dirStat = st;
        }
        if (haveDirStat != nullptr) {
            *haveDirStat = true;
        }
    }
    place = Place{hold.dirFd, path.name.c_str(), path.name == hold.name};
    return true;
}

void HeldFileRenamed(const std::string& name) { TheHold().name = name; }

bool IsHeldFile(const struct stat& st) {
    return TheHold().active && SameEntry(st, TheHold().fileDev, TheHold().fileIno);
}

void BreakHold() { TheHold().broken = true; }

void DriveChanged(char letter) {
    const Hold& hold = TheHold();
    if (hold.active && !hold.dosDir.empty() && AsciiUpper(hold.dosDir[0]) == AsciiUpper(letter)) {
        ReleaseHold();
    }
}

void ReleaseHold() {
    Hold& hold = TheHold();
    if (hold.dirFd >= 0) {
        sys::Close(hold.dirFd);
    }
    hold = Hold{};
}

}  // namespace core

HFILE OpenFile(const char* path, OFSTRUCT* of, UINT style) {
    OFSTRUCT scratch;
    if (of == nullptr) {
        of = &scratch;
    }
    std::memset(of, 0, sizeof *of);
    of->cBytes = static_cast<BYTE>(sizeof *of);
    of->fFixedDisk = 1;

    core::ResolvedPath resolved;
    bool ok = core::ResolveDosPath(path, resolved);
    CopyCut(of->szPathName, sizeof of->szPathName,
            ok ? resolved.dosPath.c_str() : (path != nullptr ? path : ""));
    if (!ok) {
        core::RecordRefusal("no such drive or path");
        bool badDrive = path != nullptr && std::strlen(path) >= 2 && path[1] == ':' &&
                        std::strlen(path) <= static_cast<std::size_t>(kMaxDosPath);
        of->nErrCode = badDrive ? kErrInvalidDrive : kErrPathNotFound;
        if (badDrive) {
            // A mapped drive with a name that has no host form is a path fault.
            char letter = AsciiUpper(path[0]);
            if (MappedDrives().find(letter) != std::string::npos) {
                of->nErrCode = kErrPathNotFound;
            }
        }
        return HFILE_ERROR;
    }
    WORD error = 0;
    if ((style & OF_DELETE) != 0) {
        if (!DeleteRegular(resolved, error)) {
            of->nErrCode = error;
            return HFILE_ERROR;
        }
        return 1;
    }

    OpenRequest request;
    switch (style & 0x3) {
        case OF_READ:
            request.accessFlags = O_RDONLY;
            break;
        case OF_WRITE:
            request.accessFlags = O_WRONLY;
            break;
        case OF_READWRITE:
            request.accessFlags = O_RDWR;
            request.deletable = true;
            break;
        default:
            of->nErrCode = kErrInvalidAccess;
            core::RecordRefusal("invalid access");
            return HFILE_ERROR;
    }
    request.exclusive = (style & 0x70) == OF_SHARE_EXCLUSIVE && WantsWrite(request);
    request.startsHold = (style & OF_EXIST) != 0 && WantsWrite(request);
    bool leased = false;
    int fd = OpenRegular(resolved, request, error, leased);
    if (fd < 0) {
        of->nErrCode = error;
        return HFILE_ERROR;
    }
    bool look = (style & OF_EXIST) != 0;
    bool shared = false;
    if (!ShareWithOpenHandles(fd, look, shared)) {
        sys::Close(fd);
        of->nErrCode = kErrAccessDenied;
        return HFILE_ERROR;
    }
    if (look) {
        sys::Close(fd);
        return 1;
    }
    HFILE handle = Register(fd, false, leased, request.accessFlags != O_WRONLY && !shared);
    if (handle == HFILE_ERROR) {
        sys::Close(fd);
        of->nErrCode = kErrTooManyOpen;
        core::RecordError(EMFILE);
    }
    return handle;
}

// ---- Reads, writes and seeks ------------------------------------------------

namespace {

int ReadStraight(OpenHandle& h, char* out, std::size_t want) {
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = sys::Read(h.fd, out + done, want - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A short count means the end of the file; a failure is none.
            core::RecordError(errno);
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

int ReadThroughWindow(OpenHandle& h, char* out, std::size_t want) {
    Window& w = h.window;
    std::size_t done = 0;
    while (done < want) {
        if (!Reach(h)) {
            return -1;
        }
        std::size_t at = static_cast<std::size_t>(h.position - w.start);
        if (at >= w.length) {
            if (w.endIsError) {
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

int WriteStraight(OpenHandle& h, const char* in, std::size_t want) {
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = DeviceWrite(h.fd, in + done, want - done, 0, false);
        if (n < 0) {
            core::RecordError(errno);
            return done > 0 ? static_cast<int>(done) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

int WriteThroughWindow(OpenHandle& h, const char* in, std::size_t want) {
    Window& w = h.window;
    std::size_t done = 0;
    while (done < want) {
        if (!Reach(h)) {
            return done > 0 ? static_cast<int>(done) : -1;
        }
        std::size_t at = static_cast<std::size_t>(h.position - w.start);
        std::size_t n = std::min(want - done, kWindowSize - at);
        if (w.endIsError && at + n > w.length) {
            // Behind what could be read nothing is known: those bytes go
            // straight to the file.
            if (!WriteBack(h)) {
                return done > 0 ? static_cast<int>(done) : -1;
            }
            Forget(h);
            ssize_t put = DeviceWrite(h.fd, in + done, n, h.position, true);
            if (put < 0) {
                core::RecordError(errno);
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

// The file's length as the handle sees it, or -1.
FILEPOS Length(OpenHandle& h) {
    struct stat st;
    if (sys::Fstat(h.fd, &st) != 0) {
        core::RecordError(errno);
        return -1;
    }
    FILEPOS length = st.st_size;
    const Window& w = h.window;
    if (h.cached && w.loaded && w.length > 0) {
        length = std::max(length, w.start + static_cast<FILEPOS>(w.length));
    }
    return length;
}

}  // namespace

int _lread(HFILE file, void* buffer, UINT count) {
    OpenHandle* h = Find(file);
    if (h == nullptr || (buffer == nullptr && count != 0)) {
        return -1;
    }
    std::size_t want = count > static_cast<UINT>(INT_MAX) ? INT_MAX : count;
    char* out = static_cast<char*>(buffer);
    return h->cached ? ReadThroughWindow(*h, out, want) : ReadStraight(*h, out, want);
}

int _lwrite(HFILE file, const void* buffer, UINT count) {
    OpenHandle* h = Find(file);
    if (h == nullptr) {
        return -1;
    }
    if (g_writesLeft == 0) {
        core::RecordError(EIO);
        return -1;
    }
    if (count == 0) {
        if (g_writesLeft > 0) {
            --g_writesLeft;
        }
        return 0;
    }
    if (buffer == nullptr) {
        return -1;
    }
    std::size_t want = count > static_cast<UINT>(INT_MAX) ? INT_MAX : count;
    const char* in = static_cast<const char*>(buffer);
    h->changed = true;
    int done = h->cached ? WriteThroughWindow(*h, in, want) : WriteStraight(*h, in, want);
    if (done == static_cast<int>(want)) {
        if (g_writesLeft > 0) {
            --g_writesLeft;
        }
        core::NoteWrite(file);
    }
    return done;
}

FILEPOS _llseek(HFILE file, FILEPOS offset, int origin) {
    OpenHandle* h = Find(file);
    if (h == nullptr) {
        return -1;
    }
    if (!h->cached) {
        int whence;
        switch (origin) {
            case 0:
                whence = SEEK_SET;
                break;
            case 1:
                whence = SEEK_CUR;
                break;
            case 2:
                whence = SEEK_END;
                break;
            default:
                return -1;
        }
        off_t at = sys::Lseek(h->fd, offset, whence);
        if (at < 0) {
            core::RecordError(errno);
            return -1;
        }
        return static_cast<FILEPOS>(at);
    }
    FILEPOS base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = h->position;
            break;
        case 2:
            base = Length(*h);
            if (base < 0) {
                return -1;
            }
            break;
        default:
            return -1;
    }
    FILEPOS at = 0;
    const bool overflow = __builtin_add_overflow(base, offset, &at);
    if (overflow || at < 0) {
        core::RecordError(overflow ? EOVERFLOW : EINVAL);
        return -1;
    }
    // Leaving the window takes what was written in it to the file.
    if (!Inside(h->window, at) && !WriteBack(*h)) {
        return -1;
    }
    h->position = at;
    return at;
}

HFILE _lclose(HFILE file) {
    OpenHandle* found = Find(file);
    if (found == nullptr) {
        return HFILE_ERROR;
    }
    OpenHandle& h = *found;
    bool ok = WriteBack(h);
    // A lease that is no longer whole: another process opened the file
    // meanwhile (and waits for this close), so it may have seen or written
    // part of it.
    if (h.leased && sys::GetLease(h.fd) != F_WRLCK) {
        core::RecordRefusal(core::kInUse);
        ok = false;
    }
    int fd = h.fd;
    bool changed = h.changed;
    Unregister(h);
    if (changed) {
        if (Commit(fd)) {
            ++g_commits;
        } else {
            ok = false;
        }
    }
    if (sys::Close(fd) != 0 && errno != EINTR) {
        core::RecordError(errno);
        ok = false;
    }
    return ok ? 0 : HFILE_ERROR;
}

// ---- Stamp, length and size ------------------------------------------------

int DosGetFTime(HFILE file, WORD* time, WORD* date) {
    OpenHandle* h = Find(file);
    struct stat st;
    if (h == nullptr || time == nullptr || date == nullptr || !Settle(*h) ||
        sys::Fstat(h->fd, &st) != 0) {
        return -1;
    }
    std::time_t when = st.st_mtim.tv_sec;
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) {
        return -1;
    }
    int year = local.tm_year + 1900;
    if (year < 1980) {
        *time = 0;
        *date = static_cast<WORD>((1 << 5) | 1);  // 1 January 1980
        return 0;
    }
    if (year > 2107) {
        *time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
        *date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);
        return 0;
    }
    *time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *date = static_cast<WORD>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return 0;
}

int DosSetFTime(HFILE file, WORD time, WORD date) {
    OpenHandle* h = Find(file);
    // Written back first: a later write-back would make the stamp now.
    if (h == nullptr || !Settle(*h)) {
        return -1;
    }
    struct tm local {};
    local.tm_year = (date >> 9) + 1980 - 1900;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    std::time_t when = mktime(&local);
    if (when == static_cast<std::time_t>(-1)) {
        return -1;
    }
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (sys::Futimens(h->fd, times) != 0) {
        core::RecordError(errno);
        return -1;
    }
    return 0;
}

FILEPOS DosFileLength(HFILE file) {
    OpenHandle* h = Find(file);
    if (h == nullptr || !Settle(*h)) {
        return -1;
    }
    return Length(*h);
}

int DosChangeSize(HFILE file, FILEPOS length) {
    OpenHandle* h = Find(file);
    if (h == nullptr || length < 0 || !Settle(*h)) {
        return -1;
    }
    h->changed = true;
    Forget(*h);
    int r;
    do {
        r = sys::Ftruncate(h->fd, length);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        core::RecordError(errno);
        return -1;
    }
    return 0;
}

// ---- Streams -----------------------------------------------------------------

struct DosStream {
    HFILE file;
};

namespace {

std::set<DosStream*>& Streams() {
    static std::set<DosStream*> streams;
    return streams;
}

bool LiveStream(DosStream* stream) { return stream != nullptr && Streams().count(stream) != 0; }

}  // namespace

DosStream* DosOpenStream(const char* path, const char* mode) {
    if (mode == nullptr) {
        return nullptr;
    }
    OpenRequest request;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            request.accessFlags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            request.accessFlags = plus ? O_RDWR : O_WRONLY;
            request.create = true;
            request.truncate = true;
            break;
        case 'a':
            request.accessFlags = plus ? O_RDWR : O_WRONLY;
            request.create = true;
            request.append = true;
            break;
        default:
            return nullptr;
    }
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(path, resolved)) {
        core::RecordRefusal("no such path");
        return nullptr;
    }
    WORD error = 0;
    bool leased = false;
    int fd = OpenRegular(resolved, request, error, leased);
    if (fd < 0) {
        return nullptr;
    }
    bool shared = false;
    if (!ShareWithOpenHandles(fd, false, shared)) {
        sys::Close(fd);
        return nullptr;
    }
    bool cached = request.accessFlags != O_WRONLY && !request.append && !shared;
    HFILE handle = Register(fd, request.truncate, leased, cached);
    if (handle == HFILE_ERROR) {
        sys::Close(fd);
        return nullptr;
    }
    DosStream* stream = new DosStream{handle};
    Streams().insert(stream);
    return stream;
}

HFILE DosStreamHandle(DosStream* stream) { return LiveStream(stream) ? stream->file : HFILE_ERROR; }

int DosCloseStream(DosStream* stream) {
    if (!LiveStream(stream)) {
        return -1;
    }
    Streams().erase(stream);
    HFILE file = stream->file;
    delete stream;
    return _lclose(file) == 0 ? 0 : -1;
}

// ---- Seams -----------------------------------------------------------------

namespace core {

void ResetFiles() {
    for (DosStream* stream : Streams()) {
        delete stream;
    }
    Streams().clear();
    for (OpenHandle& h : Handles()) {
        if (h.open) {
            close(h.fd);
            Unregister(h);
        }
    }
    ReleaseHold();
    g_commits = 0;
    g_writesLeft = -1;
    LastErrorText().clear();
}

}  // namespace core

namespace testing {

void FailWritesAfter(int okWrites) { g_writesLeft = okWrites < 0 ? -1 : okWrites; }

int OpenHandles() { return g_openCount; }

int Commits() { return g_commits; }

}  // namespace testing
}  // namespace host
