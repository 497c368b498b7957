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

}  // namespace

Result<Fd> OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    Fd fd(sys::OpenAt(dirFd, path, flags, mode));
    if (!fd) {
        return Failed("openat");
    }
    return fd;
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

Fault Truncate(int fd, off_t length) { return Checked(sys::Ftruncate(fd, length), "ftruncate"); }

Fault SetTimes(int fd, const struct timespec times[2]) {
    return Checked(sys::Futimens(fd, times), "futimens");
}

Fault SetLease(int fd, int type) { return Checked(sys::SetLease(fd, type), "fcntl"); }

}  // namespace host::core
