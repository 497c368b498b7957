// Internals shared by the host's file and system services (not for the
// program). May be included by the host's own tests.
#pragma once

#include <string>

#include "host/types.h"

namespace host::core {

// A DOS path resolved against the drive table.
struct ResolvedPath {
    char drive = 0;        // 'A' to 'Z'
    std::string hostPath;  // the host file it names
    std::string dosPath;   // the full DOS path ("C:\DOCS\LETTER.TXT")
};

// Resolves a DOS path (absolute, relative, with or without a drive). False
// for a path that is too long, an unmapped drive or a name without host form.
bool ResolveDosPath(const char* dosPath, ResolvedPath& out);

// The directory part of a host path ("/a/b" -> "/a", "/a" -> "/").
std::string HostParent(const std::string& hostPath);

// The current drive letter ('A' to 'Z').
char CurrentDrive();

// Records the cause of a failing file call for DosErrorText: a system
// error number, or the host's own words for a refusal.
void RecordError(int err);
void RecordRefusal(const char* text);

// Tells the hook of WatchWrites, if any, of a write through the handle.
void NoteWrite(HFILE file);

}  // namespace host::core

namespace host::testing {

// Makes DosRename take its second way (link, then unlink), as on a file
// system that refuses the no-replace rename. For the host's own tests.
void ForceRenameFallback(bool on);

}  // namespace host::testing
