// Profile strings in private settings files of the classic form:
//
//   [Section]
//   Key=Value
//
// Section and key names match ignoring letter case, blanks around names and
// values do not count, and lines starting with ';' are comments. A write
// changes one line (or adds one) and leaves every other byte of the file as
// it was; the file is replaced as a whole, so that a failed write leaves the
// old file intact.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/internal.h"
#include "host/drives.h"
#include "host/kernel.h"

namespace host {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

// A blank line or a comment.
bool IsFiller(const std::string& text) {
    std::string t = Trim(text);
    return t.empty() || t[0] == ';';
}

bool SameName(const std::string& a, const char* b) { return lstrcmpi(a.c_str(), b) == 0; }

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        struct passwd* pw = getpwuid(geteuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') {
        return std::string();
    }
    return std::string(home) + "/.config";
}

// The host path of a settings file: a bare name lives in the settings
// directory; anything else is a DOS path.
bool ProfilePath(const char* file, std::string& path) {
    if (file == nullptr || file[0] == '\0') {
        return false;
    }
    if (std::strpbrk(file, "\\/:") == nullptr) {
        std::string home = ConfigHome();
        if (home.empty()) {
            return false;
        }
        path = home + "/tirvane/" + file;
        return true;
    }
    return HostPathFromDos(file, path);
}

// Reads the whole file. False when it exists but cannot be read; a missing
// file reads as empty with `exists` false.
bool ReadWhole(const std::string& path, std::string& contents, bool& exists) {
    contents.clear();
    exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    exists = true;
    char buffer[4096];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

struct Line {
    std::string text;  // without its line end
    std::string end;   // "\n", "\r\n" or "" (last line without one)
};

std::vector<Line> SplitLines(const std::string& contents) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < contents.size()) {
        std::size_t nl = contents.find('\n', at);
        Line line;
        if (nl == std::string::npos) {
            line.text = contents.substr(at);
            at = contents.size();
        } else {
            line.text = contents.substr(at, nl - at);
            line.end = "\n";
            at = nl + 1;
        }
        if (!line.end.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r\n";
        }
        lines.push_back(line);
    }
    return lines;
}

// A section line: "[name]" after optional blanks.
bool SectionOf(const std::string& text, std::string& name) {
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) {
        ++b;
    }
    if (b >= text.size() || text[b] != '[') {
        return false;
    }
    std::size_t close = text.find(']', b + 1);
    name = Trim(text.substr(b + 1, close == std::string::npos ? std::string::npos
                                                               : close - b - 1));
    return true;
}

// A key line: "key=value"; gives the key and where the value starts and ends.
bool KeyOf(const std::string& text, std::string& key, std::size_t& valueStart,
           std::size_t& valueEnd) {
    std::string lead = Trim(text);
    if (lead.empty() || lead[0] == ';') {
        return false;
    }
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = Trim(text.substr(0, eq));
    valueStart = eq + 1;
    while (valueStart < text.size() && IsBlank(text[valueStart])) {
        ++valueStart;
    }
    valueEnd = text.size();
    while (valueEnd > valueStart && IsBlank(text[valueEnd - 1])) {
        --valueEnd;
    }
    return true;
}

struct Found {
    int section = -1;  // index of the section line
    int sectionEnd = -1;  // index after the section's last line
    int key = -1;      // index of the key line
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
};

Found Locate(const std::vector<Line>& lines, const char* section, const char* key) {
    Found found;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        std::string name;
        if (SectionOf(lines[i].text, name)) {
            if (found.section >= 0) {
                found.sectionEnd = i;
                return found;
            }
            if (SameName(name, section)) {
                found.section = i;
            }
            continue;
        }
        if (found.section < 0 || found.key >= 0) {
            continue;
        }
        std::string k;
        std::size_t vs = 0;
        std::size_t ve = 0;
        if (KeyOf(lines[i].text, k, vs, ve) && SameName(k, key)) {
            found.key = i;
            found.valueStart = vs;
            found.valueEnd = ve;
        }
    }
    if (found.section >= 0) {
        found.sectionEnd = static_cast<int>(lines.size());
    }
    return found;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool MakeDirectories(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    std::string parent = core::HostParent(dir);
    if (parent != dir && !MakeDirectories(parent)) {
        return false;
    }
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Replaces the file by `contents` as a whole: a new file beside it, written
// and committed, then renamed over the old one.
bool ReplaceFile(const std::string& path, const std::string& contents, bool existed,
                 mode_t oldMode) {
    std::string dir = core::HostParent(path);
    if (!MakeDirectories(dir)) {
        return false;
    }
    std::size_t slash = path.find_last_of('/');
    std::string temp = dir + "/." + path.substr(slash + 1) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    mode_t mode = oldMode & 07777;
    if (!existed) {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
    if (close(fd) != 0) {
        ok = false;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        return false;
    }
    int r = fsync(dfd);
    close(dfd);
    return r == 0 || errno == EINVAL;
}

bool HasAny(const char* s, const char* chars) {
    return std::strpbrk(s, chars) != nullptr;
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* deflt,
                            char* buffer, int size, const char* file) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    std::string value = deflt != nullptr ? deflt : "";
    std::string path;
    std::string contents;
    bool exists = false;
    if (section != nullptr && key != nullptr && ProfilePath(file, path) &&
        ReadWhole(path, contents, exists) && exists) {
        std::vector<Line> lines = SplitLines(contents);
        Found found = Locate(lines, section, key);
        if (found.key >= 0) {
            const std::string& text = lines[found.key].text;
            value = text.substr(found.valueStart, found.valueEnd - found.valueStart);
        }
    } else if (section == nullptr || key == nullptr) {
        value.clear();
    }
    std::size_t n = value.size();
    if (n > static_cast<std::size_t>(size - 1)) {
        n = static_cast<std::size_t>(size - 1);
    }
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    // A name or value that would break the file's lines is refused.
    if (section == nullptr || key == nullptr || value == nullptr ||
        HasAny(section, "]\r\n") || HasAny(key, "=\r\n") || HasAny(value, "\r\n") ||
        Trim(key).empty() || (!Trim(key).empty() && Trim(key)[0] == ';')) {
        return 0;
    }
    std::string path;
    if (!ProfilePath(file, path)) {
        return 0;
    }
    std::string contents;
    bool exists = false;
    if (!ReadWhole(path, contents, exists)) {
        return 0;
    }
    mode_t oldMode = 0;
    if (exists) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            return 0;
        }
        oldMode = st.st_mode;
    }
    std::vector<Line> lines = SplitLines(contents);
    std::string end = (!lines.empty() && lines[0].end == "\r\n") ? "\r\n" : "\n";
    Found found = Locate(lines, section, key);
    std::string keyLine = Trim(key) + "=" + value;
    if (found.key >= 0) {
        Line& line = lines[found.key];
        line.text = line.text.substr(0, found.valueStart) + value;
    } else if (found.section >= 0) {
        int at = found.sectionEnd;
        // After the section's last key: blank lines and comments that end
        // it belong with what follows.
        while (at - 1 > found.section && IsFiller(lines[at - 1].text)) {
            --at;
        }
        if (lines[at - 1].end.empty()) {
            lines[at - 1].end = end;
        }
        lines.insert(lines.begin() + at, Line{keyLine, end});
    } else {
        if (!lines.empty()) {
            if (lines.back().end.empty()) {
                lines.back().end = end;
            }
            if (!Trim(lines.back().text).empty()) {
                lines.push_back(Line{"", end});
            }
        }
        lines.push_back(Line{"[" + std::string(section) + "]", end});
        lines.push_back(Line{keyLine, end});
    }
    std::string updated;
    for (const Line& line : lines) {
        updated += line.text;
        updated += line.end;
    }
    if (exists && updated == contents) {
        return 1;
    }
    return ReplaceFile(path, updated, exists, oldMode) ? 1 : 0;
}

}  // namespace host
