// The host's file-system calls behind the fault and race seam.

#include "host/dos/sys.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/testing.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace host {
namespace {

struct Seam {
    std::function<testing::FsCallFault(int, const char*)> hook;
    int calls = 0;
};

Seam& TheSeam() {
    static Seam seam;
    return seam;
}

// Runs the test's hook, if any. False (errno set) when the call is to fail;
// `count` is cut when the call is to move fewer bytes.
bool Before(const char* call, std::size_t* count = nullptr) {
    Seam& seam = TheSeam();
    if (!seam.hook) {
        return true;
    }
    testing::FsCallFault fault = seam.hook(seam.calls++, call);
    if (fault.error != 0) {
        errno = fault.error;
        return false;
    }
    if (fault.shorten && count != nullptr && *count > 1) {
        *count /= 2;
    }
    return true;
}

}  // namespace

namespace sys {

int OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    return Before("openat") ? openat(dirFd, path, flags, mode) : -1;
}

// A failed close has let go of the descriptor all the same, as on Linux.
int Close(int fd) {
    if (!Before("close")) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return close(fd);
}

int Fstat(int fd, struct stat* st) { return Before("fstat") ? fstat(fd, st) : -1; }

int FstatAt(int dirFd, const char* path, struct stat* st, int flags) {
    return Before("fstatat") ? fstatat(dirFd, path, st, flags) : -1;
}

int FaccessAt(int dirFd, const char* path, int mode, int flags) {
    return Before("faccessat") ? faccessat(dirFd, path, mode, flags) : -1;
}

int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) {
    if (!Before("renameat2")) {
        return -1;
    }
#ifdef SYS_renameat2
    return static_cast<int>(syscall(SYS_renameat2, fromDir, from, toDir, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int LinkAt(int fromDir, const char* from, int toDir, const char* to) {
    return Before("linkat") ? linkat(fromDir, from, toDir, to, 0) : -1;
}

int UnlinkAt(int dirFd, const char* path) {
    return Before("unlinkat") ? unlinkat(dirFd, path, 0) : -1;
}

int RemoveDirAt(int dirFd, const char* path) {
    return Before("unlinkat") ? unlinkat(dirFd, path, AT_REMOVEDIR) : -1;
}

int ReadNames(int dirFd, std::vector<std::string>& names) {
    if (!Before("getdents")) {
        return -1;
    }
    int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return -1;
    }
    DIR* stream = fdopendir(copy);
    if (stream == nullptr) {
        int saved = errno;
        close(copy);
        errno = saved;
        return -1;
    }
    rewinddir(stream);
    errno = 0;
    while (struct dirent* entry = readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.push_back(entry->d_name);
        }
    }
    int saved = errno;
    closedir(stream);
    errno = saved;
    return saved == 0 ? 0 : -1;
}

int Ftruncate(int fd, off_t length) { return Before("ftruncate") ? ftruncate(fd, length) : -1; }

off_t Lseek(int fd, off_t offset, int whence) {
    return Before("lseek") ? lseek(fd, offset, whence) : -1;
}

ssize_t Read(int fd, void* buffer, std::size_t count) {
    return Before("read", &count) ? read(fd, buffer, count) : -1;
}

ssize_t Write(int fd, const void* buffer, std::size_t count) {
    return Before("write", &count) ? write(fd, buffer, count) : -1;
}

ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return Before("pread", &count) ? pread(fd, buffer, count, offset) : -1;
}

ssize_t Pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    return Before("pwrite", &count) ? pwrite(fd, buffer, count, offset) : -1;
}

int Fdatasync(int fd) { return Before("fdatasync") ? fdatasync(fd) : -1; }

int Fsync(int fd) { return Before("fsync") ? fsync(fd) : -1; }

int Futimens(int fd, const struct timespec times[2]) {
    return Before("futimens") ? futimens(fd, times) : -1;
}

int SetLease(int fd, int type) { return Before("fcntl") ? fcntl(fd, F_SETLEASE, type) : -1; }

int GetLease(int fd) { return Before("fcntl") ? fcntl(fd, F_GETLEASE) : -1; }

int Statvfs(const char* path, struct statvfs* vfs) {
    return Before("statvfs") ? statvfs(path, vfs) : -1;
}

int Fstatvfs(int fd, struct statvfs* vfs) { return Before("fstatvfs") ? fstatvfs(fd, vfs) : -1; }

int Dup(int fd) { return Before("dup") ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }

}  // namespace sys

namespace testing {

void SetFsCallHook(std::function<FsCallFault(int number, const char* call)> hook) {
    TheSeam().hook = std::move(hook);
    TheSeam().calls = 0;
}

}  // namespace testing
}  // namespace host
