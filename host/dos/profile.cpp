// Profile strings in private settings files of the classic form:
//
//   [Section]
//   Key=Value
//
// Section and key names match ignoring letter case, blanks around names and
// values do not count, and lines starting with ';' are comments. A UTF-8
// byte order mark at the start of the file is no part of the first line; a
// write keeps it.
//
// A write changes one line (or adds one) and leaves every other byte of the
// file as it was. The file is replaced as a whole, so that a failed write
// leaves the old file intact; when the settings file is a symbolic link, the
// file that the link leads to is replaced, in its own directory, and the link
// stays. A file without write permission is left alone and the write fails.
// Each read-modify-write holds an advisory lock on the directory of the file
// it replaces, so that two processes saving at once do not lose one save.
//
// Reads keep the last file read in memory while it stays unchanged on disk,
// so that a run of key reads (a program loading its settings) reads the file
// once.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ascii.h"
#include "host/dos/internal.h"
#include "host/drives.h"
#include "host/kernel.h"
#include "host/testing.h"

namespace host {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// A blank line or a comment.
bool IsFiller(std::string_view text) {
    std::string_view t = Trim(text);
    return t.empty() || t.front() == ';';
}

// One line of the text: where it starts, where its text ends (before "\n"
// or "\r\n", or a "\r" that ends the file) and where the next line starts.
struct LineSpan {
    std::size_t start = 0;
    std::size_t textEnd = 0;
    std::size_t next = 0;
    bool last = false;  // the file ends in this line, without "\n"
    // What ends this line before another one follows.
    std::string_view EndToAdd(std::string_view end) const {
        if (!last) {
            return "";
        }
        return textEnd < next ? "\n" : end;  // after a "\r": the rest of "\r\n"
    }
};

bool NextLine(std::string_view text, std::size_t& at, LineSpan& line) {
    if (at >= text.size()) {
        return false;
    }
    line.start = at;
    std::size_t nl = text.find('\n', at);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    line.textEnd = (end > at && text[end - 1] == '\r') ? end - 1 : end;
    line.next = nl == std::string_view::npos ? text.size() : nl + 1;
    line.last = nl == std::string_view::npos;
    at = line.next;
    return true;
}

// A section line: "[name]" after optional blanks.
bool SectionOf(std::string_view text, std::string_view& name) {
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) {
        ++b;
    }
    if (b >= text.size() || text[b] != '[') {
        return false;
    }
    std::size_t close = text.find(']', b + 1);
    name = Trim(text.substr(
        b + 1, close == std::string_view::npos ? std::string_view::npos : close - b - 1));
    return true;
}

// A key line: "key=value"; gives the key and where the value starts and
// ends within the line.
bool KeyOf(std::string_view text, std::string_view& key, std::size_t& valueStart,
           std::size_t& valueEnd) {
    if (IsFiller(text)) {
        return false;
    }
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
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

// Where a key is, or where it would go, in a settings file's text (after
// any byte order mark). Offsets count from the start of that text.
struct Spot {
    bool section = false;        // the section is there (its first occurrence)
    bool key = false;            // the key is there, in that section
    std::size_t valueStart = 0;  // the key's value
    std::size_t valueEnd = 0;    // ... without blanks after it
    std::size_t keyTextEnd = 0;  // end of the key line's text
    // The section's last line that is neither blank nor a comment (the
    // section line itself at least): a new key goes after it.
    LineSpan lastOfSection;
    LineSpan lastLine;  // the file's last line, when the section is not there
    bool crlf = false;  // the first line ends in "\r\n"
};

Spot LocateKey(std::string_view text, std::string_view section, std::string_view key) {
    Spot spot;
    std::size_t at = 0;
    LineSpan line;
    bool first = true;
    bool inSection = false;
    while (NextLine(text, at, line)) {
        if (first) {
            spot.crlf = line.textEnd + 2 == line.next;
            first = false;
        }
        spot.lastLine = line;
        std::string_view lineText = text.substr(line.start, line.textEnd - line.start);
        std::string_view name;
        if (SectionOf(lineText, name)) {
            if (inSection) {
                return spot;  // the section ends here
            }
            if (SameName(name, section)) {
                spot.section = true;
                inSection = true;
                spot.lastOfSection = line;
            }
            continue;
        }
        if (!inSection || IsFiller(lineText)) {
            continue;
        }
        spot.lastOfSection = line;
        std::string_view k;
        std::size_t vs = 0;
        std::size_t ve = 0;
        if (KeyOf(lineText, k, vs, ve) && SameName(k, key)) {
            spot.key = true;
            spot.valueStart = line.start + vs;
            spot.valueEnd = line.start + ve;
            spot.keyTextEnd = line.textEnd;
            return spot;
        }
    }
    return spot;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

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

int g_fileReads = 0;

// Reads the whole file. False when it exists but cannot be read; a missing
// file reads as empty with `exists` false. `st` describes what was read.
bool ReadWhole(const std::string& path, std::string& contents, bool& exists, struct stat& st) {
    contents.clear();
    exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    exists = true;
    ++g_fileReads;
    if (st.st_size > 0) {
        contents.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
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

// ---- The last file read ----------------------------------------------------
//
// Kept while the file on disk is the same one, by device, inode, size and
// modification and change times. A file changed in place within one tick of
// the file system's clock keeps its times; so only a file whose last change
// lies well before the read is kept, and a newer one is read each time.

constexpr long kSettleSeconds = 2;

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
}

struct LastRead {
    std::mutex lock;
    bool valid = false;
    std::string path;
    struct stat st {};
    std::unique_ptr<core::ProfileIndex> index;
};

LastRead& Last() {
    static LastRead last;
    return last;
}

void ForgetLastRead() {
    LastRead& last = Last();
    std::lock_guard<std::mutex> guard(last.lock);
    last.valid = false;
    last.index.reset();
}

// The value of a key in the settings file at `path`; false when the file,
// the section or the key is missing, or the file cannot be read.
bool LookUp(const std::string& path, const char* section, const char* key, std::string& value) {
    LastRead& last = Last();
    std::lock_guard<std::mutex> guard(last.lock);
    struct stat now;
    if (stat(path.c_str(), &now) != 0) {
        last.valid = false;
        last.index.reset();
        return false;
    }
    if (last.valid && last.path == path && SameFile(last.st, now)) {
        return last.index->Find(section, key, value);
    }
    last.valid = false;
    last.index.reset();
    std::string contents;
    bool exists = false;
    struct stat st;
    if (!ReadWhole(path, contents, exists, st) || !exists) {
        return false;
    }
    LONG readAt = DosTime();
    if (st.st_mtim.tv_sec + kSettleSeconds >= readAt ||
        st.st_ctim.tv_sec + kSettleSeconds >= readAt) {
        return core::ProfileLookup(contents, section, key, value);
    }
    last.index = std::make_unique<core::ProfileIndex>(contents);
    last.valid = true;
    last.path = path;
    last.st = st;
    return last.index->Find(section, key, value);
}

// ---- Writing -----------------------------------------------------------------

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

// The file that a write replaces: the settings file itself or, when that is
// a symbolic link, the file at the end of the links (which need not exist
// yet). False for a loop of links.
bool WriteTarget(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            return true;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        // A relative link counts from the directory that holds it.
        target = link[0] == '/' ? link : core::HostParent(target) + "/" + link;
    }
    return false;
}

// An exclusive advisory lock on a directory, held while it lives. A file
// system without such locks lets the write go on unlocked.
class DirectoryLock {
public:
    explicit DirectoryLock(int dirFd) : fd_(dirFd) {
        // Another writer holds it for a moment only; one that holds it for
        // seconds is stuck, and the write gives up.
        for (int tries = 0; tries < 500; ++tries) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                state_ = kHeld;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                state_ = kUnsupported;
                return;
            }
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        state_ = kBusy;
    }
    ~DirectoryLock() {
        if (state_ == kHeld) {
            flock(fd_, LOCK_UN);
        }
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool Usable() const { return state_ != kBusy; }

private:
    enum State { kBusy, kHeld, kUnsupported };
    int fd_;
    State state_ = kBusy;
};

// Replaces the file by `contents` as a whole: a new file beside it, written
// and committed, then renamed over the old one, and the directory committed.
bool ReplaceFile(int dirFd, const std::string& path, const std::string& contents, bool existed,
                 mode_t oldMode) {
    std::string dir = core::HostParent(path);
    std::size_t slash = path.find_last_of('/');
    std::string temp = dir + "/." + path.substr(slash + 1) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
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
    return fsync(dirFd) == 0 || errno == EINVAL;
}

// Whether a save may change the file: it has a write permission bit (a
// file made read-only stays so, for root too) and this process may write it.
bool MayChange(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

namespace core {

bool ProfileLookup(std::string_view contents, std::string_view section, std::string_view key,
                   std::string& value) {
    std::string_view text = WithoutByteOrderMark(contents);
    Spot spot = LocateKey(text, Trim(section), Trim(key));
    if (!spot.key) {
        return false;
    }
    value.assign(text.substr(spot.valueStart, spot.valueEnd - spot.valueStart));
    return true;
}

void ResetProfiles() { ForgetLastRead(); }

bool ProfileCanWrite(std::string_view section, std::string_view key, std::string_view value) {
    // A name or value that would break the file's lines, and a key that
    // would read as a comment or a section.
    std::string_view k = Trim(key);
    return section.find_first_of("]\r\n") == std::string_view::npos &&
           key.find_first_of("=\r\n") == std::string_view::npos &&
           value.find_first_of("\r\n") == std::string_view::npos && !k.empty() &&
           k.front() != ';' && k.front() != '[';
}

namespace {

std::string IndexKey(std::string_view section, std::string_view key) {
    std::string k;
    k.reserve(section.size() + key.size() + 1);
    for (char c : section) {
        k += AsciiLower(c);
    }
    k += '\n';  // in no name: names are parts of lines
    for (char c : key) {
        k += AsciiLower(c);
    }
    return k;
}

}  // namespace

ProfileIndex::ProfileIndex(std::string_view contents) {
    std::string_view text = WithoutByteOrderMark(contents);
    std::unordered_set<std::string> sections;
    std::string current;
    bool inSection = false;  // in the first section of its name
    std::size_t at = 0;
    LineSpan line;
    while (NextLine(text, at, line)) {
        std::string_view lineText = text.substr(line.start, line.textEnd - line.start);
        std::string_view name;
        if (SectionOf(lineText, name)) {
            current = IndexKey(name, "");
            inSection = sections.insert(current).second;
            continue;
        }
        std::string_view key;
        std::size_t vs = 0;
        std::size_t ve = 0;
        if (inSection && KeyOf(lineText, key, vs, ve)) {
            values_.emplace(current + IndexKey("", key).substr(1),
                            std::string(lineText.substr(vs, ve - vs)));
        }
    }
}

bool ProfileIndex::Find(std::string_view section, std::string_view key, std::string& value) const {
    auto it = values_.find(IndexKey(Trim(section), Trim(key)));
    if (it == values_.end()) {
        return false;
    }
    value = it->second;
    return true;
}

std::string ProfileUpdate(std::string_view contents, std::string_view section, std::string_view key,
                          std::string_view value) {
    std::string_view text = WithoutByteOrderMark(contents);
    std::string_view bom = contents.substr(0, contents.size() - text.size());
    // Blanks around names and values do not count: they are not written.
    section = Trim(section);
    key = Trim(key);
    value = Trim(value);
    Spot spot = LocateKey(text, section, key);
    std::string_view end = spot.crlf ? "\r\n" : "\n";
    std::string keyLine = std::string(key) + "=" + std::string(value);
    std::string out(bom);
    out.reserve(contents.size() + keyLine.size() + section.size() + 8);
    if (spot.key) {
        out += text.substr(0, spot.valueStart);
        out += value;
        out += text.substr(spot.keyTextEnd);
    } else if (spot.section) {
        // After the section's last key: blank lines and comments that end
        // it belong with what follows.
        const LineSpan& after = spot.lastOfSection;
        out += text.substr(0, after.next);
        out += after.EndToAdd(end);
        out += keyLine;
        out += end;
        out += text.substr(after.next);
    } else {
        out += text;
        if (!text.empty()) {
            const LineSpan& last = spot.lastLine;
            out += last.EndToAdd(end);
            if (!Trim(text.substr(last.start, last.textEnd - last.start)).empty()) {
                out += end;
            }
        }
        out += "[";
        out += section;
        out += "]";
        out += end;
        out += keyLine;
        out += end;
    }
    return out;
}

}  // namespace core

int GetPrivateProfileString(const char* section, const char* key, const char* deflt, char* buffer,
                            int size, const char* file) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    std::string value = deflt != nullptr ? deflt : "";
    std::string path;
    if (section == nullptr || key == nullptr) {
        value.clear();
    } else if (ProfilePath(file, path)) {
        LookUp(path, section, key, value);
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
    if (section == nullptr || key == nullptr || value == nullptr ||
        !core::ProfileCanWrite(section, key, value)) {
        return 0;
    }
    std::string path;
    std::string target;
    if (!ProfilePath(file, path) || !WriteTarget(path, target)) {
        return 0;
    }
    // The settings directory is made as needed; the directory that a link
    // leads into must be there already.
    std::string dir = core::HostParent(target);
    if (target == path && !MakeDirectories(dir)) {
        return 0;
    }
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return 0;
    }
    BOOL result = 0;
    {
        DirectoryLock lock(dirFd);
        std::string contents;
        bool exists = false;
        struct stat st {};
        if (lock.Usable() && ReadWhole(target, contents, exists, st) &&
            (!exists || MayChange(target, st))) {
            std::string updated = core::ProfileUpdate(contents, section, key, value);
            if (exists && updated == contents) {
                result = 1;
            } else {
                result = ReplaceFile(dirFd, target, updated, exists, st.st_mode) ? 1 : 0;
                ForgetLastRead();
            }
        }
    }
    close(dirFd);
    return result;
}

namespace testing {

int ProfileFileReads() { return g_fileReads; }

}  // namespace testing
}  // namespace host
