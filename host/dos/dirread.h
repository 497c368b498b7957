// Reading a DOS directory and matching names against DOS wildcards, for the
// directory listings of the windowed host. Not for the program.
#pragma once

#include <string>
#include <vector>

namespace host::dos {

struct DirEntry {
    std::string name;
    bool directory;
};

// Regular files and directories of the current DOS directory, as DOS can
// name them: no name with a backslash or colon, none whose full path would
// be longer than a DOS path can be, and no file whose name reads like a
// directory entry ("[name]"), and no directory whose entry would read like a
// drive ("[-c-]"). Links are not followed. The files and directories left
// out only because their full paths would be too long go to tooLong, when
// given. False when the directory cannot be read.
bool ReadCurrentDirectory(std::vector<DirEntry>& entries, std::vector<DirEntry>* tooLong = nullptr);

// DOS wildcards: '*' any run of characters, '?' one character; letters match
// without regard to case. Linear in the lengths of pattern and name.
bool WildcardMatch(const char* pattern, const char* name);

// An empty pattern matches every name. For a name with no dot at all, as DOS
// has it, "NAME.*" and "NAME." match as "NAME" ("*.*" thus matches every
// name, "*." the names without an extension).
bool PatternMatches(const std::string& pattern, const std::string& name);

// The parent entry matches only a pattern made of wildcards and dots, as
// DOS lists ".." only for such patterns.
bool ParentMatches(const std::string& pattern);

// Whether a full DOS directory is a drive's root ("C:\").
bool IsRootDirectory(const std::string& dosDirectory);

}  // namespace host::dos
