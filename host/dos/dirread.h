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

// Longest current directory that a listing enters by its DOS path: the
// dialogs keep their directory line in 96 bytes. A deeper directory is
// entered on a drive substituted for it.
constexpr int kMaxListedDirectory = 94;

// Makes a directory (a DOS path, absolute or relative, with or without a
// drive) current for a listing, as SetCurrentDosDirectory does, with two
// more steps that let a listing reach every depth. ".." at the root of a
// drive that the host substituted for a deep directory goes back to the
// directory that holds that one (where the listing came from while that
// still leads there). And a directory entered whose DOS path is longer than
// kMaxListedDirectory, or that holds an entry whose full path would be too
// long from there but not from a drive's root, is entered on a drive
// substituted for it (its root, "D:\"). False, changing nothing, when the
// place cannot be entered.
bool EnterDirectory(const std::string& place);
// The same for a host directory: by its DOS path, or on a drive
// substituted for it.
bool EnterHostDirectory(const std::string& hostDirectory);
// Whether a listing of the current directory has a parent entry ("[..]"):
// below a drive's root, and at the root of a drive that the host
// substituted.
bool HasParentEntry();

}  // namespace host::dos
