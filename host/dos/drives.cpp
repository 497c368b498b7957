// MS-DOS drives over host directories. Each mapped drive letter names a host
// directory; each drive keeps its own current directory, as DOS does, and one
// drive is current. Paths are resolved lexically (paths.h): "." and ".."
// never look at the disk and never climb above the drive's root, and no link
// is followed. Drives substituted for directories held open are subst.cpp's;
// here they are entries of the table like the others.

#include "host/drives.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ascii.h"
#include "host/dos/drivetable.h"
#include "host/dos/internal.h"
#include "host/dos/sys.h"

namespace host {
namespace {

using core::AbsoluteHostComponents;
using core::AbsoluteHostPath;
using core::Components;
using core::DriveEntry;
using core::DriveLetter;

// The table as the program starts: C: is the host's root, and current.
core::DriveTable StartTable() {
    core::DriveTable table;
    table.drives[2] = core::DriveOver({});
    table.current = 2;
    return table;
}

core::DriveTable& Table() {
    static core::DriveTable table = StartTable();
    return table;
}

// The working directory as KeepWorkingDirectory found it.
struct WorkingDirectory {
    bool asked = false;
    std::string path;  // empty when it could not be had
    std::string why;
};

WorkingDirectory& Working() {
    static WorkingDirectory working;
    return working;
}

}  // namespace

namespace core {

const DriveTable& Drives() { return Table(); }

void SetDrive(int index, DriveEntry entry) {
    DriveChanged(DriveLetter(index));
    ForgetSubstitution(index);
    Table().drives[index] = std::move(entry);
}

bool AbsoluteHostComponents(const std::string& hostPath, Components& out) {
    return HostComponents(
        hostPath, IsRelativeHostPath(hostPath) ? sys::WorkingDirectory() : std::string(), out);
}

bool DotDotKeepsTheEntry(const std::string& hostPath, const Components& parts) {
    if (!HasDotDot(hostPath)) {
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

bool ResolveDosPath(const char* dosPath, ResolvedPath& out) {
    return ResolveDosPath(dosPath, Table(), out);
}

char CurrentDrive() { return DriveLetter(Table().current); }

}  // namespace core

void MapDrive(char letter, const std::string& hostDirectory) {
    int index = core::DriveIndex(letter);
    if (index < 0) {
        return;
    }
    core::SetDrive(index, DriveEntry{});
    Components parts;
    if (hostDirectory.empty() || !AbsoluteHostComponents(hostDirectory, parts)) {
        return;
    }
    Table().drives[index] = core::DriveOver(parts);
}

void ResetDrives() {
    for (int i = 0; i < 26; ++i) {
        core::SetDrive(i, DriveEntry{});
    }
    Table() = StartTable();
    Working() = WorkingDirectory{};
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

bool DosPathFromHost(const std::string& hostPath, char* dosPath, int size) {
    if (dosPath == nullptr || size <= 0) {
        return false;
    }
    Components parts;
    if (!AbsoluteHostComponents(hostPath, parts) || !core::DotDotKeepsTheEntry(hostPath, parts)) {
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

void KeepWorkingDirectory() {
    WorkingDirectory& working = Working();
    working.asked = true;
    working.path = sys::WorkingDirectory();
    working.why = working.path.empty() ? std::strerror(errno) : std::string();
}

bool AbsoluteFromWorkingDirectory(const std::string& hostPath, std::string& absolute,
                                  std::string& why) {
    why.clear();
    if (!hostPath.empty() && hostPath[0] == '/') {
        absolute = hostPath;
        return true;
    }
    if (!Working().asked) {
        KeepWorkingDirectory();
    }
    if (Working().path.empty()) {
        absolute.clear();
        why = Working().why;
        return false;
    }
    absolute = core::JoinHostPath(Working().path, hostPath);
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

std::string CurrentDosDirectory() {
    const core::DriveTable& table = Table();
    return core::JoinDosPath(DriveLetter(table.current), table.drives[table.current].current);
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

}  // namespace host
