// Profile strings in private settings files (the text's form: see
// profile_text.cpp).
//
// The file is replaced as a whole, so that a failed write leaves the old
// file intact; when the settings file is a symbolic link, the file that the
// link leads to is replaced, in its own directory, and the link stays. A
// file without write permission is left alone and the write fails. Each
// read-modify-write holds an advisory lock on the directory of the file it
// replaces, so that two processes saving at once do not lose one save.
//
// Reads keep the last file read in memory while it stays unchanged on disk,
// so that a run of key reads (a program loading its settings) reads the file
// once.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/guard.h"
#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/dos/sys.h"
#include "host/drives.h"
#include "host/kernel.h"

namespace host {

std::string core::UserBaseDirectory(const char* variable, const char* underHome) {
    const char* xdg = std::getenv(variable);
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
    return core::JoinHostPath(home, underHome);
}

namespace {

std::string ConfigHome() { return core::UserBaseDirectory("XDG_CONFIG_HOME", ".config"); }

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

// A settings file is a few hundred bytes; one beyond this is refused.
constexpr off_t kLargestSettingsFile = off_t{1} << 20;

// Reads the whole file. False, with the cause in `problem`, when it exists
// but cannot be read; a missing file reads as empty with `exists` false.
// `st` describes what was read.
bool ReadWhole(const std::string& path, std::string& contents, bool& exists, struct stat& st,
               std::string& problem) {
    contents.clear();
    problem.clear();
    exists = false;
    int fd = sys::OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        problem = std::strerror(errno);
        return false;
    }
    if (sys::Fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = core::KindRefusal(st.st_mode);
    } else if (st.st_size > kLargestSettingsFile) {
        problem = "larger than 1 MiB";
    }
    if (!problem.empty()) {
        sys::Close(fd);
        return false;
    }
    exists = true;
    core::seams::CountProfileRead();
    if (st.st_size > 0) {
        contents.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    while (true) {
        ssize_t n = sys::Read(fd, buffer, sizeof buffer);
        if (n < 0) {
            problem = std::strerror(errno);
            sys::Close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        // Grown meanwhile beyond any settings file: refused all the same.
        if (contents.size() + static_cast<std::size_t>(n) >
            static_cast<std::size_t>(kLargestSettingsFile)) {
            problem = "larger than 1 MiB";
            sys::Close(fd);
            return false;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    sys::Close(fd);
    return true;
}

// What kept the last read of each settings file from reading it.
std::map<std::string, std::string>& Problems() {
    static std::map<std::string, std::string> problems;
    return problems;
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
    if (sys::FstatAt(AT_FDCWD, path.c_str(), &now, 0) != 0) {
        last.valid = false;
        last.index.reset();
        Problems()[path] = errno == ENOENT ? "" : std::strerror(errno);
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
    const bool read = ReadWhole(path, contents, exists, st, Problems()[path]);
    if (!read || !exists) {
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
        ssize_t n = sys::Write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool MakeDirectories(const std::string& dir) {
    struct stat st;
    if (sys::FstatAt(AT_FDCWD, dir.c_str(), &st, 0) == 0) {
        return S_ISDIR(st.st_mode);
    }
    std::string parent = core::HostParent(dir);
    if (parent != dir && !MakeDirectories(parent)) {
        return false;
    }
    return sys::MkdirAt(AT_FDCWD, dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The file that a write replaces: the settings file itself or, when that is
// a symbolic link, the file at the end of the links (which need not exist
// yet). False for a loop of links.
bool WriteTarget(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (sys::FstatAt(AT_FDCWD, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            return true;
        }
        std::string link;
        if (sys::ReadLinkAt(AT_FDCWD, target.c_str(), link) != 0 || link.empty()) {
            return false;
        }
        // A relative link counts from the directory that holds it.
        target = link[0] == '/' ? link : core::JoinHostPath(core::HostParent(target), link);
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
            if (sys::TryLock(fd_) == 0) {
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
            sys::Unlock(fd_);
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
    std::string dir;
    std::string name;
    core::SplitHostPath(path, dir, name);
    std::string temp = core::JoinHostPath(dir, "." + name + ".XXXXXX");
    int fd = sys::MakeTemporary(temp);
    if (fd < 0) {
        return false;
    }
    mode_t mode = oldMode & 07777;
    if (!existed) {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = sys::Fchmod(fd, mode) == 0 && WriteAll(fd, contents) && sys::Fsync(fd) == 0;
    if (sys::Close(fd) != 0) {
        ok = false;
    }
    if (ok && sys::RenameAt(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        sys::UnlinkAt(AT_FDCWD, temp.c_str());
        return false;
    }
    return sys::Fsync(dirFd) == 0 || errno == EINVAL;
}

// Whether a save may change the file: it has a write permission bit (a
// file made read-only stays so, for root too) and this process may write it.
bool MayChange(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 &&
           sys::FaccessAt(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

namespace core {

void ResetProfiles() {
    ForgetLastRead();
    Problems().clear();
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
    int dirFd = sys::OpenAt(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return 0;
    }
    BOOL result = 0;
    {
        DirectoryLock lock(dirFd);
        std::string contents;
        bool exists = false;
        struct stat st {};
        std::string problem;
        if (lock.Usable() && ReadWhole(target, contents, exists, st, problem) &&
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
    sys::Close(dirFd);
    return result;
}

const char* ProfileReadProblem(const char* file, char* path, int size) {
    std::string where;
    if (!ProfilePath(file, where)) {
        where.clear();
    }
    if (path != nullptr && size > 0) {
        std::size_t n = std::min(where.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(path, where.data(), n);
        path[n] = '\0';
    }
    auto it = Problems().find(where);
    return it == Problems().end() ? "" : it->second.c_str();
}
}  // namespace host
