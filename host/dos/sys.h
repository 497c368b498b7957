// The host's file-system calls, each passing the test seam for faults and
// races first (testing::SetFsCallHook). Same results and errno as the
// system calls they stand for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace host::sys {

int OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
int Close(int fd);
int Fstat(int fd, struct stat* st);
int FstatAt(int dirFd, const char* path, struct stat* st, int flags);
int FaccessAt(int dirFd, const char* path, int mode, int flags);
// Rename that never replaces an existing entry (RENAME_NOREPLACE).
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);
int LinkAt(int fromDir, const char* from, int toDir, const char* to);
int UnlinkAt(int dirFd, const char* path);
// unlinkat with AT_REMOVEDIR.
int RemoveDirAt(int dirFd, const char* path);
// The names in the open directory (without "." and ".."), read from its
// start through a descriptor of its own. 0, or -1 with errno set.
int ReadNames(int dirFd, std::vector<std::string>& names);
int Ftruncate(int fd, off_t length);
off_t Lseek(int fd, off_t offset, int whence);
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t Write(int fd, const void* buffer, std::size_t count);
ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t Pwrite(int fd, const void* buffer, std::size_t count, off_t offset);
int Fdatasync(int fd);
int Fsync(int fd);
int Futimens(int fd, const struct timespec times[2]);
// F_SETLEASE and F_GETLEASE.
int SetLease(int fd, int type);
int GetLease(int fd);
int Statvfs(const char* path, struct statvfs* vfs);
int Fstatvfs(int fd, struct statvfs* vfs);
int Dup(int fd);

}  // namespace host::sys
