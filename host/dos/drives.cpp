// MS-DOS drives over host directories. Each mapped drive letter names a host
// directory; each drive keeps its own current directory, as DOS does, and one
// drive is current. Paths are resolved lexically: "." and ".." never look at
// the disk and never climb above the drive's root, and no link is followed.
//
// A host path too long for a DOS path is reached as MS-DOS's SUBST reaches
// one: the host substitutes a drive letter for the deep directory, which it
// opens and holds, and names the path on that drive ("D:\REPORT.TXT"). The
// drive reaches that very directory for as long as it stands, whatever its
// name leads to later. Such a drive stands until its letter is needed for
// another directory: the letter used least recently goes first, and never
// one in use (the current drive, a drive with an open file or the wipe's
// held file, a drive kept for a dropped file).

#include "host/drives.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ascii.h"
#include "host/dos/fault.h"
#include "host/dos/internal.h"
#include "host/dos/subst.h"
#include "host/dos/sys.h"

namespace host {
namespace {

using core::AbsoluteHostPath;
using core::Components;
using core::DriveEntry;
using core::DriveLetter;
using core::JoinDosPath;

// What a substituted drive keeps beside its entry in the table.
struct Substitution {
    // Substituted by the host itself for a deep directory: the drive owns
    // its root, and its letter may be taken for another directory once the
    // drive is not in use.
    bool owned = false;
    dev_t dev = 0;  // the held directory
    ino_t ino = 0;
    std::string fromDos;          // the DOS directory a listing entered it from
    unsigned long long used = 0;  // when last used: the least recently used goes first
    int kept = 0;                 // kept for a dropped file while it is worked on
};

// Letters the host may substitute: A: and B: stay the floppies' and C: the
// root's.
constexpr int kFirstSubstitute = 3;  // D:

struct State {
    core::DriveTable table;
    Substitution subs[26];
    unsigned long long clock = 0;  // counts the uses of substituted drives
    State() { Reset(); }
    void Reset() {
        for (int i = 0; i < 26; ++i) {
            if (subs[i].owned && table.drives[i].root >= 0) {
                sys::Close(table.drives[i].root);
            }
            table.drives[i] = DriveEntry{};
            subs[i] = Substitution{};
        }
        table.drives[2].directory = "/";
        table.current = 2;
    }
};

State& TheState() {
    static State state;
    return state;
}

core::DriveTable& Table() { return TheState().table; }

// The host path as absolute, lexically normal components, a relative one
// below the working directory.
bool AbsoluteHostComponents(const std::string& hostPath, Components& out) {
    return core::HostComponents(
        hostPath, core::IsRelativeHostPath(hostPath) ? sys::WorkingDirectory() : std::string(),
        out);
}

// The drive changes what it names: whatever the file layer holds there
// lets go.
void Changed(int index) { core::DriveChanged(static_cast<char>('A' + index)); }

// The drive names nothing any more; a directory it held for itself is let go.
void Clear(int index) {
    Changed(index);
    State& state = TheState();
    if (state.subs[index].owned && state.table.drives[index].root >= 0) {
        sys::Close(state.table.drives[index].root);
    }
    state.table.drives[index] = DriveEntry{};
    state.subs[index] = Substitution{};
}

// Whether the letter of a drive substituted by the host must stay: the
// current drive, one kept for a dropped file, one that an open file or the
// wipe's held file was reached through.
bool InUse(int index) {
    const char letter = DriveLetter(index);
    return index == Table().current || TheState().subs[index].kept > 0 ||
           core::DriveHasOpenHandle(letter) || core::DriveHeldByWipe(letter);
}

// A letter for a new substitution: one that names nothing (D: first), else
// the one that the host substituted and used least recently, never one in
// use. -1 when every letter is taken.
int ChooseLetter() {
    const State& state = TheState();
    for (int i = kFirstSubstitute; i < 26; ++i) {
        if (!state.table.drives[i].Mapped() && i != state.table.current) {
            return i;
        }
    }
    int best = -1;
    for (int i = kFirstSubstitute; i < 26; ++i) {
        const Substitution& sub = state.subs[i];
        if (sub.owned && !InUse(i) && (best < 0 || sub.used < state.subs[best].used)) {
            best = i;
        }
    }
    return best;
}

}  // namespace

void MapDrive(char letter, const std::string& hostDirectory) {
    int index = core::DriveIndex(letter);
    if (index < 0) {
        return;
    }
    Clear(index);
    Components parts;
    if (hostDirectory.empty() || !AbsoluteHostComponents(hostDirectory, parts)) {
        return;
    }
    Table().drives[index] = core::DriveOver(parts);
}

void ResetDrives() {
    for (int i = 0; i < 26; ++i) {
        Clear(i);
    }
    TheState().Reset();
}

char DriveBehind(char letter) {
    int index = core::DriveIndex(letter);
    if (index < 0) {
        return letter;
    }
    const DriveEntry& drive = Table().drives[index];
    return drive.Substituted() && drive.behind != 0 ? drive.behind : AsciiUpper(letter);
}

std::string MappedDrives() {
    std::string letters;
    for (int i = 0; i < 26; ++i) {
        if (Table().drives[i].Mapped()) {
            letters += DriveLetter(i);
        }
    }
    return letters;
}

bool HostPathFromDos(const char* dosPath, std::string& hostPath) {
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosPath, resolved)) {
        return false;
    }
    hostPath = resolved.hostPath;
    return true;
}

// Whether ".." in the host path, which the drive layer takes by name, leads
// to the same entry as the system's own walk, which follows a linked
// directory first and then goes up from its target.
bool DotDotKeepsTheEntry(const std::string& hostPath, const Components& parts) {
    if (!core::HasDotDot(hostPath)) {
        return true;
    }
    struct stat bySystem;
    struct stat byName;
    bool systemFinds =
        sys::FstatAt(AT_FDCWD, hostPath.c_str(), &bySystem, AT_SYMLINK_NOFOLLOW) == 0;
    bool nameFinds =
        sys::FstatAt(AT_FDCWD, AbsoluteHostPath(parts).c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0;
    if (systemFinds != nameFinds) {
        return false;
    }
    return !systemFinds || (bySystem.st_dev == byName.st_dev && bySystem.st_ino == byName.st_ino);
}

bool DosPathFromHost(const std::string& hostPath, char* dosPath, int size) {
    if (dosPath == nullptr || size <= 0) {
        return false;
    }
    Components parts;
    if (!AbsoluteHostComponents(hostPath, parts) || !DotDotKeepsTheEntry(hostPath, parts)) {
        return false;
    }
    std::string dos;
    if (!core::DosPathOfHost(Table(), parts, core::EndsAsDirectory(hostPath), dos)) {
        return false;
    }
    if (dos.size() + 1 > static_cast<std::size_t>(size)) {
        return false;
    }
    std::memcpy(dosPath, dos.c_str(), dos.size() + 1);
    return true;
}

std::string WhyNoEntry(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty()) {
        return std::strerror(ENOENT);
    }
    if (sys::FstatAt(AT_FDCWD, hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::strerror(errno);
    }
    return std::string();
}

namespace {

// Why a host path has no DOS path, in words that follow "cannot be named as
// a DOS path: ".
const char kNamesNothing[] = "it names no file";
const char kOnNoDrive[] = "it lies on no drive";
const char kDotDotElsewhere[] = "a linked directory followed by \"..\" would lead elsewhere";
const char kBadName[] = "its name holds a backslash or a colon";
const char kNameTooLong[] = "its name alone is longer than a DOS path can hold";
const char kNoLetterFree[] = "no drive letter is free to reach it";

void Touch(int index) {
    State& state = TheState();
    state.subs[index].used = ++state.clock;
}

// The drive that the host substituted for the directory (device and inode),
// under that name when one is given; -1 when there is none.
int HostDriveHolding(const struct stat& dir, const std::string* hostName) {
    const State& state = TheState();
    for (int i = kFirstSubstitute; i < 26; ++i) {
        const Substitution& sub = state.subs[i];
        if (sub.owned && sub.dev == dir.st_dev && sub.ino == dir.st_ino &&
            (hostName == nullptr || state.table.drives[i].directory == *hostName)) {
            return i;
        }
    }
    return -1;
}

// Substitutes a letter for the directory open at fd, which the new drive
// owns; `parts` is its host name, fromDos the DOS directory it was entered
// from (or ""). -1, with fd closed, when no letter is free.
int Adopt(int fd, const struct stat& dir, const Components& parts, const std::string& fromDos) {
    const int index = ChooseLetter();
    if (index < 0) {
        sys::Close(fd);
        return -1;
    }
    Clear(index);
    DriveEntry& drive = Table().drives[index];
    drive = core::DriveOver(parts, fd);
    const int holding = core::DriveHolding(Table(), parts);
    drive.behind = holding >= 0 ? DriveLetter(holding) : 0;
    Substitution& sub = TheState().subs[index];
    sub.owned = true;
    sub.dev = dir.st_dev;
    sub.ino = dir.st_ino;
    sub.fromDos = fromDos;
    Touch(index);
    return index;
}

// The drive substituted for the host directory (absolute, normal
// components) that its name leads to now: the one that already holds that
// very directory under that name, or a new one. -1 with the fault when the
// directory cannot be opened or no letter is free.
int SubstituteByName(const Components& dirParts, core::Fault& fault) {
    const std::string hostDir = AbsoluteHostPath(dirParts);
    const int fd = core::OpenHostDirectory(hostDir, fault);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (sys::Fstat(fd, &st) != 0) {
        fault = core::LastSystemFault();
        sys::Close(fd);
        return -1;
    }
    const int found = HostDriveHolding(st, &hostDir);
    if (found >= 0) {
        sys::Close(fd);
        Touch(found);
        return found;
    }
    const int index = Adopt(fd, st, dirParts, std::string());
    if (index < 0) {
        fault = core::Refusal(kNoLetterFree, core::kErrPathNotFound);
    }
    return index;
}

}  // namespace

bool DosPathWithSubst(const std::string& hostPath, char* dosPath, int size) {
    core::ClearFault();
    auto refuse = [](const char* words) {
        core::SetFault(core::Refusal(words, core::kErrPathNotFound));
        return false;
    };
    if (dosPath == nullptr || size <= 0) {
        return refuse(kNamesNothing);
    }
    const int room = std::min(size, kMaxDosPath + 1);
    if (DosPathFromHost(hostPath, dosPath, room)) {
        return true;
    }
    Components parts;
    if (!AbsoluteHostComponents(hostPath, parts)) {
        return refuse(kNamesNothing);
    }
    if (!DotDotKeepsTheEntry(hostPath, parts)) {
        return refuse(kDotDotElsewhere);
    }
    const int holding = core::DriveHolding(Table(), parts);
    if (holding < 0) {
        return refuse(kOnNoDrive);
    }
    if (parts.size() <= Table().drives[holding].components.size()) {
        return refuse(kNameTooLong);  // a drive's root, and no room for it
    }
    const std::string& name = parts.back();
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
        return refuse(kBadName);
    }
    std::string dos = "?:\\" + name;
    if (core::EndsAsDirectory(hostPath)) {
        dos += '\\';
    }
    if (dos.size() + 1 > static_cast<std::size_t>(room)) {
        return refuse(kNameTooLong);
    }
    core::Fault fault;
    const int index = SubstituteByName(Components(parts.begin(), parts.end() - 1), fault);
    if (index < 0) {
        core::SetFault(fault);
        return false;
    }
    dos[0] = DriveLetter(index);
    std::memcpy(dosPath, dos.c_str(), dos.size() + 1);
    return true;
}

std::string CurrentDosDirectory() {
    const core::DriveTable& table = Table();
    return JoinDosPath(DriveLetter(table.current), table.drives[table.current].current);
}

bool SetCurrentDosDirectory(const char* dosPath) {
    core::DosPlace place;
    if (!core::ResolveDosPlace(dosPath, Table(), place)) {
        return false;
    }
    core::DriveTable& table = Table();
    const DriveEntry& drive = table.drives[place.drive];
    const std::string path = core::SystemPathOn(drive, place.parts);
    struct stat st;
    if (sys::FstatAt(core::RootFdOn(drive), path.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    if (sys::FaccessAt(core::RootFdOn(drive), path.c_str(), X_OK, AT_EACCESS) != 0) {
        return false;
    }
    table.current = place.drive;
    table.drives[place.drive].current = place.parts;
    return true;
}

namespace core {

bool ResolveDosPath(const char* dosPath, ResolvedPath& out) {
    return ResolveDosPath(dosPath, Table(), out);
}

char SubstituteHeld(int dirFd, const std::string& hostName) {
    Components parts;
    if (dirFd < 0 || !AbsoluteHostComponents(hostName, parts)) {
        return 0;
    }
    const int index = ChooseLetter();
    if (index < 0) {
        return 0;
    }
    Clear(index);
    DriveEntry& drive = Table().drives[index];
    drive = DriveOver(parts, dirFd);
    const int holding = DriveHolding(Table(), parts);
    drive.behind = holding >= 0 ? DriveLetter(holding) : 0;
    Touch(index);
    return DriveLetter(index);
}

void EndSubstitution(char letter) {
    int index = core::DriveIndex(letter);
    if (index >= 0 && Table().drives[index].Substituted()) {
        Clear(index);
    }
}

char SubstituteDosDirectory(const char* dosDirectory) {
    ResolvedPath resolved;
    if (!ResolveDosPath(dosDirectory, resolved) || resolved.name.empty()) {
        return 0;
    }
    Components parts;
    if (!AbsoluteHostComponents(resolved.hostPath, parts)) {
        return 0;
    }
    const int fd =
        sys::OpenAt(resolved.rootFd, resolved.systemPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct stat st;
    if (sys::Fstat(fd, &st) != 0) {
        sys::Close(fd);
        return 0;
    }
    int index = HostDriveHolding(st, nullptr);
    if (index >= 0) {
        sys::Close(fd);
        TheState().subs[index].fromDos = resolved.dosDir;
        Touch(index);
    } else {
        index = Adopt(fd, st, parts, resolved.dosDir);
    }
    return index < 0 ? 0 : DriveLetter(index);
}

bool IsHostSubstitution(char letter) {
    const int index = DriveIndex(letter);
    return index >= 0 && TheState().subs[index].owned;
}

bool SubstitutedRootParent(char letter, std::string& parentDos) {
    const int index = DriveIndex(letter);
    if (index < 0 || !TheState().subs[index].owned) {
        return false;
    }
    const DriveEntry& drive = Table().drives[index];
    const Substitution& sub = TheState().subs[index];
    struct stat parent;
    if (drive.components.empty() || sys::FstatAt(drive.root, "..", &parent, 0) != 0) {
        return false;
    }
    // Whether a DOS directory leads to the parent now.
    auto leadsThere = [&parent](const std::string& dos) {
        ResolvedPath resolved;
        struct stat st;
        return ResolveDosPath(dos.c_str(), resolved) &&
               sys::FstatAt(resolved.rootFd, resolved.systemPath.c_str(), &st, 0) == 0 &&
               SameEntry(st, parent);
    };
    // Back where the listing came from, when that is still the parent.
    if (!sub.fromDos.empty() && leadsThere(sub.fromDos)) {
        parentDos = sub.fromDos;
        return true;
    }
    // Else the parent named anew: by its DOS path, by a drive substituted
    // for it already, or by a new one.
    Components parentParts = drive.components;
    parentParts.pop_back();
    char dos[kMaxDosPath + 1];
    if (DosPathFromHost(AbsoluteHostPath(parentParts), dos, sizeof dos) && leadsThere(dos)) {
        parentDos = dos;
        return true;
    }
    int found = HostDriveHolding(parent, nullptr);
    if (found < 0) {
        const int fd = sys::OpenAt(drive.root, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0) {
            return false;
        }
        if (sys::Fstat(fd, &st) != 0 || !SameEntry(st, parent)) {
            sys::Close(fd);
            return false;
        }
        found = Adopt(fd, st, parentParts, std::string());
        if (found < 0) {
            return false;
        }
    }
    Touch(found);
    parentDos = JoinDosPath(DriveLetter(found), {});
    return true;
}

char CurrentDrive() { return DriveLetter(Table().current); }

}  // namespace core

namespace dos {

void KeepDrive(char letter) {
    const int index = core::DriveIndex(letter);
    if (index >= 0 && TheState().subs[index].owned) {
        ++TheState().subs[index].kept;
    }
}

void LetGoDrive(char letter) {
    const int index = core::DriveIndex(letter);
    if (index >= 0 && TheState().subs[index].kept > 0) {
        --TheState().subs[index].kept;
    }
}

}  // namespace dos
}  // namespace host
