// Directory listings in list boxes (DlgDirList) and reading back the entry
// picked (DlgDirSelect), over the DOS drives.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "host/drives.h"
#include "host/gui_internal.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// DOS wildcards: '*' any run of characters, '?' one character; letters match
// without regard to case.
bool Glob(const char* pattern, const char* name) {
    if (*pattern == '\0') {
        return *name == '\0';
    }
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (Glob(pattern + 1, n)) {
                return true;
            }
            if (*n == '\0') {
                return false;
            }
        }
    }
    if (*name == '\0') {
        return false;
    }
    if (*pattern == '?' || Lower(*pattern) == Lower(*name)) {
        return Glob(pattern + 1, name + 1);
    }
    return false;
}

// An empty pattern matches every name. For a name with no dot at all, as DOS
// has it, "NAME.*" and "NAME." match as "NAME" ("*.*" thus matches every
// name, "*." the names without an extension).
bool Matches(const std::string& pattern, const std::string& name) {
    if (pattern.empty()) {
        return true;
    }
    if (Glob(pattern.c_str(), name.c_str())) {
        return true;
    }
    if (name.find('.') != std::string::npos) {
        return false;
    }
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
        return Glob(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    }
    if (pattern.size() >= 2 && pattern.back() == '.') {
        return Glob(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    }
    return false;
}

// The parent entry matches only a pattern made of wildcards and dots, as
// DOS lists ".." only for such patterns.
bool ParentMatches(const std::string& pattern) {
    return pattern.find_first_not_of("*?.") == std::string::npos;
}

bool IsRoot(const std::string& dosDirectory) { return dosDirectory.size() == 3; }

struct Entry {
    std::string name;
    bool directory;
};

// Regular files and directories of the current DOS directory, as DOS can
// name them: no name with a backslash or colon, and none whose full path
// would be longer than a DOS path can be, and no file whose name reads like
// a directory entry ("[name]"). Links are not followed.
bool ReadCurrentDirectory(std::vector<Entry>& entries) {
    std::string dosDirectory = CurrentDosDirectory();
    std::string hostDirectory;
    if (!HostPathFromDos(dosDirectory.c_str(), hostDirectory)) {
        return false;
    }
    DIR* dir = opendir(hostDirectory.c_str());
    if (dir == nullptr) {
        return false;
    }
    std::size_t prefix = dosDirectory.size() + (IsRoot(dosDirectory) ? 0 : 1);
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
            continue;
        }
        if (prefix + name.size() > static_cast<std::size_t>(kMaxDosPath)) {
            continue;
        }
        struct stat st;
        std::string path = hostDirectory + (hostDirectory.back() == '/' ? "" : "/") + name;
        if (lstat(path.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
                continue;  // would read back as a directory or a drive
            }
            entries.push_back(Entry{name, false});
        } else if (S_ISDIR(st.st_mode)) {
            entries.push_back(Entry{name, true});
        }
    }
    closedir(dir);
    return true;
}

}  // namespace

int DlgDirList(HWND dialog, char* pathSpec, int listId, int staticId, UINT attributes) {
    if (!GetWndOfKind(dialog, Kind::Dialog)) {
        return 0;
    }
    std::string given = pathSpec != nullptr ? pathSpec : "";
    std::size_t split = given.find_last_of("\\:");
    std::string place = split == std::string::npos ? "" : given.substr(0, split + 1);
    std::string pattern = split == std::string::npos ? given : given.substr(split + 1);

    // The place named first becomes current; one that cannot be entered
    // changes nothing.
    std::string previous = CurrentDosDirectory();
    if (!place.empty() && !SetCurrentDosDirectory(place.c_str())) {
        return 0;
    }
    std::vector<Entry> entries;
    if (!ReadCurrentDirectory(entries)) {
        SetCurrentDosDirectory(previous.c_str());
        return 0;
    }
    if (pathSpec != nullptr && !place.empty()) {
        std::memmove(pathSpec, pattern.c_str(), pattern.size() + 1);
    }

    if (listId != 0) {
        if (auto list = GetWnd(GetDlgItem(dialog, listId)); list && list->ctl == Ctl::ListBox) {
            ListReset(*list);
            bool files = (attributes & DDL_EXCLUSIVE) == 0;
            bool directories = (attributes & DDL_DIRECTORY) != 0;
            std::vector<QByteArray> lines;
            if (directories && !IsRoot(CurrentDosDirectory()) && ParentMatches(pattern)) {
                lines.emplace_back("[..]");
            }
            for (const Entry& e : entries) {
                if (!Matches(pattern, e.name)) {
                    continue;
                }
                if (e.directory && directories) {
                    lines.emplace_back(("[" + e.name + "]").c_str());
                } else if (!e.directory && files) {
                    lines.emplace_back(e.name.c_str());
                }
            }
            if ((attributes & DDL_DRIVES) != 0) {
                for (char letter : MappedDrives()) {
                    char entry[] = {'[', '-', Lower(letter), '-', ']', '\0'};
                    lines.emplace_back(entry);
                }
            }
            ListAddMany(*list, std::move(lines));
        }
    }
    if (staticId != 0) {
        SetDlgItemText(dialog, staticId, CurrentDosDirectory().c_str());
    }
    return 1;
}

BOOL DlgDirSelectEx(HWND dialog, char* buffer, int size, int listId) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    auto list = GetWnd(GetDlgItem(dialog, listId));
    QByteArray raw;
    if (!list || list->ctl != Ctl::ListBox || !ListSelection(*list, raw)) {
        return 0;
    }
    std::string entry = raw.toStdString();
    std::string out = entry;
    BOOL place = 0;
    if (entry.size() == 5 && entry.compare(0, 2, "[-") == 0 && entry.compare(3, 2, "-]") == 0) {
        out = std::string(1, entry[2]) + ":";
        place = 1;
    } else if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
        out = entry.substr(1, entry.size() - 2) + "\\";
        place = 1;
    }
    if (out.size() + 1 > static_cast<std::size_t>(size)) {
        // Never cut: a shorter name could be another file.
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return place;
}

BOOL DlgDirSelect(HWND dialog, char* buffer, int listId) {
    return DlgDirSelectEx(dialog, buffer, kMaxDosPath + 1, listId);
}

}  // namespace host
