// The host's file-system calls behind the fault and race seam.

#include "host/dos/sys.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include <dirent.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/types.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/testing.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
// ext4's checkpoint of its journal (Linux 5.14), where the system's headers
// do not have it yet.
#ifndef EXT4_IOC_CHECKPOINT
#define EXT4_IOC_CHECKPOINT _IOW('f', 43, __u32)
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

// Runs `body` (seam included) until the system does not interrupt it.
template <typename Body>
auto Uninterrupted(Body body) {
    // The whole body runs again, hook included, so a hook that always answers EINTR would keep
    // this loop going for ever.
    for (;;) {
        auto result = body();
        if (!(result < 0 && errno == EINTR)) {
            return result;
        }
    }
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

// Closes first..last with one call; -1 (nothing closed) where the system
// has no such call.
int CloseRange(int first, int last) {
    if (!Before("close")) {
        return -1;
    }
    return close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0);
}

int Dup(int fd) { return Before("dup") ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }

int Fstat(int fd, struct stat* st) { return Before("fstat") ? fstat(fd, st) : -1; }

int FstatAt(int dirFd, const char* path, struct stat* st, int flags) {
    return Before("fstatat") ? fstatat(dirFd, path, st, flags) : -1;
}

int FaccessAt(int dirFd, const char* path, int mode, int flags) {
    return Before("faccessat") ? faccessat(dirFd, path, mode, flags) : -1;
}

int LinkCountAfresh(int dirFd, const char* path, int flags) {
    if (!Before("statx")) {
        return -1;
    }
    struct statx entry {};
    if (statx(dirFd, path, flags | AT_STATX_FORCE_SYNC, STATX_NLINK, &entry) != 0) {
        return -1;
    }
    return static_cast<int>(entry.stx_nlink);
}

int IsMountRoot(int dirFd, const char* path) {
    if (!Before("statx")) {
        return -1;
    }
    struct statx entry;
    if (statx(dirFd, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_MNT_ID,
              &entry) != 0) {
        return -1;
    }
    if ((entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? 1 : 0;
    }
    // An older kernel: the entry's mount against its directory's.
    struct statx parent;
    if ((entry.stx_mask & STATX_MNT_ID) == 0 ||
        statx(dirFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &parent) != 0 ||
        (parent.stx_mask & STATX_MNT_ID) == 0) {
        errno = ENOSYS;
        return -1;
    }
    return entry.stx_mnt_id != parent.stx_mnt_id ? 1 : 0;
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

int RenameAt(int fromDir, const char* from, int toDir, const char* to) {
    return Before("renameat") ? renameat(fromDir, from, toDir, to) : -1;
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

int MkdirAt(int dirFd, const char* path, mode_t mode) {
    return Before("mkdirat") ? mkdirat(dirFd, path, mode) : -1;
}

int ReadLinkAt(int dirFd, const char* path, std::string& target) {
    if (!Before("readlinkat")) {
        return -1;
    }
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = readlinkat(dirFd, path, buffer.data(), buffer.size());
        if (n < 0) {
            return -1;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return 0;
        }
        if (buffer.size() > (std::size_t{1} << 20)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        buffer.resize(buffer.size() * 2);
    }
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

int MakeTemporary(std::string& pattern) {
    return Before("openat") ? mkostemp(pattern.data(), O_CLOEXEC) : -1;
}

int Ftruncate(int fd, off_t length) {
    return Uninterrupted([&] { return Before("ftruncate") ? ftruncate(fd, length) : -1; });
}

int Fchmod(int fd, mode_t mode) { return Before("fchmod") ? fchmod(fd, mode) : -1; }

int Fchown(int fd, uid_t owner, gid_t group) {
    return Before("fchown") ? fchown(fd, owner, group) : -1;
}

off_t Lseek(int fd, off_t offset, int whence) {
    return Before("lseek") ? lseek(fd, offset, whence) : -1;
}

ssize_t Read(int fd, void* buffer, std::size_t count) {
    return Uninterrupted([&] {
        std::size_t n = count;
        return Before("read", &n) ? read(fd, buffer, n) : ssize_t{-1};
    });
}

ssize_t Write(int fd, const void* buffer, std::size_t count) {
    return Uninterrupted([&] {
        std::size_t n = count;
        return Before("write", &n) ? write(fd, buffer, n) : ssize_t{-1};
    });
}

ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return Uninterrupted([&] {
        std::size_t n = count;
        return Before("pread", &n) ? pread(fd, buffer, n, offset) : ssize_t{-1};
    });
}

ssize_t Pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    return Uninterrupted([&] {
        std::size_t n = count;
        return Before("pwrite", &n) ? pwrite(fd, buffer, n, offset) : ssize_t{-1};
    });
}

int Fdatasync(int fd) {
    return Uninterrupted([&] { return Before("fdatasync") ? fdatasync(fd) : -1; });
}

int Syncfs(int fd) {
    return Uninterrupted([&] { return Before("syncfs") ? syncfs(fd) : -1; });
}

int SyncFileRange(int fd, off_t offset, off_t length, unsigned int flags) {
    return Uninterrupted([&] {
        return Before("sync_file_range") ? sync_file_range(fd, offset, length, flags) : -1;
    });
}

int Fadvise(int fd, off_t offset, off_t length, int advice) {
    if (!Before("fadvise64")) {
        // posix_fadvise returns its error number instead of setting errno, so the hook's error is
        // returned in the same form. A real failure is not noted for LastFailedCall.
        return errno;
    }
    return posix_fadvise(fd, offset, length, advice);
}

int Fsync(int fd) {
    return Uninterrupted([&] { return Before("fsync") ? fsync(fd) : -1; });
}

int Futimens(int fd, const struct timespec times[2]) {
    return Before("futimens") ? futimens(fd, times) : -1;
}

int SetLease(int fd, int type) { return Before("fcntl") ? fcntl(fd, F_SETLEASE, type) : -1; }

int GetLease(int fd) { return Before("fcntl") ? fcntl(fd, F_GETLEASE) : -1; }

int TryLock(int fd) { return Before("flock") ? flock(fd, LOCK_EX | LOCK_NB) : -1; }

int Unlock(int fd) { return Before("flock") ? flock(fd, LOCK_UN) : -1; }

int Statvfs(const char* path, struct statvfs* vfs) {
    return Before("statvfs") ? statvfs(path, vfs) : -1;
}

int Fstatvfs(int fd, struct statvfs* vfs) { return Before("fstatvfs") ? fstatvfs(fd, vfs) : -1; }

int Fstatfs(int fd, struct statfs* fs) { return Before("fstatfs") ? fstatfs(fd, fs) : -1; }

int Fiemap(int fd, void* map) { return Before("ioctl") ? ioctl(fd, FS_IOC_FIEMAP, map) : -1; }

int Ext4Checkpoint(int fd, unsigned flags) {
    __u32 value = flags;
    return Uninterrupted(
        [&] { return Before("ioctl") ? ioctl(fd, EXT4_IOC_CHECKPOINT, &value) : -1; });
}

int MountId(int fd, unsigned long long& id) {
    if (!Before("statx")) {
        return -1;
    }
    struct statx entry {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &entry) != 0) {
        return -1;
    }
    if ((entry.stx_mask & STATX_MNT_ID) == 0) {
        errno = ENOSYS;
        return -1;
    }
    id = entry.stx_mnt_id;
    return 0;
}

std::string WorkingDirectory() {
    if (!Before("getcwd")) {
        return std::string();
    }
    std::string buffer(4096, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::string RealPath(const char* path) {
    if (!Before("realpath")) {
        return std::string();
    }
    char* found = realpath(path, nullptr);
    if (found == nullptr) {
        return std::string();
    }
    std::string result = found;
    std::free(found);
    return result;
}

}  // namespace sys

namespace testing {

void SetFsCallHook(std::function<FsCallFault(int number, const char* call)> hook) {
    // An empty function turns the seam off. The count starts again at 0, so each hook sees its own
    // numbering.
    TheSeam().hook = std::move(hook);
    TheSeam().calls = 0;
}

}  // namespace testing
}  // namespace host
