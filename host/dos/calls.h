// The system calls that the host's file layer makes, as values: each gives
// what its call gave, or the fault with the error that the call left and
// the call's name, taken the moment it failed. They go through sys.h (the
// test seam and the retries are there), once per call.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include "host/dos/fault.h"
#include "host/dos/fd.h"
#include "host/dos/result.h"

namespace host::core {

// openat: the new descriptor, owned by the result.
Result<Fd> OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
// close, of a descriptor given up to it: the descriptor is let go even when
// the call fails.
Fault Close(Fd fd);
// F_DUPFD_CLOEXEC: a second descriptor of the same open file.
Result<Fd> Dup(int fd);
// fstatat and fstat.
Result<struct ::stat> StatAt(int dirFd, const char* path, int flags);
Result<struct ::stat> StatOf(int fd);
// statvfs of a path, and fstatvfs of an open file or directory.
Result<struct ::statvfs> StatFsOf(const char* path);
Result<struct ::statvfs> StatFsOf(int fd);
// faccessat.
Fault AccessAt(int dirFd, const char* path, int mode, int flags);
// Whether the entry `path` of dirFd (a link not followed) is the root of a
// mount (statx).
Result<bool> IsMountRoot(int dirFd, const char* path);
// The names in the open directory, without "." and "..", in the order the
// directory gives them.
Result<std::vector<std::string>> ReadNames(int dirFd);
// unlinkat, of a file and (AT_REMOVEDIR) of a directory.
Fault UnlinkAt(int dirFd, const char* path);
Fault RemoveDirAt(int dirFd, const char* path);
// linkat, and renameat2 that never replaces an entry (RENAME_NOREPLACE).
Fault LinkAt(int fromDir, const char* from, int toDir, const char* to);
Fault RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);
// mkdirat.
Fault MakeDirAt(int dirFd, const char* path, mode_t mode);
// read, write, pread and pwrite: the bytes moved, which may be fewer than
// asked for (none at the end of the file).
Result<std::size_t> Read(int fd, void* buffer, std::size_t count);
Result<std::size_t> Write(int fd, const void* buffer, std::size_t count);
Result<std::size_t> ReadAt(int fd, void* buffer, std::size_t count, off_t offset);
Result<std::size_t> WriteAt(int fd, const void* buffer, std::size_t count, off_t offset);
// lseek: the new position.
Result<off_t> Seek(int fd, off_t offset, int whence);
// fdatasync, fsync, and syncfs of the file system that holds fd.
Fault FlushData(int fd);
Fault FlushFile(int fd);
Fault FlushFileSystem(int fd);
// flock with LOCK_EX | LOCK_NB.
Fault TryLock(int fd);
// ftruncate, futimens and F_SETLEASE.
Fault Truncate(int fd, off_t length);
Fault SetTimes(int fd, const struct timespec times[2]);
Fault SetLease(int fd, int type);

}  // namespace host::core
