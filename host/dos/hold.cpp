// The held file and its directory.

#include "host/dos/hold.h"

#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/ascii.h"
#include "host/dos/calls.h"
#include "host/hold.h"

namespace host::core {
namespace {

struct Hold {
    bool active = false;
    bool broken = false;  // a step found another directory or file: all steps stop
    Fd dir;               // the directory, opened by the check (O_PATH)
    // The directory is the drive's root itself (a substituted drive, held
    // open): no path can lead elsewhere, and its status is the one the
    // check took.
    bool isRoot = false;
    int rootFd = -1;
    struct stat dirStat {};
    std::string dosDir;       // as the drive layer spells it ("C:\DOCS")
    std::string name;         // the file's name in it, now
    bool deletable = false;   // the check found that we may delete from it
    struct stat fileStat {};  // as the check found the file
    Fd checked;               // the check's descriptor, leased, for the overwrite
    unsigned checkedSince = 0;
    int lent = -1;  // a descriptor of the file that its holder lends
};

// Never destroyed, as the directories it holds go with the process after
// every other table (the system calls' seam among them) has gone.
Hold& TheHold() {
    static auto* hold = new Hold();
    return *hold;
}

// The directory of the last hold, left open for the next check: many files
// of one directory are wiped one after the other.
struct LastDirectory {
    Fd fd;
    struct stat status {};   // as the hold's check found it
    bool deletable = false;  // that check found that we may delete from it
};

LastDirectory& TheLastDirectory() {
    static auto* last = new LastDirectory();
    return *last;
}

}  // namespace

Result<Place> Locate(const ResolvedPath& path, bool changes) {
    Hold& hold = TheHold();
    if (!hold.active || path.dosDir != hold.dosDir) {
        return Place{path.rootFd, path.systemPath.c_str(), false, false, std::nullopt};
    }
    if (hold.broken) {
        return Refusal(kChangedDuringWipe);
    }
    Place place{hold.dir.Get(), path.name.c_str(), path.name == hold.name, true, std::nullopt};
    if (place.heldFile ||
        (changes && hold.isRoot && path.rootFd == hold.rootFd && path.systemDir == ".")) {
        // The held file's own steps act where the check found it.
        place.dirStat = hold.dirStat;
    } else if (changes) {
        // The path may pass through links, as long as it still leads to the
        // directory that the check found.
        Result<struct stat> st = StatAt(path.rootFd, path.systemDir.c_str(), 0);
        if (!st.ok()) {
            return st.fault();
        }
        if (!SameEntry(st.value(), hold.dirStat.st_dev, hold.dirStat.st_ino)) {
            hold.broken = true;
            return Refusal(kChangedDuringWipe);
        }
        place.dirStat = st.value();
    }
    return place;
}

bool HeldDirectory(dev_t& dev, ino_t& ino) {
    const Hold& hold = TheHold();
    dev = hold.dirStat.st_dev;
    ino = hold.dirStat.st_ino;
    return hold.active;
}

void StartHold(Directory dir, int rootFd, const std::string& systemDir, const struct stat& file,
               const std::string& dosDir, const std::string& name) {
    ReleaseHold();
    Hold& hold = TheHold();
    hold.active = true;
    hold.dir = std::move(dir.fd);
    hold.isRoot = systemDir == "." && rootFd >= 0;
    hold.rootFd = rootFd;
    hold.dirStat = dir.status;
    hold.dosDir = dosDir;
    hold.name = name;
    hold.deletable = dir.deletable;
    hold.fileStat = file;
}

bool IsHeldFile(const struct stat& st) {
    const Hold& hold = TheHold();
    return hold.active && SameEntry(st, hold.fileStat.st_dev, hold.fileStat.st_ino);
}

void HeldFileRenamed(const std::string& name) { TheHold().name = name; }

void BreakHold() { TheHold().broken = true; }

void ReleaseHold() {
    Hold& hold = TheHold();
    hold.checked.Reset();
    if (hold.dir) {
        ForgetCheckedDirectory();
        TheLastDirectory() = LastDirectory{std::move(hold.dir), hold.dirStat, hold.deletable};
    }
    hold = Hold{};
}

void KeepCheckedFile(Fd fd, unsigned since) {
    Hold& hold = TheHold();
    if (hold.active && !hold.checked) {
        hold.checked = std::move(fd);
        hold.checkedSince = since;
    }
}

CheckedFile TakeCheckedFile() {
    Hold& hold = TheHold();
    return CheckedFile{std::move(hold.checked), hold.checkedSince, hold.fileStat};
}

void LendHeldFile(int fd) {
    Hold& hold = TheHold();
    if (hold.active) {
        hold.lent = fd;
    }
}

int LentHeldFile() {
    const Hold& hold = TheHold();
    return hold.active && !hold.broken ? hold.lent : -1;
}

void WithdrawLentFile(int fd) {
    Hold& hold = TheHold();
    if (hold.lent == fd) {
        hold.lent = -1;
    }
}

struct stat HeldFileStatus() {
    return TheHold().fileStat;
}

Result<Directory> OpenCheckedDirectory(int rootFd, const char* systemDir) {
    LastDirectory& last = TheLastDirectory();
    // One look at the path: it leads to the directory still open, or to
    // another, which is opened now and must be the one looked at.
    std::optional<struct stat> looked;
    if (last.fd) {
        Result<struct stat> st = StatAt(rootFd, systemDir, 0);
        if (st.ok() && S_ISDIR(st.value().st_mode)) {
            looked = st.value();
        }
        if (looked && SameEntry(*looked, last.status.st_dev, last.status.st_ino)) {
            // Still so while its mode and owners are as they were.
            const bool deletable = last.deletable && looked->st_mode == last.status.st_mode &&
                                   looked->st_uid == last.status.st_uid &&
                                   looked->st_gid == last.status.st_gid;
            Directory again{std::move(last.fd), *looked, deletable};
            last = LastDirectory{};
            return again;
        }
    }
    Result<Fd> fd = OpenAt(rootFd, systemDir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!fd.ok()) {
        return fd.fault();
    }
    Result<struct stat> dir = StatOf(fd.value().Get());
    if (!dir.ok()) {
        return dir.fault();
    }
    ForgetCheckedDirectory();
    if (looked && !SameEntry(dir.value(), looked->st_dev, looked->st_ino)) {
        return Refusal("changed while being opened");
    }
    return Directory{std::move(fd.value()), dir.value(), false};
}

void ForgetCheckedDirectory() {
    LastDirectory& last = TheLastDirectory();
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
