// MS-DOS drives over host directories, and the process's current drive and
// directory as DOS sees them. C: is the host's root directory unless mapped
// elsewhere.
#pragma once

#include <string>

#include "host/types.h"

namespace host {

// Longest DOS path that the program's buffers hold (110 bytes with the zero).
constexpr int kMaxDosPath = 109;

// Maps drive letter (A to Z, either case) onto a host directory; an empty
// directory removes the mapping. Also resets that drive's current directory
// to its root.
void MapDrive(char letter, const std::string& hostDirectory);
// Back to the start state: C: is "/", no other drive, current drive C:\.
void ResetDrives();
// Mapped drive letters in order, upper case.
std::string MappedDrives();
// For a drive that the host substituted for a directory, the mapped drive
// that held that directory; any other letter itself (upper case). Settings
// that name drives (DoubleSpaceDrives) apply to a substituted drive as to
// the drive behind it.
char DriveBehind(char letter);

// DOS path (absolute, or relative to the current drive and directory) to a
// host path. Fails for an unmapped drive, a path longer than kMaxDosPath,
// or a name that has no host form. ".." never leaves the drive's root.
bool HostPathFromDos(const char* dosPath, std::string& hostPath);
// Host path (absolute, or relative to the process's working directory) to
// the full DOS path through the drive with the longest matching directory.
// Fails when no drive holds it, when a name has no DOS form (a backslash or
// a colon in it), when ".." behind a linked directory would lead the DOS path
// to another entry than the host path names, or when the result would not
// fit size bytes; never cuts.
bool DosPathFromHost(const std::string& hostPath, char* dosPath, int size);
// Asks the system for the process's working directory and keeps it (or why
// it cannot be had), for AbsoluteFromWorkingDirectory: a run that never
// changes its directory asks once, at its start.
void KeepWorkingDirectory();
// The host path made absolute against the working directory kept (asked
// now when none is): an absolute path as it is, a relative one below that
// directory with its names as given ("." and ".." stay, for DosPathFromHost
// to judge). False, with the system's words in `why`, when the working
// directory could not be had.
bool AbsoluteFromWorkingDirectory(const std::string& hostPath, std::string& absolute,
                                  std::string& why);
// Why no entry stands at the host path (a link is not followed), in the
// system's words ("No such file or directory"); "" when one does.
std::string WhyNoEntry(const std::string& hostPath);
// The DOS path through which a host path is reached: its full DOS path when
// that fits size bytes (and at most kMaxDosPath characters), else, as
// MS-DOS's SUBST has it, a path on a drive that the host substitutes for
// the directory that holds it ("D:\REPORT.TXT"). That drive holds the very
// directory that the name led to now, and it stands while the letter is
// not needed for another directory; a letter in use (the current drive, an
// open file, the wipe's file) is never taken. Only a name that no DOS path
// can hold is refused: one longer than kMaxDosPath - 3 characters, or with a
// backslash or a colon in it. False, with the cause for DosErrorText, also
// when no drive holds the path, when ".." behind a linked directory would
// lead elsewhere, when the directory cannot be opened, or when no letter is
// free.
bool DosPathWithSubst(const std::string& hostPath, char* dosPath, int size);

// Current drive and directory ("C:\" or "C:\DOCS"), as DOS keeps them.
std::string CurrentDosDirectory();
// Makes a DOS directory (absolute or relative; may carry a drive) current.
// False, changing nothing, when it does not exist or cannot be entered.
bool SetCurrentDosDirectory(const char* dosPath);

}  // namespace host
