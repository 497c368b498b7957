// The held file and its directory.

#include "host/dos/hold.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/ascii.h"
#include "host/dos/sys.h"
#include "host/hold.h"

namespace host::core {
namespace {

struct Hold {
    bool active = false;
    bool broken = false;  // a step found another directory or file: all steps stop
    int dirFd = -1;       // the directory, opened by the check (O_PATH)
    dev_t dirDev = 0;
    ino_t dirIno = 0;
    // The directory is the drive's root itself (a substituted drive, held
    // open): no path can lead elsewhere, and its status is the one the
    // check took.
    bool isRoot = false;
    int rootFd = -1;
    struct stat dirStat {};
    dev_t fileDev = 0;
    ino_t fileIno = 0;
    std::string dosDir;  // as the drive layer spells it ("C:\DOCS")
    std::string name;    // the file's name in it, now
    int checkedFd = -1;  // the check's descriptor, leased, for the overwrite
};

Hold& TheHold() {
    static Hold hold;
    return hold;
}

// The directory of the last hold, left open for the next check: many files
// of one directory are wiped one after the other.
struct LastDirectory {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
};

LastDirectory& TheLastDirectory() {
    static LastDirectory last;
    return last;
}

}  // namespace

bool Locate(const ResolvedPath& path, bool changes, Place& place, struct stat* dirStat,
            bool* haveDirStat, Fault& fault) {
    Hold& hold = TheHold();
    if (haveDirStat != nullptr) {
        *haveDirStat = false;
    }
    if (!hold.active || path.dosDir != hold.dosDir) {
        place = Place{path.rootFd, path.systemPath.c_str(), false, false};
        return true;
    }
    if (hold.broken) {
        fault = Refusal(kChangedDuringWipe);
        return false;
    }
    if (changes && hold.isRoot && path.rootFd == hold.rootFd && path.systemDir == ".") {
        if (dirStat != nullptr) {
            *dirStat = hold.dirStat;
        }
        if (haveDirStat != nullptr) {
            *haveDirStat = true;
        }
    } else if (changes) {
        // The path may pass through links, as long as it still leads to the
        // directory that the check found.
        struct stat st;
        if (sys::FstatAt(path.rootFd, path.systemDir.c_str(), &st, 0) != 0) {
            fault = LastSystemFault();
            return false;
        }
        if (!SameEntry(st, hold.dirDev, hold.dirIno)) {
            hold.broken = true;
            fault = Refusal(kChangedDuringWipe);
            return false;
        }
        if (dirStat != nullptr) {
            *dirStat = st;
        }
        if (haveDirStat != nullptr) {
            *haveDirStat = true;
        }
    }
    place = Place{hold.dirFd, path.name.c_str(), path.name == hold.name, true};
    return true;
}

bool HeldDirectory(dev_t& dev, ino_t& ino) {
    const Hold& hold = TheHold();
    dev = hold.dirDev;
    ino = hold.dirIno;
    return hold.active;
}

void StartHold(int dirFd, int rootFd, const std::string& systemDir, const struct stat& dir,
               const struct stat& file, const std::string& dosDir, const std::string& name) {
    ReleaseHold();
    Hold& hold = TheHold();
    hold.active = true;
    hold.dirFd = dirFd;
    hold.isRoot = systemDir == "." && rootFd >= 0;
    hold.rootFd = rootFd;
    hold.dirStat = dir;
    hold.dirDev = dir.st_dev;
    hold.dirIno = dir.st_ino;
    hold.fileDev = file.st_dev;
    hold.fileIno = file.st_ino;
    hold.dosDir = dosDir;
    hold.name = name;
}

bool IsHeldFile(const struct stat& st) {
    const Hold& hold = TheHold();
    return hold.active && SameEntry(st, hold.fileDev, hold.fileIno);
}

void HeldFileRenamed(const std::string& name) { TheHold().name = name; }

void BreakHold() { TheHold().broken = true; }

void ReleaseHold() {
    Hold& hold = TheHold();
    if (hold.checkedFd >= 0) {
        sys::Close(hold.checkedFd);
    }
    if (hold.dirFd >= 0) {
        ForgetCheckedDirectory();
        TheLastDirectory() = LastDirectory{hold.dirFd, hold.dirDev, hold.dirIno};
    }
    hold = Hold{};
}

void KeepCheckedFile(int fd) {
    Hold& hold = TheHold();
    if (!hold.active || hold.checkedFd >= 0) {
        sys::Close(fd);
        return;
    }
    hold.checkedFd = fd;
}

int TakeCheckedFile() {
    Hold& hold = TheHold();
    const int fd = hold.checkedFd;
    hold.checkedFd = -1;
    return fd;
}

int OpenCheckedDirectory(int rootFd, const char* systemDir, struct stat& dir, Fault& fault) {
    LastDirectory& last = TheLastDirectory();
    // One look at the path: it leads to the directory still open, or to
    // another, which is opened now and must be the one looked at.
    struct stat looked {};
    bool haveLook = false;
    if (last.fd >= 0) {
        haveLook = sys::FstatAt(rootFd, systemDir, &looked, 0) == 0 && S_ISDIR(looked.st_mode);
        if (haveLook && SameEntry(looked, last.dev, last.ino)) {
            const int fd = last.fd;
            last = LastDirectory{};
            dir = looked;
            return fd;
        }
    }
    const int fd = sys::OpenAt(rootFd, systemDir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fault = LastSystemFault();
        return -1;
    }
    if (sys::Fstat(fd, &dir) != 0) {
        fault = LastSystemFault();
        sys::Close(fd);
        return -1;
    }
    ForgetCheckedDirectory();
    if (haveLook && !SameEntry(dir, looked.st_dev, looked.st_ino)) {
        sys::Close(fd);
        fault = Refusal("changed while being opened");
        return -1;
    }
    return fd;
}

void ForgetCheckedDirectory() {
    LastDirectory& last = TheLastDirectory();
    if (last.fd >= 0) {
        sys::Close(last.fd);
    }
    last = LastDirectory{};
}

bool DriveHeldByWipe(char letter) {
    const Hold& hold = TheHold();
    return hold.active && !hold.dosDir.empty() && AsciiUpper(hold.dosDir[0]) == AsciiUpper(letter);
}

void DriveChanged(char letter) {
    const Hold& hold = TheHold();
    if (hold.active && !hold.dosDir.empty() && AsciiUpper(hold.dosDir[0]) == AsciiUpper(letter)) {
        ReleaseHold();
    }
}

}  // namespace host::core

host::WipeHold::~WipeHold() { core::ReleaseHold(); }
