// The guarded open and delete of regular files.

#include "host/dos/guard.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/behind.h"
#include "host/dos/calls.h"
#include "host/dos/handles.h"
#include "host/dos/hold.h"
#include "host/dos/sys.h"

namespace host::core {
namespace {

bool WantsWrite(const OpenRequest& request) { return request.accessFlags != O_RDONLY; }

// Lease breaks are told by a signal (SIGIO), whose default ends the
// process: counted instead, so that whether a lease is still whole is asked
// of the system only after a break has come. Where another handler has the
// signal, it is left to it and every ask goes to the system.
volatile sig_atomic_t g_leaseBreaks = 0;
bool g_breaksCounted = false;

void CountLeaseBreak(int) { g_leaseBreaks = g_leaseBreaks + 1; }

void CountLeaseBreaks() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    struct sigaction old {};
    if (sigaction(SIGIO, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN)) {
        struct sigaction counting {};
        counting.sa_handler = CountLeaseBreak;
        counting.sa_flags = SA_RESTART;
        sigemptyset(&counting.sa_mask);
        g_breaksCounted = sigaction(SIGIO, &counting, nullptr) == 0;
    }
}

// A name written as only a directory's is ("F.TXT\"): what stands there
// says why a file call refuses it.
Fault AsDirectoryFault(const ResolvedPath& path, const char* call) {
    Result<struct stat> st = StatAt(path.rootFd, path.systemPath.c_str(), 0);
    if (!st.ok()) {
        return SystemFault(st.fault().error, call);
    }
    if (S_ISDIR(st.value().st_mode)) {
        return Refusal(KindRefusal(st.value().st_mode));
    }
    return SystemFault(ENOTDIR, call);
}

// Makes the regular file that `place` names, where nothing stood when it
// was looked at (O_EXCL).
Result<Opened> Create(const Place& place, int flags) {
    Result<Fd> made = OpenAt(place.dirFd, place.name, flags | O_CREAT | O_EXCL, 0666);
    if (!made.ok()) {
        return made.fault();
    }
    Result<struct stat> st = StatOf(made.value().Get());
    if (!st.ok() || !S_ISREG(st.value().st_mode)) {
        return Refusal(kNotRegular);
    }
    return Opened{std::move(made.value()), Lease{}, st.value()};
}

}  // namespace

unsigned LeaseBreaksSoFar() { return static_cast<unsigned>(g_leaseBreaks); }

bool LeaseStillWhole(int fd, unsigned since) {
    if (g_breaksCounted && LeaseBreaksSoFar() == since) {
        return true;
    }
    return sys::GetLease(fd) == F_WRLCK;
}

std::string NoLeaseWords(int error) {
    return error == EACCES || error == EPERM
               ? "only the file's owner may take one"
               : std::string("the file system gives none: ") + std::strerror(error);
}

namespace {

struct KindName {
    mode_t type;
    const char* words;
};

constexpr KindName kKindNames[] = {
    {S_IFDIR, "is a directory"}, {S_IFLNK, "is a symbolic link"}, {S_IFIFO, "is a FIFO"},
    {S_IFSOCK, "is a socket"},   {S_IFCHR, "is a device"},        {S_IFBLK, "is a device"},
};

}  // namespace

const char* KindWords(mode_t mode) {
    for (const KindName& kind : kKindNames) {
        if ((mode & S_IFMT) == kind.type) {
            return kind.words;
        }
    }
    return kNotRegular;
}

const char* KindRefusal(mode_t mode) {
    return S_ISDIR(mode) || S_ISLNK(mode) ? KindWords(mode) : kNotRegular;
}

Result<Opened> OpenRegular(const ResolvedPath& path, const OpenRequest& request) {
    if (path.asDirectory) {
        return AsDirectoryFault(path, "openat");
    }
    if (path.name.empty()) {
        return SystemFault(EISDIR, "openat");
    }
    int flags = request.accessFlags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    if (request.append) {
        flags |= O_APPEND;
    }

    // Where to look: in the directory that a check pins now, in the held
    // directory, or by the path.
    Place place;
    Directory pinned;
    if (request.startsHold) {
        ReleaseHold();
        Result<Directory> checked = OpenCheckedDirectory(path.rootFd, path.systemDir.c_str());
        if (!checked.ok()) {
            return checked.fault();
        }
        pinned = std::move(checked.value());
        place = Place{pinned.fd.Get(), path.name.c_str(), false, true, pinned.status};
    } else {
        Result<Place> located = Locate(path, WantsWrite(request));
        if (!located.ok()) {
            return located.fault();
        }
        place = located.value();
    }
    auto changed = [&]() {
        if (place.heldFile) {
            BreakHold();
        }
        return Refusal(kChangedDuringWipe);
    };

    // The held file opens through a descriptor of it that the hold has:
    // the check's, whose lease has kept every other opener off since the
    // check, for the overwrite; else one that its holder lends.
    if (place.heldFile && !request.truncate && !request.append) {
        if (request.exclusive && request.accessFlags == O_RDWR) {
            if (CheckedFile checked = TakeCheckedFile(); checked.fd) {
                return Opened{std::move(checked.fd), Lease{true, 0, checked.since}, checked.status};
            }
        }
        if (const int lent = LentHeldFile(); lent >= 0) {
            return Opened{Fd(), Lease{}, HeldFileStatus(), lent};
        }
    }

    Result<struct stat> looked = StatAt(place.dirFd, place.name, AT_SYMLINK_NOFOLLOW);
    if (!looked.ok()) {
        if (looked.fault().error != ENOENT || !request.create || place.heldFile) {
            return looked.fault();
        }
        return Create(place, flags);
    }
    struct stat before = looked.value();
    if (!S_ISREG(before.st_mode)) {
        if (place.heldFile) {
            return changed();
        }
        return Refusal(KindRefusal(before.st_mode));
    }
    if (place.heldFile && !IsHeldFile(before)) {
        return changed();
    }
    // Read-only as DOS sees it: no write permission bit at all. Root would
    // be let through by the system, DOS would not.
    if (WantsWrite(request) && (before.st_mode & 0222) == 0) {
        return Refusal("read-only");
    }
    // Another name would keep what is written here, or lose its own copy.
    // (A link count cached by the file system, as FUSE keeps one for a
    // while, may still count a name just gone: asked afresh.)
    if (request.exclusive && before.st_nlink > 1) {
        const int links = sys::LinkCountAfresh(place.dirFd, place.name, AT_SYMLINK_NOFOLLOW);
        before.st_nlink = links > 0 ? static_cast<nlink_t>(links) : before.st_nlink;
    }
    if (request.exclusive && before.st_nlink > 1) {
        return Refusal("has other links", kErrSharing);
    }
    // May this user delete the entry from its directory? Write and search
    // permission on the directory, and in a sticky directory ownership of the
    // file or of the directory. The held file was found so by the check
    // that started the hold, in the directory still held.
    if (request.deletable && !place.heldFile) {
        if (!place.dirStat) {
            Result<struct stat> dir = StatAt(path.rootFd, path.systemDir.c_str(), 0);
            if (!dir.ok()) {
                return dir.fault();
            }
            place.dirStat = dir.value();
        }
        // Found so by the last check in the same directory, unchanged.
        if (!(request.startsHold && pinned.deletable)) {
            bool inDir = place.inDirectory;
            if (Fault denied =
                    AccessAt(inDir ? place.dirFd : path.rootFd,
                             inDir ? "." : path.systemDir.c_str(), W_OK | X_OK, AT_EACCESS)) {
                return denied;
            }
            pinned.deletable = request.startsHold;
        }
        if ((place.dirStat->st_mode & S_ISVTX) != 0) {
            uid_t me = geteuid();
            if (me != 0 && me != before.st_uid && me != place.dirStat->st_uid) {
                return SystemFault(EACCES, "faccessat");
            }
        }
    }
    // Non-blocking, so that an entry swapped for a FIFO meanwhile cannot hang
    // the open; the fstat below refuses it. On a regular file the flag
    // changes nothing.
    Result<Fd> file = OpenAt(place.dirFd, place.name, flags | O_NONBLOCK);
    if (!file.ok()) {
        if (file.fault().error == ELOOP) {
            return place.heldFile ? changed() : Refusal(kNotRegular);
        }
        if (file.fault().error == EWOULDBLOCK) {  // another process holds a lease on it
            return Refusal(kInUse, kErrSharing);
        }
        return file.fault();
    }
    Fd& fd = file.value();
    Result<struct stat> status = StatOf(fd.Get());
    if (!status.ok()) {
        return status.fault();
    }
    struct stat after = status.value();
    if (request.exclusive && after.st_nlink > 1) {
        const int links = sys::LinkCountAfresh(fd.Get(), "", AT_EMPTY_PATH);
        after.st_nlink = links > 0 ? static_cast<nlink_t>(links) : after.st_nlink;
    }
    if (!S_ISREG(after.st_mode) || !SameEntry(after, before.st_dev, before.st_ino) ||
        (WantsWrite(request) && (after.st_mode & 0222) == 0) ||
        (request.exclusive && after.st_nlink > 1)) {
        if (!place.heldFile) {
            return Refusal("changed while being opened");
        }
        return changed();
    }
    // No other process may have it open while it is overwritten: a write
    // lease is granted only then, and keeps off new openers until the close.
    // Where leases are not to be had (the file system, or a file of another
    // owner) the open goes on without.
    Lease lease;
    if (request.exclusive) {
        CountLeaseBreaks();
        lease.since = LeaseBreaksSoFar();
        const Fault leased = SetLease(fd.Get(), F_WRLCK);
        if (!leased) {
            lease.held = true;
        } else if (leased.error == EAGAIN || leased.error == EWOULDBLOCK) {
            return Refusal(kInUse, kErrSharing);
        } else {
            lease.unavailable = leased.error;
        }
    }
    if (request.truncate) {
        if (Fault cut = Truncate(fd.Get(), 0)) {
            return cut;
        }
    }
    if (request.startsHold) {
        StartHold(std::move(pinned), path.rootFd, path.systemDir, after, path.dosDir, path.name);
    }
    return Opened{std::move(fd), lease, after};
}

Fault DeleteRegular(const ResolvedPath& path, Batch::State* batch, int tag, UINT flags,
                    bool* waits) {
    if (path.asDirectory) {
        return AsDirectoryFault(path, "unlinkat");
    }
    if (path.name.empty()) {
        return SystemFault(EISDIR, "unlinkat");
    }
    Result<Place> located = Locate(path, true);
    if (!located.ok()) {
        return located.fault();
    }
    const Place& place = located.value();
    Result<struct stat> looked = StatAt(place.dirFd, place.name, AT_SYMLINK_NOFOLLOW);
    if (!looked.ok()) {
        return looked.fault();
    }
    const struct stat& st = looked.value();
    if (place.heldFile && !IsHeldFile(st)) {
        BreakHold();
        return Refusal(kChangedDuringWipe);
    }
    if (!S_ISREG(st.st_mode)) {
        return Refusal(KindRefusal(st.st_mode));
    }
    // What a handle still holds for the file goes there first; a file whose
    // last writes cannot be made stays.
    if (Fault written = WriteBackFile(st.st_dev, st.st_ino)) {
        written.dosCode = kErrAccessDenied;
        return written;
    }
    // Its overwrite still waits for the device: the name waits with it.
    if (batch != nullptr && HasWaitingData(*batch, st.st_dev, st.st_ino)) {
        // Its directory: the held one, or opened here for the batch's look.
        Fd opened;
        if (!place.inDirectory) {
            Result<Fd> dir =
                OpenAt(path.rootFd, path.systemDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (!dir.ok()) {
                return dir.fault();
            }
            opened = std::move(dir.value());
        }
        const int dir = place.inDirectory ? place.dirFd : opened.Get();
        struct stat dirSt {};
        if (!(place.inDirectory && HeldDirectory(dirSt.st_dev, dirSt.st_ino))) {
            Result<struct stat> status = StatOf(dir);
            if (!status.ok()) {
                return status.fault();
            }
            dirSt = status.value();
        }
        Fault deferred = DeferRemoval(*batch, dir, dirSt.st_dev, dirSt.st_ino,
                                      place.inDirectory ? place.name : path.name.c_str(), st,
                                      path.dosPath, tag, flags);
        opened.Reset();
        if (deferred) {
            return deferred;
        }
        if (waits != nullptr) {
            *waits = true;
        }
    } else if (Fault removed = UnlinkAt(place.dirFd, place.name)) {
        return removed;
    }
    if (place.heldFile) {
        ReleaseHold();
    }
    return Fault{};
}

}  // namespace host::core
