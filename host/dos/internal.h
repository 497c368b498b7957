// Internals shared by the host's file and system services (not for the
// program). May be included by the host's own tests.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/types.h>

#include "host/dos/fd.h"
#include "host/dos/paths.h"
#include "host/dos/result.h"
#include "host/dos/windowed.h"
#include "host/types.h"

struct stat;

namespace host::core {

// Resolves a DOS path (absolute, relative, with or without a drive) against
// the process's drive table. False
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
// Substitutes a drive for the DOS directory (not a root), for a listing
// that enters it: the drive that the host substituted for that very
// directory already, or a new one. Its root's ".." leads back to the
// directory that holds it there. 0 when it cannot be opened or no letter is
// free.
char SubstituteDosDirectory(const char* dosDirectory);
// Whether the host substituted the drive for a deep directory of its own
// accord (DosPathWithSubst, SubstituteDosDirectory).
bool IsHostSubstitution(char letter);
// For such a drive, the DOS directory that holds the directory at its root:
// the one a listing entered it from while that still leads there, else the
// parent named anew (by its DOS path, or on a drive substituted for it).
// False when there is none to be reached.
bool SubstitutedRootParent(char letter, std::string& parentDos);
// Whether a letter is in use by an open handle, or by the wipe's held file.
bool DriveHasOpenHandle(char letter);
bool DriveHeldByWipe(char letter);

// Opens a host directory (absolute, or relative to the working directory)
// for the *at calls (O_PATH), a piece at a time where the path is too long
// for one system call.
Result<Fd> OpenHostDirectory(const std::string& hostDir);
// Looks at the entry at a host path of any length, a link not followed: a
// path the system takes whole in one call, a longer one in its directory
// opened by OpenHostDirectory.
Result<struct ::stat> StatHostEntry(const std::string& hostPath);
// A drive letter now names something else (or nothing): whatever the file
// layer holds on that drive lets go.
void DriveChanged(char letter);

// One of the user's base directories: `variable` ("XDG_CONFIG_HOME") when
// it holds an absolute path, else `underHome` (".config") in the home
// directory ($HOME, or the user's entry); empty when there is no home.
std::string UserBaseDirectory(const char* variable, const char* underHome);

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

// Whether one syncfs brings every dirty page of the file system that holds
// fd to the device (ext4, XFS, btrfs, f2fs, tmpfs); elsewhere each file
// takes its own fdatasync.
bool SyncfsReachesTheDevice(int fd);

// The current drive letter ('A' to 'Z').
char CurrentDrive();

// Each part of the host empties its own tables; testing::ResetHost calls
// them all, and the resets added by the parts outside this library.
void ResetFiles();
void CloseAllStreams();
void ResetMemory();
void ResetConsole();
void ResetProfiles();  // forgets the last settings file read
void ResetTraces();    // forgets the last recent files read

// Whether a signal has interrupted the process (see CatchInterruptions):
// file calls then refuse.
bool Interrupted();
void ResetInterruption();

}  // namespace host::core
