// Paths as text, the host's and DOS's: split, joined, made normal, and DOS
// paths resolved against a table of drives given as a value. Nothing here
// looks at the disk or at the process's own state. "." and ".." are taken
// by name: they never climb above the top, and no link is followed.
#pragma once

#include <string>
#include <vector>

#include <fcntl.h>

namespace host::core {

// The names of a path from its top down, "." and ".." applied.
using Components = std::vector<std::string>;

// ---- Host paths ----

// Splits a host path on "/" and applies its names onto `into`: "." and empty
// names add nothing, ".." takes the last one away (none above the top).
void ApplyHostComponents(const std::string& path, Components& into);
// Whether the host path is relative (and a path at all): only such a path
// needs the working directory.
bool IsRelativeHostPath(const std::string& hostPath);
// The host path as absolute, normal components; a relative one is taken
// below `working` (absolute). False for an empty path, a zero inside it
// (read as a text it would end early and name another file), or a relative
// one with no working directory.
bool HostComponents(const std::string& hostPath, const std::string& working, Components& out);
// Absolute components as a host path ("/" for none).
std::string AbsoluteHostPath(const Components& parts);
// Whether a host path ends as only a directory's name can: in a separator
// or "/.".
bool EndsAsDirectory(const std::string& hostPath);
// Whether ".." is one of the host path's names.
bool HasDotDot(const std::string& hostPath);
// A host path's directory and last name, trailing slashes aside
// ("/a/b/" -> "/a" and "b", "/a" -> "/" and "a", "b" -> "." and "b").
void SplitHostPath(const std::string& hostPath, std::string& parent, std::string& name);
// The directory part alone.
std::string HostParent(const std::string& hostPath);
// A name in a host directory ("/a" and "b" -> "/a/b", "/" and "b" -> "/b").
std::string JoinHostPath(const std::string& dir, const std::string& name);

// ---- DOS paths and drives ----

// 0 to 25 for a drive letter of either case; -1 for anything else.
int DriveIndex(char letter);
// The letter of a drive's index (0 is 'A').
char DriveLetter(int index);
// A drive's root and the names below it: "C:\", "C:\DOCS\LETTER.TXT".
std::string JoinDosPath(char letter, const Components& parts);

// A drive as paths see it.
struct DriveEntry {
    std::string directory;  // host directory, lexically normal; empty: unmapped
    Components components;  // the same, split
    Components current;     // current directory below the root
    // A substituted drive: its paths are reached below this directory,
    // held open, whatever its name (`directory`) leads to now; host paths
    // are never named through it. -1 for a drive mapped by name.
    int root = -1;
    char behind = 0;  // the mapped drive that held the directory when substituted

    bool Mapped() const { return !directory.empty(); }
    bool Substituted() const { return root >= 0; }
};

// The drive over the host directory of absolute, normal components, at its
// root; below the directory open at `root` when that is given.
DriveEntry DriveOver(const Components& parts, int root = -1);

// Every drive, and which one is current.
struct DriveTable {
    DriveEntry drives[26];
    int current = 2;  // C:
};

// A DOS path resolved against a drive table.
struct ResolvedPath {
    char drive = 0;        // 'A' to 'Z'
    std::string hostPath;  // the host file it names, for showing it
    // Where the system calls act: `systemPath` and `systemDir` relative to
    // `rootFd`, the directory that a substituted drive holds; on a drive
    // mapped by name, rootFd is AT_FDCWD and they are host paths.
    int rootFd = AT_FDCWD;
    std::string systemPath;
    std::string systemDir;
    std::string dosPath;       // the full DOS path ("C:\DOCS\LETTER.TXT")
    std::string dosDir;        // the DOS directory that holds it ("C:\DOCS")
    std::string hostDir;       // the same on the host
    std::string name;          // its last name ("LETTER.TXT"); empty for a root
    bool asDirectory = false;  // written as only a directory can be: "F.TXT\"
};

// A DOS path's drive and the names below that drive's root.
struct DosPlace {
    int drive = 0;
    Components parts;
    // Whether the path ends as only a directory's name can: in a separator,
    // "." or "..", or on the drive alone ("C:").
    bool asDirectory = false;
};

// Resolves a DOS path (absolute, relative, with or without a drive) against
// the table: a relative one starts at its drive's current directory. False
// for nullptr, a path longer than kMaxDosPath, an unknown or unmapped drive,
// or a name with a colon in it.
bool ResolveDosPlace(const char* dosPath, const DriveTable& table, DosPlace& out);
// The host path of names below a drive's root.
std::string HostPathOn(const DriveEntry& drive, const Components& parts);
// What the system calls are given for names below a drive's root: the host
// path, or on a substituted drive the path below its held directory ("."
// for its root).
std::string SystemPathOn(const DriveEntry& drive, const Components& parts);
// The directory that the system calls of SystemPathOn act on.
int RootFdOn(const DriveEntry& drive);
// ResolveDosPlace, with every form of the path that the file services use.
bool ResolveDosPath(const char* dosPath, const DriveTable& table, ResolvedPath& out);

// The drive mapped by name whose directory holds the host path (absolute,
// normal components): the longest matching directory; the current drive
// wins a tie, then the first letter. -1 when none does.
int DriveHolding(const DriveTable& table, const Components& parts);
// The full DOS path of a host path (absolute, normal components) through
// the drive that holds it, with a separator at its end when the host path
// ended as a directory (and is not the drive's root): so a file is never
// taken for it. False when no drive holds it or a name has no DOS form (a
// backslash or a colon in it). Its length is the caller's to check.
bool DosPathOfHost(const DriveTable& table, const Components& parts, bool endsAsDirectory,
                   std::string& dosPath);

}  // namespace host::core
