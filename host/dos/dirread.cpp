// Reading the current DOS directory, and DOS wildcards.
#include "host/dos/dirread.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/ascii.h"
#include "host/dos/internal.h"
#include "host/dos/sys.h"
#include "host/drives.h"
#include "host/kernel.h"

namespace host::dos {

bool WildcardMatch(const char* pattern, const char* name) {
    // The usual star backtracking: on a mismatch, go back to the last star
    // and let it take one more character. Each star is resumed at most once
    // per character of the name, so the work is linear.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' &&
                   (*pattern == '?' || AsciiLower(*pattern) == AsciiLower(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

bool PatternMatches(const std::string& pattern, const std::string& name) {
    if (pattern.empty()) {
        return true;
    }
    if (WildcardMatch(pattern.c_str(), name.c_str())) {
        return true;
    }
    if (name.find('.') != std::string::npos) {
        return false;
    }
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
        return WildcardMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    }
    if (pattern.size() >= 2 && pattern.back() == '.') {
        return WildcardMatch(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    }
    return false;
}

bool ParentMatches(const std::string& pattern) {
    return pattern.find_first_not_of("*?.") == std::string::npos;
}

bool IsRootDirectory(const std::string& dosDirectory) { return dosDirectory.size() == 3; }

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether a relative DOS path starts by going up ("..", "..\X").
bool StartsWithParent(const std::string& path) {
    return path.compare(0, 2, "..") == 0 && (path.size() == 2 || IsSeparator(path[2]));
}

// One step up from the current directory; from the root of a drive that the
// host substituted, to the directory that holds its directory.
bool StepUp() {
    const std::string current = CurrentDosDirectory();
    if (IsRootDirectory(current) && core::IsHostSubstitution(current[0])) {
        std::string parent;
        return core::SubstitutedRootParent(current[0], parent) &&
               SetCurrentDosDirectory(parent.c_str());
    }
    return SetCurrentDosDirectory("..");
}

// A current directory too deep for a listing to name it or its entries
// moves onto a drive substituted for it; where none can be had, it stays.
void MoveOffTheDepths() {
    const std::string current = CurrentDosDirectory();
    if (IsRootDirectory(current)) {
        return;
    }
    bool deep = current.size() > static_cast<std::size_t>(kMaxListedDirectory);
    std::vector<DirEntry> entries;
    std::vector<DirEntry> tooLong;
    if (!deep && ReadCurrentDirectory(entries, &tooLong)) {
        for (const DirEntry& e : tooLong) {
            deep = deep || e.name.size() + 3 <= static_cast<std::size_t>(kMaxDosPath);
        }
    }
    if (!deep) {
        return;
    }
    const char letter = core::SubstituteDosDirectory(current.c_str());
    if (letter != 0) {
        const char root[] = {letter, ':', '\\', '\0'};
        SetCurrentDosDirectory(root);
    }
}

}  // namespace

bool EnterDirectory(const std::string& place) {
    const std::string previous = CurrentDosDirectory();
    auto fail = [&previous]() {
        SetCurrentDosDirectory(previous.c_str());
        return false;
    };
    std::string rest = place;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!SetCurrentDosDirectory(rest.substr(0, 2).c_str())) {
            return fail();
        }
        rest.erase(0, 2);
    }
    while (StartsWithParent(rest)) {
        if (!StepUp()) {
            return fail();
        }
        std::size_t next = 2;
        while (next < rest.size() && IsSeparator(rest[next])) {
            ++next;
        }
        rest.erase(0, next);
    }
    if (!rest.empty() && !SetCurrentDosDirectory(rest.c_str())) {
        return fail();
    }
    MoveOffTheDepths();
    return true;
}

bool EnterHostDirectory(const std::string& hostDirectory) {
    char dos[kMaxDosPath + 1];
    return (DosPathFromHost(hostDirectory, dos, sizeof dos) ||
            DosPathWithSubst(hostDirectory + "/", dos, sizeof dos)) &&
           EnterDirectory(dos);
}

bool HasParentEntry() {
    const std::string current = CurrentDosDirectory();
    return !IsRootDirectory(current) || core::IsHostSubstitution(current[0]);
}

bool ReadCurrentDirectory(std::vector<DirEntry>& entries, std::vector<DirEntry>* tooLong) {
    std::string dosDirectory = CurrentDosDirectory();
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosDirectory.c_str(), resolved)) {
        return false;
    }
    int fd = sys::OpenAt(resolved.rootFd, resolved.systemPath.c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::vector<std::string> names;
    if (sys::ReadNames(fd, names) != 0) {
        sys::Close(fd);
        return false;
    }
    std::size_t prefix = dosDirectory.size() + (IsRootDirectory(dosDirectory) ? 0 : 1);
    for (const std::string& name : names) {
        if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
            continue;
        }
        struct stat st;
        if (sys::FstatAt(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (prefix + name.size() > static_cast<std::size_t>(kMaxDosPath)) {
            if (tooLong != nullptr && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
                tooLong->push_back(DirEntry{name, S_ISDIR(st.st_mode)});
            }
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
                continue;  // would read back as a directory or a drive
            }
            entries.push_back(DirEntry{name, false});
        } else if (S_ISDIR(st.st_mode)) {
            if (name.size() == 3 && name[0] == '-' && name[2] == '-' &&
                AsciiLower(name[1]) >= 'a' && AsciiLower(name[1]) <= 'z') {
                continue;  // "[-c-]" would read back as drive C:
            }
            entries.push_back(DirEntry{name, true});
        }
    }
    sys::Close(fd);
    return true;
}

}  // namespace host::dos
