// Files written as a whole and renamed into place, for the companion.

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/dos/sys.h"
#include "host/replace.h"

namespace host {
namespace {

void SplitPath(const std::string& path, std::string& dir, std::string& name) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

std::string Cause(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// What stands at `path`: false, with the cause, when it is something that
// must not be replaced (a directory, a device). `mode` is the permission
// bits the new file takes.
bool Target(const std::string& path, mode_t& mode, std::string& problem) {
    mode = 0600;
    struct stat st;
    if (sys::FstatAt(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        problem = Cause("cannot be looked at");
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        return true;
    }
    problem = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    return false;
}

bool Temporary(const std::string& path, std::string& temp, int& fd, std::string& problem) {
    std::string dir;
    std::string name;
    SplitPath(path, dir, name);
    if (name.empty() || name == "." || name == "..") {
        problem = "names no file";
        return false;
    }
    temp = (dir == "/" ? std::string() : dir) + "/." + name + ".XXXXXX";
    fd = sys::MakeTemporary(temp);
    if (fd < 0) {
        problem = Cause("cannot make a new file in its directory");
        return false;
    }
    return true;
}

}  // namespace

bool CanReplaceWhole(const std::string& path, std::string& problem) {
    mode_t mode = 0;
    std::string temp;
    int fd = -1;
    if (!Target(path, mode, problem) || !Temporary(path, temp, fd, problem)) {
        return false;
    }
    sys::Close(fd);
    sys::UnlinkAt(AT_FDCWD, temp.c_str());
    return true;
}

bool ReplaceWhole(const std::string& path, const std::string& contents, std::string& problem) {
    mode_t mode = 0;
    std::string temp;
    int fd = -1;
    if (!Target(path, mode, problem) || !Temporary(path, temp, fd, problem)) {
        return false;
    }
    bool ok = true;
    if (sys::Fchmod(fd, mode) != 0) {
        problem = Cause("cannot set its mode");
        ok = false;
    }
    for (std::size_t done = 0; ok && done < contents.size();) {
        const ssize_t n = sys::Write(fd, contents.data() + done, contents.size() - done);
        if (n <= 0) {
            problem = n < 0 ? Cause("cannot be written") : "cannot be written";
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && sys::Fsync(fd) != 0) {
        problem = Cause("cannot be brought to the disk");
        ok = false;
    }
    if (sys::Close(fd) != 0 && ok) {
        problem = Cause("cannot be written");
        ok = false;
    }
    if (ok && sys::RenameAt(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str()) != 0) {
        problem = Cause("cannot be put in place");
        ok = false;
    }
    if (!ok) {
        sys::UnlinkAt(AT_FDCWD, temp.c_str());
        return false;
    }
    std::string dir;
    std::string name;
    SplitPath(path, dir, name);
    const int dirFd = sys::OpenAt(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        if (sys::Fsync(dirFd) != 0 && errno != EINVAL) {
            problem = Cause("is in place, but its directory cannot be brought to the disk");
            ok = false;
        }
        sys::Close(dirFd);
    }
    return ok;
}

}  // namespace host
