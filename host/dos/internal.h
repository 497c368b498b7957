// Internals shared by the host's file and system services (not for the
// program). May be included by the host's own tests.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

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
std::string ProfileUpdate(std::string_view contents, std::string_view section,
                          std::string_view key, std::string_view value);

// The current drive letter ('A' to 'Z').
char CurrentDrive();

// Records the cause of a failing file call for DosErrorText: a system
// error number, or the host's own words for a refusal.
void RecordError(int err);
void RecordRefusal(const char* text);

}  // namespace host::core

namespace host::testing {

// Makes DosRename take its second way (link, then unlink), as on a file
// system that refuses the no-replace rename. For the host's own tests.
void ForceRenameFallback(bool on);

}  // namespace host::testing
