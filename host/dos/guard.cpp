// The guarded open and delete of regular files.

#include "host/dos/guard.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/behind.h"
#include "host/dos/handles.h"
#include "host/dos/hold.h"
#include "host/dos/sys.h"

namespace host::core {
namespace {

bool WantsWrite(const OpenRequest& request) { return request.accessFlags != O_RDONLY; }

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

// A name written as only a directory's is ("F.TXT\"): what stands there
// says why a file call refuses it.
Fault AsDirectoryFault(const ResolvedPath& path, const char* call) {
    struct stat st;
    if (sys::FstatAt(path.rootFd, path.systemPath.c_str(), &st, 0) != 0) {
        return SystemFault(errno, call);
    }
    if (S_ISDIR(st.st_mode)) {
        return Refusal(KindRefusal(st.st_mode));
    }
    return SystemFault(ENOTDIR, call);
}

}  // namespace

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

int OpenRegular(const ResolvedPath& path, const OpenRequest& request, Fault& fault, Lease& lease,
                struct stat* opened) {
    lease = Lease{};
    if (path.asDirectory) {
        fault = AsDirectoryFault(path, "openat");
        return -1;
    }
    if (path.name.empty()) {
        fault = SystemFault(EISDIR, "openat");
        return -1;
    }
    int flags = request.accessFlags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    if (request.append) {
        flags |= O_APPEND;
    }

    // Where to look: in the directory that a check pins now, in the held
    // directory, or by the path.
    Place place;
    struct stat dir {};
    bool haveDir = false;
    int pinned = -1;
    if (request.startsHold) {
        ReleaseHold();
        pinned = OpenCheckedDirectory(path.rootFd, path.systemDir.c_str(), dir, fault);
        if (pinned < 0) {
            return -1;
        }
        haveDir = true;
        place = Place{pinned, path.name.c_str(), false, true};
    } else if (!Locate(path, WantsWrite(request), place, &dir, &haveDir, fault)) {
        return -1;
    }
    auto fail = [&](const Fault& cause) {
        fault = cause;
        if (pinned >= 0) {
            sys::Close(pinned);
        }
        return -1;
    };
    auto changed = [&]() {
        if (place.heldFile) {
            BreakHold();
        }
        return fail(Refusal(kChangedDuringWipe));
    };

    struct stat before;
    if (sys::FstatAt(place.dirFd, place.name, &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !request.create || place.heldFile) {
            return fail(LastSystemFault());
        }
        int fd = sys::OpenAt(place.dirFd, place.name, flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            return fail(LastSystemFault());
        }
        struct stat made;
        if (sys::Fstat(fd, &made) != 0 || !S_ISREG(made.st_mode)) {
            sys::Close(fd);
            return fail(Refusal(kNotRegular));
        }
        if (pinned >= 0) {
            sys::Close(pinned);
        }
        return fd;
    }
    if (!S_ISREG(before.st_mode)) {
        if (place.heldFile) {
            return changed();
        }
        return fail(Refusal(KindRefusal(before.st_mode)));
    }
    if (place.heldFile && !IsHeldFile(before)) {
        return changed();
    }
    // Read-only as DOS sees it: no write permission bit at all. Root would
    // be let through by the system, DOS would not.
    if (WantsWrite(request) && (before.st_mode & 0222) == 0) {
        return fail(Refusal("read-only"));
    }
    // Another name would keep what is written here, or lose its own copy.
    // (A link count cached by the file system, as FUSE keeps one for a
    // while, may still count a name just gone: asked afresh.)
    if (request.exclusive && before.st_nlink > 1) {
        const int links = sys::LinkCountAfresh(place.dirFd, place.name, AT_SYMLINK_NOFOLLOW);
        before.st_nlink = links > 0 ? static_cast<nlink_t>(links) : before.st_nlink;
    }
    if (request.exclusive && before.st_nlink > 1) {
        return fail(Refusal("has other links", kErrSharing));
    }
    // May this user delete the entry from its directory? Write and search
    // permission on the directory, and in a sticky directory ownership of the
    // file or of the directory. The held file was found so by the check
    // that started the hold, in the directory still held.
    if (request.deletable && !place.heldFile) {
        if (!haveDir && sys::FstatAt(path.rootFd, path.systemDir.c_str(), &dir, 0) != 0) {
            return fail(LastSystemFault());
        }
        bool inDir = place.inDirectory;
        if (sys::FaccessAt(inDir ? place.dirFd : path.rootFd, inDir ? "." : path.systemDir.c_str(),
                           W_OK | X_OK, AT_EACCESS) != 0) {
            return fail(LastSystemFault());
        }
        if ((dir.st_mode & S_ISVTX) != 0) {
            uid_t me = geteuid();
            if (me != 0 && me != before.st_uid && me != dir.st_uid) {
                return fail(SystemFault(EACCES, "faccessat"));
            }
        }
    }
    // The overwrite's open of the held file takes the check's descriptor,
    // whose lease has kept every other opener off since the check.
    if (place.heldFile && request.exclusive && request.accessFlags == O_RDWR && !request.truncate &&
        !request.append) {
        const int checked = TakeCheckedFile();
        if (checked >= 0) {
            lease.held = true;
            if (opened != nullptr) {
                *opened = before;
            }
            return checked;
        }
    }
    // Non-blocking, so that an entry swapped for a FIFO meanwhile cannot hang
    // the open; the fstat below refuses it. On a regular file the flag
    // changes nothing.
    int fd = sys::OpenAt(place.dirFd, place.name, flags | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) {
            return place.heldFile ? changed() : fail(Refusal(kNotRegular));
        }
        if (errno == EWOULDBLOCK) {  // another process holds a lease on it
            return fail(Refusal(kInUse, kErrSharing));
        }
        return fail(LastSystemFault());
    }
    struct stat after;
    if (sys::Fstat(fd, &after) != 0) {
        Fault cause = LastSystemFault();
        sys::Close(fd);
        return fail(cause);
    }
    if (request.exclusive && after.st_nlink > 1) {
        const int links = sys::LinkCountAfresh(fd, "", AT_EMPTY_PATH);
        after.st_nlink = links > 0 ? static_cast<nlink_t>(links) : after.st_nlink;
    }
    if (!S_ISREG(after.st_mode) || !SameEntry(after, before.st_dev, before.st_ino) ||
        (WantsWrite(request) && (after.st_mode & 0222) == 0) ||
        (request.exclusive && after.st_nlink > 1)) {
        sys::Close(fd);
        if (!place.heldFile) {
            return fail(Refusal("changed while being opened"));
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
            lease.held = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            sys::Close(fd);
            return fail(Refusal(kInUse, kErrSharing));
        } else {
            lease.unavailable = errno;
        }
    }
    if (request.truncate && sys::Ftruncate(fd, 0) != 0) {
        Fault cause = LastSystemFault();
        sys::Close(fd);
        return fail(cause);
    }
    if (request.startsHold) {
        StartHold(pinned, path.rootFd, path.systemDir, dir, after, path.dosDir, path.name);
    }
    if (opened != nullptr) {
        *opened = after;
    }
    return fd;
}

Fault DeleteRegular(const ResolvedPath& path, Batch::State* batch, int tag, UINT flags,
                    bool* waits) {
    if (path.asDirectory) {
        return AsDirectoryFault(path, "unlinkat");
    }
    if (path.name.empty()) {
        return SystemFault(EISDIR, "unlinkat");
    }
    Place place;
    Fault fault;
    if (!Locate(path, true, place, nullptr, nullptr, fault)) {
        return fault;
    }
    struct stat st;
    if (sys::FstatAt(place.dirFd, place.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return LastSystemFault();
    }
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
        int dir = place.inDirectory ? place.dirFd
                                    : sys::OpenAt(path.rootFd, path.systemDir.c_str(),
                                                  O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            return LastSystemFault();
        }
        struct stat dirSt {};
        if (!(place.inDirectory && HeldDirectory(dirSt.st_dev, dirSt.st_ino)) &&
            sys::Fstat(dir, &dirSt) != 0) {
            Fault cause = LastSystemFault();
            if (!place.inDirectory) {
                sys::Close(dir);
            }
            return cause;
        }
        Fault deferred = DeferRemoval(*batch, dir, dirSt.st_dev, dirSt.st_ino,
                                      place.inDirectory ? place.name : path.name.c_str(), st,
                                      path.dosPath, tag, flags);
        if (!place.inDirectory) {
            sys::Close(dir);
        }
        if (deferred) {
            return deferred;
        }
        if (waits != nullptr) {
            *waits = true;
        }
    } else if (sys::UnlinkAt(place.dirFd, place.name) != 0) {
        return LastSystemFault();
    }
    if (place.heldFile) {
        ReleaseHold();
    }
    return Fault{};
}

}  // namespace host::core
