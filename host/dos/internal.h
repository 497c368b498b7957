// Internals shared by the host's file and system services (not for the
// program). May be included by the host's own tests.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/types.h>

#include "host/types.h"

struct stat;

namespace host::core {

// A DOS path resolved against the drive table.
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

// Resolves a DOS path (absolute, relative, with or without a drive). False
// for a path that is too long, an unmapped drive or a name without host form.
bool ResolveDosPath(const char* dosPath, ResolvedPath& out);

// Substitutes a free drive letter (D: to Z:) for the directory held open at
// dirFd, which stays the caller's and must stay open until the substitution
// ends. hostName is its name, for showing paths. DOS paths on the drive
// reach that very directory, whatever its name leads to meanwhile. 0 when
// no letter is free.
char SubstituteHeld(int dirFd, const std::string& hostName);
// Ends a substitution; the letter is free again.
void EndSubstitution(char letter);
// A drive letter now names something else (or nothing): whatever the file
// layer holds on that drive lets go.
void DriveChanged(char letter);

// The directory part of a host path ("/a/b" -> "/a", "/a" -> "/").
std::string HostParent(const std::string& hostPath);

// The text of a settings file (profile format), without the disk.
// The value of `key` in `section`; false when the section or the key is not
// there.
bool ProfileLookup(std::string_view contents, std::string_view section, std::string_view key,
                   std::string& value);
// Every value of a settings file's text, found as ProfileLookup finds it,
// for many lookups in one text.
class ProfileIndex {
public:
    explicit ProfileIndex(std::string_view contents);
    bool Find(std::string_view section, std::string_view key, std::string& value) const;

private:
    std::unordered_map<std::string, std::string> values_;  // "section\nkey", lower case
};
// Whether a write may set key=value in section: no name or value that
// would break the file's lines or read back as something else.
bool ProfileCanWrite(std::string_view section, std::string_view key, std::string_view value);
// The text after key=value has been set in section: the key's line changed,
// or a line (and the section) added; every other byte as it was.
std::string ProfileUpdate(std::string_view contents, std::string_view section, std::string_view key,
                          std::string_view value);

// The current drive letter ('A' to 'Z').
char CurrentDrive();

// Records the cause of a failing file call for DosErrorText: a system
// error number, or the host's own words for a refusal.
void RecordError(int err);
void RecordRefusal(const char* text);

// Before a file is renamed or deleted: whatever a handle holds written for
// the file with this device and inode goes to it. False (cause recorded)
// when some of it could not be written.
bool WriteBackFile(dev_t dev, ino_t ino);

// The host's words for its own refusals.
inline constexpr const char* kChangedDuringWipe = "changed during the wipe";
inline constexpr const char* kInUse = "in use by another process";
inline constexpr const char* kNotRegular = "not a regular file";

// Where a file call acts: by its host path (dirFd AT_FDCWD, name the whole
// host path), or by its name in the held directory.
struct Place {
    int dirFd;
    const char* name;
    bool heldFile;  // it names the held file
};
// Finds where a call on `path` acts. A call in the held directory acts in
// that directory; when it changes anything (`changes`), the path must still
// lead there: when it leads elsewhere the hold breaks. False, with the DOS
// error in `error` and the cause recorded, when the call must not act: the
// directory changed, or an earlier step found it or the file changed. When
// the directory was looked at, `dirStat` holds it and `haveDirStat` is set.
bool Locate(const ResolvedPath& path, bool changes, Place& place, struct ::stat* dirStat,
            bool* haveDirStat, unsigned short& error);
// Whether an entry is the held file.
bool IsHeldFile(const struct ::stat& st);
// The held file is now called `name` in its directory.
void HeldFileRenamed(const std::string& name);
// Marks the hold broken: a step found another file under the held name.
void BreakHold();
// Lets go of the held file and its directory.
void ReleaseHold();

// Each part of the host empties its own tables; testing::ResetHost calls
// them all, and the resets added by the parts outside this library.
void ResetFiles();
void ResetMemory();
void ResetClock();
void ResetConsole();
void ResetDosCalls();
void ResetProfiles();  // forgets the last settings file read
void AddReset(void (*reset)());

// Tells the hook of WatchWrites, if any, of a write through the handle.
void NoteWrite(HFILE file);

}  // namespace host::core

namespace host::testing {

// Makes DosRename take its second way (link, then unlink), as on a file
// system that refuses the no-replace rename. For the host's own tests.
void ForceRenameFallback(bool on);

}  // namespace host::testing
