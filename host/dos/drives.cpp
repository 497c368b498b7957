// MS-DOS drives over host directories. Each mapped drive letter names a host
// directory; each drive keeps its own current directory, as DOS does, and one
// drive is current. Paths are resolved lexically: "." and ".." never look at
// the disk and never climb above the drive's root, and no link is followed.

#include "host/drives.h"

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
};

// Letters the host may substitute: A: and B: stay the floppies' and C: the
// root's.
constexpr int kFirstSubstitute = 3;  // D:

struct DriveTable {
    Drive drives[26];
    int current = 2;  // C:
    DriveTable() { Reset(); }
    void Reset() {
        for (Drive& d : drives) {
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
    const Drive& drive = table.drives[driveIndex];
    if (drive.directory.empty()) {
        return false;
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

}  // namespace

void MapDrive(char letter, const std::string& hostDirectory) {
    int index = core::DriveIndex(letter);
    if (index < 0) {
        return;
    }
    Drive& drive = Table().drives[index];
    Changed(index);
    drive = Drive{};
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
        Changed(i);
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
    // A name followed by a separator (or "/.") names a directory: keep that,
    // so that a file is never taken for it.
    bool endsAsDirectory =
        hostPath.back() == '/' ||
        (hostPath.size() >= 2 && hostPath.compare(hostPath.size() - 2, 2, "/.") == 0);
    if (endsAsDirectory && !below.empty()) {
        dos += '\\';
    }
    if (dos.size() + 1 > static_cast<std::size_t>(size)) {
        return false;
    }
    std::memcpy(dosPath, dos.c_str(), dos.size() + 1);
    return true;
}

std::string WhyNoDosForm(const std::string& hostPath) {
    Components parts;
    if (!AbsoluteHostComponents(hostPath, parts)) {
        return hostPath.empty() ? std::strerror(ENOENT) : "cannot be named";
    }
    struct stat st;
    if (sys::FstatAt(AT_FDCWD, hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::strerror(errno);
    }
    for (const std::string& p : parts) {
        if (p.find('\\') != std::string::npos || p.find(':') != std::string::npos) {
            return "a name in it holds a backslash or a colon, which a DOS path cannot";
        }
    }
    if (!DotDotKeepsTheEntry(hostPath, parts)) {
        return "'..' behind a linked directory leads elsewhere than the system goes";
    }
    if (DriveHolding(parts) < 0) {
        return "on no drive";
    }
    return "longer than " + std::to_string(kMaxDosPath) + " characters as a DOS path";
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
    DriveTable& table = Table();
    int free = -1;
    for (int i = kFirstSubstitute; i < 26 && free < 0; ++i) {
        if (table.drives[i].directory.empty() && i != table.current) {
            free = i;
        }
    }
    Components parts;
    if (free < 0 || dirFd < 0 || !AbsoluteHostComponents(hostName, parts)) {
        return 0;
    }
    Drive& drive = table.drives[free];
    Changed(free);
    drive = Drive{};
    drive.directory = JoinHost(parts);
    drive.components = parts;
    drive.heldFd = dirFd;
    const int holding = DriveHolding(parts);
    drive.behind = holding >= 0 ? static_cast<char>('A' + holding) : 0;
    return static_cast<char>('A' + free);
}

void EndSubstitution(char letter) {
    int index = core::DriveIndex(letter);
    if (index >= 0 && Table().drives[index].heldFd >= 0) {
        MapDrive(letter, std::string());
    }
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
}  // namespace host
