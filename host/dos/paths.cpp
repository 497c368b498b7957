// Paths as text: host paths and DOS paths split, joined and made normal,
// and DOS paths resolved against a drive table handed in.

#include "host/dos/paths.h"

#include <cstring>
#include <string>

#include "host/drives.h"

namespace host::core {
namespace {

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

// Whether the rest of a DOS path after its drive ends as only a directory's
// name can.
bool DosEndsAsDirectory(const char* rest) {
    const std::size_t n = std::strlen(rest);
    const bool dotted = (n >= 1 && rest[n - 1] == '.' && (n == 1 || IsDosSeparator(rest[n - 2]))) ||
                        (n >= 2 && rest[n - 1] == '.' && rest[n - 2] == '.' &&
                         (n == 2 || IsDosSeparator(rest[n - 3])));
    return n == 0 || IsDosSeparator(rest[n - 1]) || dotted;
}

}  // namespace

void ApplyHostComponents(const std::string& path, Components& into) {
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(i, end - i);
        if (part.empty() || part == ".") {
            // nothing
        } else if (part == "..") {
            if (!into.empty()) {
                into.pop_back();
            }
        } else {
            into.push_back(part);
        }
        i = end + 1;
    }
}

bool IsRelativeHostPath(const std::string& hostPath) {
    return !hostPath.empty() && hostPath[0] != '/' && hostPath.find('\0') == std::string::npos;
}

bool HostComponents(const std::string& hostPath, const std::string& working, Components& out) {
    out.clear();
    if (hostPath.empty() || hostPath.find('\0') != std::string::npos) {
        return false;
    }
    if (hostPath[0] != '/') {
        if (working.empty()) {
            return false;
        }
        ApplyHostComponents(working, out);
    }
    ApplyHostComponents(hostPath, out);
    return true;
}

std::string AbsoluteHostPath(const Components& parts) {
    if (parts.empty()) {
        return "/";
    }
    std::string s;
    for (const std::string& p : parts) {
        s += '/';
        s += p;
    }
    return s;
}

bool EndsAsDirectory(const std::string& hostPath) {
    return !hostPath.empty() &&
           (hostPath.back() == '/' ||
            (hostPath.size() >= 2 && hostPath.compare(hostPath.size() - 2, 2, "/.") == 0));
}

bool HasDotDot(const std::string& hostPath) {
    std::size_t start = 0;
    while (start <= hostPath.size()) {
        std::size_t end = hostPath.find('/', start);
        if (end == std::string::npos) {
            end = hostPath.size();
        }
        if (hostPath.compare(start, end - start, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

void SplitHostPath(const std::string& hostPath, std::string& parent, std::string& name) {
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parent = ".";
        name = path;
        return;
    }
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string HostParent(const std::string& hostPath) {
    std::string parent;
    std::string name;
    SplitHostPath(hostPath, parent, name);
    return parent;
}

std::string JoinHostPath(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        return letter - 'a';
    }
    if (letter >= 'A' && letter <= 'Z') {
        return letter - 'A';
    }
    return -1;
}

char DriveLetter(int index) { return static_cast<char>('A' + index); }

std::string JoinDosPath(char letter, const Components& parts) {
    std::string s(1, letter);
    s += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            s += '\\';
        }
        s += parts[i];
    }
    return s;
}

DriveEntry DriveOver(const Components& parts, int root) {
    DriveEntry drive;
    drive.directory = AbsoluteHostPath(parts);
    drive.components = parts;
    drive.root = root;
    return drive;
}

bool ResolveDosPlace(const char* dosPath, const DriveTable& table, DosPlace& out) {
    if (dosPath == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(dosPath);
    if (length > static_cast<std::size_t>(kMaxDosPath)) {
        return false;
    }
    const char* rest = dosPath;
    out.drive = table.current;
    if (length >= 2 && dosPath[1] == ':') {
        out.drive = DriveIndex(dosPath[0]);
        if (out.drive < 0) {
            return false;
        }
        rest = dosPath + 2;
    }
    const DriveEntry& drive = table.drives[out.drive];
    if (!drive.Mapped()) {
        return false;
    }
    if (IsDosSeparator(*rest)) {
        out.parts.clear();
    } else {
        out.parts = drive.current;
    }
    const char* p = rest;
    while (*p != '\0') {
        while (IsDosSeparator(*p)) {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && !IsDosSeparator(*p)) {
            ++p;
        }
        std::string part(start, p);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!out.parts.empty()) {
                out.parts.pop_back();
            }
            continue;
        }
        if (part.find(':') != std::string::npos) {
            return false;  // a DOS name never holds a colon
        }
        out.parts.push_back(part);
    }
    out.asDirectory = DosEndsAsDirectory(rest);
    return true;
}

std::string HostPathOn(const DriveEntry& drive, const Components& parts) {
    std::string s = drive.directory;
    for (const std::string& p : parts) {
        if (s.empty() || s.back() != '/') {
            s += '/';
        }
        s += p;
    }
    return s;
}

std::string SystemPathOn(const DriveEntry& drive, const Components& parts) {
    if (!drive.Substituted()) {
        return HostPathOn(drive, parts);
    }
    std::string s;
    for (const std::string& p : parts) {
        if (!s.empty()) {
            s += '/';
        }
        s += p;
    }
    return s.empty() ? std::string(".") : s;
}

int RootFdOn(const DriveEntry& drive) { return drive.Substituted() ? drive.root : AT_FDCWD; }

bool ResolveDosPath(const char* dosPath, const DriveTable& table, ResolvedPath& out) {
    DosPlace place;
    if (!ResolveDosPlace(dosPath, table, place)) {
        return false;
    }
    const DriveEntry& drive = table.drives[place.drive];
    Components& parts = place.parts;
    out.drive = DriveLetter(place.drive);
    out.hostPath = HostPathOn(drive, parts);
    out.rootFd = RootFdOn(drive);
    out.systemPath = SystemPathOn(drive, parts);
    out.dosPath = JoinDosPath(out.drive, parts);
    out.asDirectory = place.asDirectory;
    out.name.clear();
    if (!parts.empty()) {
        out.name = parts.back();
        parts.pop_back();
    }
    out.hostDir = HostPathOn(drive, parts);
    out.systemDir = SystemPathOn(drive, parts);
    out.dosDir = JoinDosPath(out.drive, parts);
    return true;
}

int DriveHolding(const DriveTable& table, const Components& parts) {
    int best = -1;
    for (int pass = 0; pass < 27; ++pass) {
        const int i = pass == 0 ? table.current : pass - 1;
        const DriveEntry& drive = table.drives[i];
        if (!drive.Mapped() || drive.Substituted() || drive.components.size() > parts.size()) {
            continue;
        }
        bool match = true;
        for (std::size_t k = 0; k < drive.components.size() && match; ++k) {
            match = drive.components[k] == parts[k];
        }
        if (match && (best < 0 || drive.components.size() > table.drives[best].components.size())) {
            best = i;
        }
    }
    return best;
}

bool DosPathOfHost(const DriveTable& table, const Components& parts, bool endsAsDirectory,
                   std::string& dosPath) {
    const int best = DriveHolding(table, parts);
    if (best < 0) {
        return false;
    }
    const Components below(parts.begin() + static_cast<long>(table.drives[best].components.size()),
                           parts.end());
    for (const std::string& p : below) {
        if (p.find('\\') != std::string::npos || p.find(':') != std::string::npos) {
            return false;
        }
    }
    dosPath = JoinDosPath(DriveLetter(best), below);
    if (endsAsDirectory && !below.empty()) {
        dosPath += '\\';
    }
    return true;
}

}  // namespace host::core
