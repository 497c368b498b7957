// Directory listings in list boxes (DlgDirList) and reading back the entry
// picked (DlgDirSelect), over the DOS drives.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "host/dos/windowed.h"
#include "host/drives.h"
#include "host/gui/controls.h"
#include "host/user.h"

namespace host {

using namespace gui;
using namespace dos;

namespace {

QString LeftOutNotice(int leftOut) {
    if (leftOut == 0) {
        return QString();
    }
    QString what =
        leftOut == 1 ? QStringLiteral("1 entry is") : QStringLiteral("%1 entries are").arg(leftOut);
    return QStringLiteral("%1 not listed here: the full path would be longer than %2 characters.")
        .arg(what)
        .arg(kMaxDosPath);
}

// A current directory removed from under the program (DOS never lets that
// happen) gives way to the nearest directory above it that still exists.
void LeaveRemovedDirectory() {
    std::string current = CurrentDosDirectory();
    while (!SetCurrentDosDirectory(current.c_str()) && !IsRootDirectory(current)) {
        std::size_t cut = current.find_last_of('\\');
        if (cut == std::string::npos) {
            return;
        }
        current.erase(cut < 3 ? 3 : cut);
    }
}

}  // namespace

int DlgDirList(HWND dialog, char* pathSpec, int listId, int staticId, UINT attributes) {
    if (!Find<Dialog>(dialog)) {
        return 0;
    }
    std::string given = pathSpec != nullptr ? pathSpec : "";
    std::size_t split = given.find_last_of("\\:");
    std::string place = split == std::string::npos ? "" : given.substr(0, split + 1);
    std::string pattern = split == std::string::npos ? given : given.substr(split + 1);

    // The place named first becomes current; one that cannot be entered
    // changes nothing. A deep one is entered on a substituted drive.
    LeaveRemovedDirectory();
    std::string previous = CurrentDosDirectory();
    if (!place.empty() && !EnterDirectory(place)) {
        return 0;
    }
    std::vector<DirEntry> entries;
    std::vector<DirEntry> tooLong;
    if (!ReadCurrentDirectory(entries, &tooLong)) {
        SetCurrentDosDirectory(previous.c_str());
        return 0;
    }
    if (pathSpec != nullptr && !place.empty()) {
        std::memmove(pathSpec, pattern.c_str(), pattern.size() + 1);
    }

    if (listId != 0) {
        if (auto list = Find<ListBox>(GetDlgItem(dialog, listId))) {
            list->Reset();
            bool files = (attributes & DDL_EXCLUSIVE) == 0;
            bool directories = (attributes & DDL_DIRECTORY) != 0;
            std::vector<QByteArray> lines;
            if (directories && HasParentEntry() && ParentMatches(pattern)) {
                lines.emplace_back("[..]");
            }
            for (const DirEntry& e : entries) {
                if (!PatternMatches(pattern, e.name)) {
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
                    char entry[] = {'[', '-', AsciiLower(letter), '-', ']', '\0'};
                    lines.emplace_back(entry);
                }
            }
            list->AddMany(std::move(lines));
            // What the listing had to leave out is said where the user
            // looks for it: on the list itself.
            int leftOut = 0;
            for (const DirEntry& e : tooLong) {
                if (PatternMatches(pattern, e.name) && (e.directory ? directories : files)) {
                    ++leftOut;
                }
            }
            if (list->widget) {
                list->widget->setToolTip(LeftOutNotice(leftOut));
            }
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
    auto list = Find<ListBox>(GetDlgItem(dialog, listId));
    QByteArray raw;
    if (!list || !list->Selection(raw)) {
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
