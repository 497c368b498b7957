// The file layer's system calls as values.

#include "host/dos/calls.h"

#include <cerrno>

#include "host/dos/sys.h"

namespace host::core {
namespace {

// The fault of `call` that has just failed.
Fault Failed(const char* call) { return SystemFault(errno, call); }

// Nothing, or the fault of `call` when its result tells of a failure.
Fault Checked(int result, const char* call) { return result == 0 ? Fault{} : Failed(call); }

// The count that a call moving bytes gave, or the fault of `call`.
Result<std::size_t> Moved(ssize_t result, const char* call) {
    if (result < 0) {
        return Failed(call);
    }
    return static_cast<std::size_t>(result);
}

}  // namespace

Result<Fd> OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    Fd fd(sys::OpenAt(dirFd, path, flags, mode));
    if (!fd) {
        return Failed("openat");
    }
    return fd;
}

Fault Close(Fd fd) { return Checked(sys::Close(fd.Release()), "close"); }

Result<Fd> Dup(int fd) {
    Fd copy(sys::Dup(fd));
    if (!copy) {
        return Failed("dup");
    }
    return copy;
}

Result<struct stat> StatAt(int dirFd, const char* path, int flags) {
    struct stat st {};
    if (sys::FstatAt(dirFd, path, &st, flags) != 0) {
        return Failed("fstatat");
    }
    return st;
}

Result<struct stat> StatOf(int fd) {
    struct stat st {};
    if (sys::Fstat(fd, &st) != 0) {
        return Failed("fstat");
    }
    return st;
}

Result<struct statvfs> StatFsOf(const char* path) {
    struct statvfs vfs {};
    if (sys::Statvfs(path, &vfs) != 0) {
        return Failed("statvfs");
    }
    return vfs;
}

Result<struct statvfs> StatFsOf(int fd) {
    struct statvfs vfs {};
    if (sys::Fstatvfs(fd, &vfs) != 0) {
        return Failed("fstatvfs");
    }
    return vfs;
}

Fault AccessAt(int dirFd, const char* path, int mode, int flags) {
    return Checked(sys::FaccessAt(dirFd, path, mode, flags), "faccessat");
}

Result<bool> IsMountRoot(int dirFd, const char* path) {
    const int mounted = sys::IsMountRoot(dirFd, path);
    if (mounted < 0) {
        return Failed("statx");
    }
    return mounted > 0;
}

Result<std::vector<std::string>> ReadNames(int dirFd) {
    std::vector<std::string> names;
    if (sys::ReadNames(dirFd, names) != 0) {
        return Failed("getdents");
    }
    return names;
}

Fault UnlinkAt(int dirFd, const char* path) {
    return Checked(sys::UnlinkAt(dirFd, path), "unlinkat");
}

Fault RemoveDirAt(int dirFd, const char* path) {
    return Checked(sys::RemoveDirAt(dirFd, path), "unlinkat");
}

Fault LinkAt(int fromDir, const char* from, int toDir, const char* to) {
    return Checked(sys::LinkAt(fromDir, from, toDir, to), "linkat");
}

Fault RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) {
    return Checked(sys::RenameNoReplaceAt(fromDir, from, toDir, to), "renameat2");
}

Fault MakeDirAt(int dirFd, const char* path, mode_t mode) {
    return Checked(sys::MkdirAt(dirFd, path, mode), "mkdirat");
}

Result<std::size_t> Read(int fd, void* buffer, std::size_t count) {
    return Moved(sys::Read(fd, buffer, count), "read");
}

Result<std::size_t> Write(int fd, const void* buffer, std::size_t count) {
    return Moved(sys::Write(fd, buffer, count), "write");
}

Result<std::size_t> ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
    return Moved(sys::Pread(fd, buffer, count, offset), "pread");
}

Result<std::size_t> WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
    return Moved(sys::Pwrite(fd, buffer, count, offset), "pwrite");
}

Result<off_t> Seek(int fd, off_t offset, int whence) {
    const off_t at = sys::Lseek(fd, offset, whence);
    if (at < 0) {
        return Failed("lseek");
    }
    return at;
}

Fault FlushData(int fd) { return Checked(sys::Fdatasync(fd), "fdatasync"); }

Fault FlushFile(int fd) { return Checked(sys::Fsync(fd), "fsync"); }

Fault FlushFileSystem(int fd) { return Checked(sys::Syncfs(fd), "syncfs"); }

Fault TryLock(int fd) { return Checked(sys::TryLock(fd), "flock"); }

Fault Truncate(int fd, off_t length) { return Checked(sys::Ftruncate(fd, length), "ftruncate"); }

Fault SetTimes(int fd, const struct timespec times[2]) {
    return Checked(sys::Futimens(fd, times), "futimens");
}

Fault SetLease(int fd, int type) { return Checked(sys::SetLease(fd, type), "fcntl"); }

}  // namespace host::core
