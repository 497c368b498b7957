// The host's file-system calls: every system call of the host on a path, a
// directory or an open file goes through here. Each passes the test seam
// for faults and races first (testing::SetFsCallHook) and has the result
// and errno of the system call it stands for; the calls that the system may
// interrupt are tried again here, so that no caller loops on EINTR.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/vfs.h>

namespace host::sys {

int OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
int Close(int fd);
int CloseRange(int first, int last);
int Dup(int fd);
int Fstat(int fd, struct stat* st);
int FstatAt(int dirFd, const char* path, struct stat* st, int flags);
int FaccessAt(int dirFd, const char* path, int mode, int flags);
// Whether the entry `path` of dirFd (a link not followed) is the root of a
// mount: 1 or 0, or -1 when that cannot be told.
int IsMountRoot(int dirFd, const char* path);
// The entry's link count as the file system has it now, past any cache of
// its attributes (statx with AT_STATX_FORCE_SYNC; a FUSE mount asks the
// program behind it); -1 when not to be had.
int LinkCountAfresh(int dirFd, const char* path, int flags);
// Rename that never replaces an existing entry (RENAME_NOREPLACE).
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);
// Rename that replaces the entry at `to`.
int RenameAt(int fromDir, const char* from, int toDir, const char* to);
int LinkAt(int fromDir, const char* from, int toDir, const char* to);
int UnlinkAt(int dirFd, const char* path);
// unlinkat with AT_REMOVEDIR.
int RemoveDirAt(int dirFd, const char* path);
int MkdirAt(int dirFd, const char* path, mode_t mode);
// The target of the link at `path`, or -1.
int ReadLinkAt(int dirFd, const char* path, std::string& target);
// The names in the open directory (without "." and ".."), read from its
// start through a descriptor of its own. 0, or -1 with errno set.
int ReadNames(int dirFd, std::vector<std::string>& names);
// A new file of a free name made from `pattern` (ending in XXXXXX), opened
// for writing; -1 when none could be made.
int MakeTemporary(std::string& pattern);
int Ftruncate(int fd, off_t length);
int Fchmod(int fd, mode_t mode);
int Fchown(int fd, uid_t owner, gid_t group);
off_t Lseek(int fd, off_t offset, int whence);
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t Write(int fd, const void* buffer, std::size_t count);
ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t Pwrite(int fd, const void* buffer, std::size_t count, off_t offset);
int Fdatasync(int fd);
// syncfs: the data of the whole file system that holds fd.
int Syncfs(int fd);
// sync_file_range: starts (or waits for) the writing of a stretch of the
// file's data to the device, without its metadata or the device's cache.
int SyncFileRange(int fd, off_t offset, off_t length, unsigned int flags);
// posix_fadvise; 0 or an error number, as it returns.
int Fadvise(int fd, off_t offset, off_t length, int advice);
int Fsync(int fd);
int Futimens(int fd, const struct timespec times[2]);
// F_SETLEASE and F_GETLEASE.
int SetLease(int fd, int type);
int GetLease(int fd);
// flock with LOCK_EX | LOCK_NB, and LOCK_UN.
int TryLock(int fd);
int Unlock(int fd);
int Statvfs(const char* path, struct statvfs* vfs);
int Fstatvfs(int fd, struct statvfs* vfs);
int Fstatfs(int fd, struct statfs* fs);
// FS_IOC_FIEMAP on the open file.
int Fiemap(int fd, void* map);
// EXT4_IOC_CHECKPOINT on an open file or directory of an ext4 file system,
// with the call's flags.
int Ext4Checkpoint(int fd, unsigned flags);
// The id of the mount that holds the open file or directory (statx
// STATX_MNT_ID), as /proc/self/mountinfo numbers mounts.
int MountId(int fd, unsigned long long& id);
// The process's working directory, or "" (errno set).
std::string WorkingDirectory();
// The absolute path of `path` with every link followed and no "." or "..",
// or "" (errno set).
std::string RealPath(const char* path);

}  // namespace host::sys
