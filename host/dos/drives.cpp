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

using Components = std::vector<std::string>;

struct Drive {
    std::string directory;  // host directory, lexically normal; empty: unmapped
    Components components;  // the same, split
    Components current;     // current directory below the root
    // A substituted drive: its root is this directory, held open by whoever
    // asked for the drive, whatever its name (`directory`) leads to now.
    int heldFd = -1;
    char behind = 0;  // the mapped drive that held the directory when substituted
    // Substituted by the host itself for a deep directory: the drive owns
    // heldFd, and its letter may be taken for another directory once the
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

// A host path is opened a piece at a time when it is longer than this, so
// that paths of any length can be reached.
constexpr std::size_t kOpenChunk = 1024;

struct DriveTable {
    Drive drives[26];
    int current = 2;               // C:
    unsigned long long clock = 0;  // counts the uses of substituted drives
    DriveTable() { Reset(); }
    void Reset() {
        for (Drive& d : drives) {
            if (d.owned && d.heldFd >= 0) {
                sys::Close(d.heldFd);
            }
            d = Drive{};
        }
        drives[2].directory = "/";
        current = 2;
    }
};

DriveTable& Table() {
    static DriveTable table;
    return table;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits an absolute or relative host path on "/" and applies "." and ".."
// lexically onto `into`.
void ApplyHostComponents(const std::string& path, Components& into) {
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(i, end - i);
        if (part.empty() || part == ".") {
            // nothing
        } else if (part == "..") {
            if (!into.empty()) {
                into.pop_back();
            }
        } else {
            into.push_back(part);
        }
        i = end + 1;
    }
}

// The host path as absolute, lexically normal components.
bool AbsoluteHostComponents(const std::string& hostPath, Components& out) {
    out.clear();
    // A path with a zero inside it names no file: read as a text it would
    // end early and name another one.
    if (hostPath.empty() || hostPath.find('\0') != std::string::npos) {
        return false;
    }
    if (hostPath[0] != '/') {
        const std::string working = sys::WorkingDirectory();
        if (working.empty()) {
            return false;
        }
        ApplyHostComponents(working, out);
    }
    ApplyHostComponents(hostPath, out);
    return true;
}

std::string JoinHost(const Components& parts) {
    if (parts.empty()) {
        return "/";
    }
    std::string s;
    for (const std::string& p : parts) {
        s += '/';
        s += p;
    }
    return s;
}

std::string JoinDos(char letter, const Components& parts) {
    std::string s(1, letter);
    s += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            s += '\\';
        }
        s += parts[i];
    }
    return s;
}

// Resolves a DOS path to its drive and the components below the drive's root.
// `asDirectory` tells whether the path ends as only a directory's name can:
// in a separator, "." or "..".
bool ResolveComponents(const char* dosPath, int& driveIndex, Components& parts,
                       bool* asDirectory = nullptr) {
    if (dosPath == nullptr) {
        return false;
    }
    std::size_t length = std::strlen(dosPath);
    if (length > static_cast<std::size_t>(kMaxDosPath)) {
        return false;
    }
    DriveTable& table = Table();
    const char* rest = dosPath;
    driveIndex = table.current;
    if (length >= 2 && dosPath[1] == ':') {
        driveIndex = core::DriveIndex(dosPath[0]);
        if (driveIndex < 0) {
            return false;
        }
        rest = dosPath + 2;
    }
    Drive& drive = table.drives[driveIndex];
    if (drive.directory.empty()) {
        return false;
    }
    if (drive.heldFd >= 0) {
        drive.used = ++table.clock;
    }
    if (IsSeparator(*rest)) {
        parts.clear();
    } else {
        parts = drive.current;
    }
    const char* p = rest;
    while (*p != '\0') {
        while (IsSeparator(*p)) {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && !IsSeparator(*p)) {
            ++p;
        }
        std::string part(start, p);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        if (part.find(':') != std::string::npos) {
            return false;  // a DOS name never holds a colon
        }
        parts.push_back(part);
    }
    if (asDirectory != nullptr) {
        std::size_t n = std::strlen(rest);
        bool dotted = (n >= 1 && rest[n - 1] == '.' && (n == 1 || IsSeparator(rest[n - 2]))) ||
                      (n >= 2 && rest[n - 1] == '.' && rest[n - 2] == '.' &&
                       (n == 2 || IsSeparator(rest[n - 3])));
        *asDirectory = n == 0 || IsSeparator(rest[n - 1]) || dotted;
    }
    return true;
}

std::string HostPathOf(const Drive& drive, const Components& parts) {
    std::string s = drive.directory;
    for (const std::string& p : parts) {
        if (s.empty() || s.back() != '/') {
            s += '/';
        }
        s += p;
    }
    return s;
}

// What the system calls are given for `parts` on the drive: the host path,
// or on a substituted drive the path below its held directory ("." for its
// root).
std::string SystemPathOf(const Drive& drive, const Components& parts) {
    if (drive.heldFd < 0) {
        return HostPathOf(drive, parts);
    }
    std::string s;
    for (const std::string& p : parts) {
        if (!s.empty()) {
            s += '/';
        }
        s += p;
    }
    return s.empty() ? std::string(".") : s;
}

int RootFdOf(const Drive& drive) { return drive.heldFd >= 0 ? drive.heldFd : AT_FDCWD; }

// The drive changes what it names: whatever the file layer holds there
// lets go.
void Changed(int index) { core::DriveChanged(static_cast<char>('A' + index)); }

// The drive names nothing any more; a directory it held for itself is let go.
void Clear(int index) {
    Changed(index);
    Drive& drive = Table().drives[index];
    if (drive.owned && drive.heldFd >= 0) {
        sys::Close(drive.heldFd);
    }
    drive = Drive{};
}

// Whether the letter of a drive substituted by the host must stay: the
// current drive, one kept for a dropped file, one that an open file or the
// wipe's held file was reached through.
bool InUse(int index) {
    const DriveTable& table = Table();
    const char letter = static_cast<char>('A' + index);
    return index == table.current || table.drives[index].kept > 0 ||
           core::DriveHasOpenHandle(letter) || core::DriveHeldByWipe(letter);
}

// A letter for a new substitution: one that names nothing (D: first), else
// the one that the host substituted and used least recently, never one in
// use. -1 when every letter is taken.
int ChooseLetter() {
    const DriveTable& table = Table();
    for (int i = kFirstSubstitute; i < 26; ++i) {
        if (table.drives[i].directory.empty() && i != table.current) {
            return i;
        }
    }
    int best = -1;
    for (int i = kFirstSubstitute; i < 26; ++i) {
        const Drive& drive = table.drives[i];
        if (drive.owned && !InUse(i) && (best < 0 || drive.used < table.drives[best].used)) {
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
    Drive& drive = Table().drives[index];
    Clear(index);
    if (hostDirectory.empty()) {
        return;
    }
    Components parts;
    if (!AbsoluteHostComponents(hostDirectory, parts)) {
        return;
    }
    drive.directory = JoinHost(parts);
    drive.components = parts;
}

void ResetDrives() {
    for (int i = 0; i < 26; ++i) {
        Clear(i);
    }
    Table().Reset();
}

char DriveBehind(char letter) {
    int index = core::DriveIndex(letter);
    if (index < 0) {
        return letter;
    }
    const Drive& drive = Table().drives[index];
    return drive.heldFd >= 0 && drive.behind != 0 ? drive.behind : AsciiUpper(letter);
}

std::string MappedDrives() {
    std::string letters;
    const DriveTable& table = Table();
    for (int i = 0; i < 26; ++i) {
        if (!table.drives[i].directory.empty()) {
            letters += static_cast<char>('A' + i);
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

// The mapped drive whose directory holds the host path (absolute, normal
// components): the longest matching directory; the current drive wins a
// tie, then the first letter. -1 when none does. A substituted drive names
// only the paths handed out on it: its directory's name may lead elsewhere
// by now.
int DriveHolding(const Components& parts) {
    const DriveTable& table = Table();
    int best = -1;
    for (int pass = 0; pass < 27; ++pass) {
        int i = pass == 0 ? table.current : pass - 1;
        const Drive& drive = table.drives[i];
        if (drive.directory.empty() || drive.heldFd >= 0 ||
            drive.components.size() > parts.size()) {
            continue;
        }
        bool match = true;
        for (std::size_t k = 0; k < drive.components.size() && match; ++k) {
            match = drive.components[k] == parts[k];
        }
        if (match && (best < 0 || drive.components.size() > table.drives[best].components.size())) {
            best = i;
        }
    }
    return best;
}

// Whether a host path ends as only a directory's name can: in a separator
// or "/.". Its DOS path keeps that, so that a file is never taken for it.
bool EndsAsDirectory(const std::string& hostPath) {
    return !hostPath.empty() &&
           (hostPath.back() == '/' ||
            (hostPath.size() >= 2 && hostPath.compare(hostPath.size() - 2, 2, "/.") == 0));
}

// Whether ".." in the host path, which the drive layer takes by name, leads
// to the same entry as the system's own walk, which follows a linked
// directory first and then goes up from its target.
bool DotDotKeepsTheEntry(const std::string& hostPath, const Components& parts) {
    bool hasDotDot = false;
    std::size_t start = 0;
    while (start <= hostPath.size() && !hasDotDot) {
        std::size_t end = hostPath.find('/', start);
        if (end == std::string::npos) {
            end = hostPath.size();
        }
        hasDotDot = hostPath.compare(start, end - start, "..") == 0;
        start = end + 1;
    }
    if (!hasDotDot) {
        return true;
    }
    struct stat bySystem;
    struct stat byName;
    bool systemFinds =
        sys::FstatAt(AT_FDCWD, hostPath.c_str(), &bySystem, AT_SYMLINK_NOFOLLOW) == 0;
    bool nameFinds =
        sys::FstatAt(AT_FDCWD, JoinHost(parts).c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0;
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
    const DriveTable& table = Table();
    int best = DriveHolding(parts);
    if (best < 0) {
        return false;
    }
    Components below(parts.begin() + static_cast<long>(table.drives[best].components.size()),
                     parts.end());
    for (const std::string& p : below) {
        if (p.find('\\') != std::string::npos || p.find(':') != std::string::npos) {
            return false;
        }
    }
    std::string dos = JoinDos(static_cast<char>('A' + best), below);
    if (EndsAsDirectory(hostPath) && !below.empty()) {
        dos += '\\';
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
    DriveTable& table = Table();
    table.drives[index].used = ++table.clock;
}

// The drive that the host substituted for the directory (device and inode),
// under that name when one is given; -1 when there is none.
int HostDriveHolding(const struct stat& dir, const std::string* hostName) {
    const DriveTable& table = Table();
    for (int i = kFirstSubstitute; i < 26; ++i) {
        const Drive& drive = table.drives[i];
        if (drive.owned && drive.dev == dir.st_dev && drive.ino == dir.st_ino &&
            (hostName == nullptr || drive.directory == *hostName)) {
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
    Drive& drive = Table().drives[index];
    drive.directory = JoinHost(parts);
    drive.components = parts;
    drive.heldFd = fd;
    drive.owned = true;
    drive.dev = dir.st_dev;
    drive.ino = dir.st_ino;
    drive.fromDos = fromDos;
    const int holding = DriveHolding(parts);
    drive.behind = holding >= 0 ? static_cast<char>('A' + holding) : 0;
    Touch(index);
    return index;
}

// The drive substituted for the host directory (absolute, normal
// components) that its name leads to now: the one that already holds that
// very directory under that name, or a new one. -1 with the fault when the
// directory cannot be opened or no letter is free.
int SubstituteByName(const Components& dirParts, core::Fault& fault) {
    const std::string hostDir = JoinHost(dirParts);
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
    const int holding = DriveHolding(parts);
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
    if (EndsAsDirectory(hostPath)) {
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
    dos[0] = static_cast<char>('A' + index);
    std::memcpy(dosPath, dos.c_str(), dos.size() + 1);
    return true;
}

std::string CurrentDosDirectory() {
    const DriveTable& table = Table();
    return JoinDos(static_cast<char>('A' + table.current), table.drives[table.current].current);
}

bool SetCurrentDosDirectory(const char* dosPath) {
    int index = 0;
    Components parts;
    if (!ResolveComponents(dosPath, index, parts)) {
        return false;
    }
    DriveTable& table = Table();
    const Drive& drive = table.drives[index];
    const std::string path = SystemPathOf(drive, parts);
    struct stat st;
    if (sys::FstatAt(RootFdOf(drive), path.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    if (sys::FaccessAt(RootFdOf(drive), path.c_str(), X_OK, AT_EACCESS) != 0) {
        return false;
    }
    table.current = index;
    table.drives[index].current = parts;
    return true;
}

namespace core {

bool ResolveDosPath(const char* dosPath, ResolvedPath& out) {
    int index = 0;
    Components parts;
    bool asDirectory = false;
    if (!ResolveComponents(dosPath, index, parts, &asDirectory)) {
        return false;
    }
    const Drive& drive = Table().drives[index];
    out.drive = static_cast<char>('A' + index);
    out.hostPath = HostPathOf(drive, parts);
    out.rootFd = RootFdOf(drive);
    out.systemPath = SystemPathOf(drive, parts);
    out.dosPath = JoinDos(out.drive, parts);
    out.asDirectory = asDirectory;
    out.name.clear();
    if (!parts.empty()) {
        out.name = parts.back();
        parts.pop_back();
    }
    out.hostDir = HostPathOf(drive, parts);
    out.systemDir = SystemPathOf(drive, parts);
    out.dosDir = JoinDos(out.drive, parts);
    return true;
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
    Drive& drive = Table().drives[index];
    drive.directory = JoinHost(parts);
    drive.components = parts;
    drive.heldFd = dirFd;
    const int holding = DriveHolding(parts);
    drive.behind = holding >= 0 ? static_cast<char>('A' + holding) : 0;
    Touch(index);
    return static_cast<char>('A' + index);
}

void EndSubstitution(char letter) {
    int index = core::DriveIndex(letter);
    if (index >= 0 && Table().drives[index].heldFd >= 0) {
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
        Table().drives[index].fromDos = resolved.dosDir;
        Touch(index);
    } else {
        index = Adopt(fd, st, parts, resolved.dosDir);
    }
    return index < 0 ? 0 : static_cast<char>('A' + index);
}

bool IsHostSubstitution(char letter) {
    const int index = DriveIndex(letter);
    return index >= 0 && Table().drives[index].owned;
}

bool SubstitutedRootParent(char letter, std::string& parentDos) {
    const int index = DriveIndex(letter);
    if (index < 0 || !Table().drives[index].owned) {
        return false;
    }
    const Drive& drive = Table().drives[index];
    struct stat parent;
    if (drive.components.empty() || sys::FstatAt(drive.heldFd, "..", &parent, 0) != 0) {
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
    if (!drive.fromDos.empty() && leadsThere(drive.fromDos)) {
        parentDos = drive.fromDos;
        return true;
    }
    // Else the parent named anew: by its DOS path, by a drive substituted
    // for it already, or by a new one.
    Components parentParts = drive.components;
    parentParts.pop_back();
    char dos[kMaxDosPath + 1];
    if (DosPathFromHost(JoinHost(parentParts), dos, sizeof dos) && leadsThere(dos)) {
        parentDos = dos;
        return true;
    }
    int found = HostDriveHolding(parent, nullptr);
    if (found < 0) {
        const int fd = sys::OpenAt(drive.heldFd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    parentDos = std::string(1, static_cast<char>('A' + found)) + ":\\";
    return true;
}

int OpenHostDirectory(const std::string& hostDir, Fault& fault) {
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (hostDir.size() < kOpenChunk) {
        const int fd = sys::OpenAt(AT_FDCWD, hostDir.c_str(), flags);
        if (fd < 0) {
            fault = LastSystemFault();
        }
        return fd;
    }
    // A piece at a time, each of whole names: every piece short enough for
    // the system, names and ".." taken as the system takes them.
    int fd = sys::OpenAt(AT_FDCWD, hostDir[0] == '/' ? "/" : ".", flags);
    std::size_t at = 0;
    while (fd >= 0 && at < hostDir.size()) {
        while (at < hostDir.size() && hostDir[at] == '/') {
            ++at;
        }
        std::size_t cut = at;
        while (cut < hostDir.size()) {
            std::size_t next = hostDir.find('/', cut + 1);
            if (next == std::string::npos) {
                next = hostDir.size();
            }
            if (next - at > kOpenChunk && cut > at) {
                break;
            }
            cut = next;
        }
        if (cut == at) {
            break;
        }
        const int inner = sys::OpenAt(fd, hostDir.substr(at, cut - at).c_str(), flags);
        const Fault opened = inner < 0 ? LastSystemFault() : Fault{};
        sys::Close(fd);
        fd = inner;
        if (fd < 0) {
            fault = opened;
        }
        at = cut;
    }
    if (fd < 0 && !fault) {
        fault = LastSystemFault();
    }
    return fd;
}

void SplitHostPath(const std::string& hostPath, std::string& parent, std::string& name) {
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parent = ".";
        name = path;
        return;
    }
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string HostParent(const std::string& hostPath) {
    std::string parent;
    std::string name;
    SplitHostPath(hostPath, parent, name);
    return parent;
}

std::string JoinHostPath(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

char CurrentDrive() { return static_cast<char>('A' + Table().current); }

int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        return letter - 'a';
    }
    if (letter >= 'A' && letter <= 'Z') {
        return letter - 'A';
    }
    return -1;
}

}  // namespace core

namespace dos {

void KeepDrive(char letter) {
    const int index = core::DriveIndex(letter);
    if (index >= 0 && Table().drives[index].owned) {
        ++Table().drives[index].kept;
    }
}

void LetGoDrive(char letter) {
    const int index = core::DriveIndex(letter);
    if (index >= 0 && Table().drives[index].kept > 0) {
        --Table().drives[index].kept;
    }
}

}  // namespace dos
}  // namespace host
