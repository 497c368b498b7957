// The system calls that the host's file layer makes, as values: each gives
// what its call gave, or the fault with the error that the call left and
// the call's name, taken the moment it failed. They go through sys.h (the
// test seam and the retries are there), once per call.
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "host/dos/fault.h"
#include "host/dos/fd.h"
#include "host/dos/result.h"

namespace host::core {

// openat: the new descriptor, owned by the result.
Result<Fd> OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
// fstatat and fstat.
Result<struct ::stat> StatAt(int dirFd, const char* path, int flags);
Result<struct ::stat> StatOf(int fd);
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
// ftruncate, futimens and F_SETLEASE.
Fault Truncate(int fd, off_t length);
Fault SetTimes(int fd, const struct timespec times[2]);
Fault SetLease(int fd, int type);

}  // namespace host::core
