// The free-space fill (host/freespace.h): files of the pattern in a
// directory of their own, written in large pieces until the file system
// takes no more, brought to the device with one flush, then removed.
//
// The fill's directory is locked (flock) while its run lives, so that a
// directory of that name that nobody holds is known to be left by a run
// that was killed, and may go.

#include "host/freespace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "host/dos/behind.h"
#include "host/dos/calls.h"
#include "host/dos/fault.h"
#include "host/dos/fd.h"
#include "host/dos/fstypes.h"
#include "host/dos/internal.h"
#include "host/dos/sys.h"

namespace host {
namespace {

// Each write moves this much, and less only where the file system is
// nearly full; each file of the fill holds at most kFileBytes, so that no
// limit on a file's size ends the fill before the file system does.
constexpr std::size_t kWriteBytes = std::size_t{4} << 20;
constexpr std::size_t kSmallestWrite = 4096;
constexpr long long kFileBytes = 1LL << 30;
// The fill is sent to the device in stretches of this much.
constexpr long long kStretch = 32LL << 20;
constexpr const char* kFilePrefix = "fill-";

// The fill file number `n` ("fill-000001").
std::string FileName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%06d", kFilePrefix, n);
    return name;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The path of the directory open at fd, as the system names it; "" when
// not to be had.
std::string PathOf(int fd) {
    std::string target;
    if (sys::ReadLinkAt(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), target) != 0 ||
        target.empty() || target[0] != '/') {
        return std::string();
    }
    return target;
}

std::string Joined(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The root of the file system that holds `path` (a directory's full path):
// the highest directory above it on the same device; "" when it is `path`
// itself or cannot be told.
std::string FileSystemRoot(const std::string& path, dev_t device) {
    std::string root;
    std::string at = path;
    while (at.size() > 1) {
        const auto slash = at.find_last_of('/');
        const std::string parent = slash == 0 ? std::string("/") : at.substr(0, slash);
        struct stat st {};
        if (sys::FstatAt(AT_FDCWD, parent.c_str(), &st, 0) != 0 || st.st_dev != device) {
            break;
        }
        root = parent;
        at = parent;
    }
    return root;
}

// Removes what a killed run's fill left in its directory `name` of the
// directory open at dirFd, unless a live run holds it; says so.
void RemoveLeftover(int dirFd, const std::string& dirPath, const std::string& name,
                    FillReporter& reporter) {
    LeftoverFill leftover;
    leftover.path = Joined(dirPath, name);
    core::Result<core::Fd> opened =
        core::OpenAt(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!opened.ok()) {
        leftover.cause = opened.fault().Text();
        reporter.Leftover(leftover);
        return;
    }
    core::Fd fd = std::move(opened.value());
    if (const core::Fault locked = core::TryLock(fd.Get())) {
        const bool held = locked.error == EWOULDBLOCK;
        leftover.cause = held ? "another run is filling it now" : locked.Text();
        fd.Reset();
        if (!held) {
            reporter.Leftover(leftover);
        }
        return;
    }
    const core::Result<std::vector<std::string>> names = core::ReadNames(fd.Get());
    if (!names.ok()) {
        leftover.cause = names.fault().Text();
    }
    for (const std::string& entry : names.value()) {
        struct stat st {};
        if (!StartsWith(entry, kFilePrefix) ||
            sys::FstatAt(fd.Get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            if (leftover.cause.empty()) {
                leftover.cause = "it holds '" + entry + "', which is not of a fill";
            }
            continue;
        }
        if (const core::Fault unlinked = core::UnlinkAt(fd.Get(), entry.c_str());
            unlinked && leftover.cause.empty()) {
            leftover.cause = unlinked.Text();
        }
    }
    if (leftover.cause.empty()) {
        if (const core::Fault removed = core::RemoveDirAt(dirFd, name.c_str())) {
            leftover.cause = removed.Text();
        } else {
            leftover.removed = true;
        }
    }
    fd.Reset();
    reporter.Leftover(leftover);
}

// Whether the directory open at fd lies on a file system kept in memory,
// which a fill would only take from the system's memory.
bool InMemory(int fd) {
    struct statfs fs {};
    if (sys::Fstatfs(fd, &fs) != 0) {
        return false;
    }
    const core::FileSystemType* type =
        core::FileSystemByMagic(static_cast<std::uint32_t>(fs.f_type));
    return type != nullptr && type->inMemory;
}

// The fills that killed runs left in the directory open at dirFd.
void RemoveLeftovers(int dirFd, const std::string& dirPath, FillReporter& reporter) {
    std::vector<std::string> names;
    if (sys::ReadNames(dirFd, names) != 0) {
        return;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st {};
        if (StartsWith(name, kFreeSpaceFillPrefix) &&
            sys::FstatAt(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            RemoveLeftover(dirFd, dirPath, name, reporter);
        }
    }
}

// The fill itself: its directory, the file being written and how far it
// has got.
struct Fill {
    core::Fd dirFd;   // the fill's directory
    core::Fd fileFd;  // the file being written
    int files = 0;    // files made so far
    long long fileBytes = 0;
    bool eachFlushed = false;  // each file is flushed on its own, at its close

    // Ends the file being written: false (with the cause) when its flush or
    // its close failed.
    bool CloseFile(std::string& cause) {
        if (!fileFd) {
            return true;
        }
        bool ok = true;
        if (eachFlushed) {
            if (const core::Fault flushed = core::FlushData(fileFd.Get())) {
                cause = std::string("the flush failed: ") + flushed.Text();
                ok = false;
            }
        }
        if (const core::Fault closed = core::Close(std::move(fileFd)); closed && ok) {
            cause = closed.Text();
            ok = false;
        }
        return ok;
    }

    // The fill goes to the device as it is written: each stretch written
    // starts on its way at once, and the one before it, once there, leaves
    // the cache, so that the fill neither floods the cache of the system
    // nor waits for all of it at its flush. (The flush still brings what
    // the file system keeps of it, and the device's own cache, at the end.)
    long long started = 0;  // the file's bytes sent on their way so far
    void Stream() {
        if (fileBytes - started < kStretch) {
            return;
        }
        constexpr unsigned kWrite = 2;       // SYNC_FILE_RANGE_WRITE
        constexpr unsigned kWaitBefore = 1;  // SYNC_FILE_RANGE_WAIT_BEFORE
        constexpr unsigned kWaitAfter = 4;   // SYNC_FILE_RANGE_WAIT_AFTER
        sys::SyncFileRange(fileFd.Get(), started, fileBytes - started, kWrite);
        if (started >= kStretch) {
            const off_t previous = started - kStretch;
            sys::SyncFileRange(fileFd.Get(), previous, kStretch, kWaitBefore | kWrite | kWaitAfter);
            sys::Fadvise(fileFd.Get(), previous, kStretch, 4);  // POSIX_FADV_DONTNEED
        }
        started = fileBytes;
    }

    // Opens the next file of the fill; the fault when it could not be made.
    core::Fault OpenFile() {
        const std::string name = FileName(files + 1);
        core::Result<core::Fd> opened = core::OpenAt(
            dirFd.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (!opened.ok()) {
            return opened.fault();
        }
        fileFd = std::move(opened.value());
        ++files;
        fileBytes = 0;
        started = 0;
        return core::Fault{};
    }
};

// Writes the pattern until the file system takes no more, a signal comes or
// a write fails.
void Write(Fill& fill, const std::string& pattern, FreeSpaceOutcome& out, FillReporter& reporter) {
    // The pattern end to end, one pattern more than a write, so that each
    // write goes on where the last one ended.
    std::string buffer;
    buffer.reserve(kWriteBytes + pattern.size());
    while (buffer.size() < kWriteBytes + pattern.size()) {
        buffer += pattern;
    }
    std::size_t piece = kWriteBytes;
    for (;;) {
        if (core::Interrupted()) {
            out.end = FillEnd::Interrupted;
            return;
        }
        if (!fill.fileFd || fill.fileBytes >= kFileBytes) {
            if (!fill.CloseFile(out.cause)) {
                out.end = FillEnd::Failed;
                return;
            }
            if (const core::Fault refused = fill.OpenFile()) {
                // No room for the next file after one that the file system
                // took: as full as it gets. (The first file refused is a
                // failure: the inodes may all be taken, with blocks free.)
                const int error = refused.error;
                const bool full = (error == ENOSPC || error == EDQUOT) && fill.files > 0;
                out.end = !full             ? FillEnd::Failed
                          : error == EDQUOT ? FillEnd::Quota
                                            : FillEnd::Full;
                out.cause = full ? std::string() : std::string(refused.Text());
                return;
            }
        }
        const std::size_t at = static_cast<std::size_t>(fill.fileBytes) % pattern.size();
        const std::size_t count =
            std::min(piece, static_cast<std::size_t>(kFileBytes - fill.fileBytes));
        const core::Result<std::size_t> written =
            core::Write(fill.fileFd.Get(), buffer.data() + at, count);
        if (written.ok() && written.value() > 0) {
            const auto n = static_cast<long long>(written.value());
            fill.fileBytes += n;
            out.written += n;
            fill.Stream();
            reporter.Wrote(out.written);
            continue;
        }
        const int error = written.ok() ? ENOSPC : written.fault().error;
        if (error == ENOSPC || error == EDQUOT) {
            // Nearly full: what is left may still take a smaller piece.
            if (piece > kSmallestWrite) {
                piece /= 2;
                continue;
            }
            out.end = error == EDQUOT ? FillEnd::Quota : FillEnd::Full;
            return;
        }
        if (error == EFBIG && fill.fileBytes > 0) {
            fill.fileBytes = kFileBytes;  // a smaller limit on a file's size: on to the next
            continue;
        }
        out.cause = written.fault().Text();
        out.end = FillEnd::Failed;
        return;
    }
}

// Brings the fill to the device: one syncfs where it reaches it, else (or
// when it fails) each file's own flush.
bool Flush(Fill& fill, std::string& cause) {
    if (!fill.eachFlushed && !core::FlushFileSystem(fill.dirFd.Get())) {
        return fill.CloseFile(cause);
    }
    const bool ownFlush = fill.eachFlushed;
    fill.eachFlushed = true;
    if (!fill.CloseFile(cause)) {
        return false;
    }
    if (ownFlush) {
        return true;  // each file was flushed at its close
    }
    for (int n = 1; n <= fill.files; ++n) {
        const core::Result<core::Fd> fd =
            core::OpenAt(fill.dirFd.Get(), FileName(n).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        const core::Fault fault = fd.ok() ? core::FlushData(fd.value().Get()) : fd.fault();
        if (fault) {
            cause = std::string("the flush failed: ") + fault.Text();
            return false;
        }
    }
    return true;
}

// Removes the fill's files and its directory `name` in the directory open
// at parentFd.
void Remove(Fill& fill, int parentFd, const std::string& name, FreeSpaceOutcome& out) {
    std::string ignored;
    fill.eachFlushed = false;  // what is removed needs no flush
    fill.CloseFile(ignored);
    for (int n = 1; n <= fill.files; ++n) {
        if (const core::Fault unlinked = core::UnlinkAt(fill.dirFd.Get(), FileName(n).c_str());
            unlinked && unlinked.error != ENOENT && out.removalCause.empty()) {
            out.removalCause = unlinked.Text();
        }
    }
    if (out.removalCause.empty()) {
        if (const core::Fault removed = core::RemoveDirAt(parentFd, name.c_str())) {
            out.removalCause = removed.Text();
        } else {
            out.removed = true;
        }
    }
    fill.dirFd.Reset();
}

}  // namespace

FreeSpaceOutcome FillFreeSpace(const std::string& directory, const std::string& pattern,
                               FillReporter& reporter) {
    FreeSpaceOutcome out;
    if (pattern.empty()) {
        out.cause = "no pattern to fill with";
        return out;
    }
    if (directory.empty()) {
        out.cause = "no directory named";
        return out;
    }
    core::Result<core::Fd> opened =
        core::OpenAt(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!opened.ok()) {
        out.cause = opened.fault().error == ENOTDIR ? std::string("not a directory")
                                                    : std::string(opened.fault().Text());
        return out;
    }
    const core::Fd ownDir = std::move(opened.value());
    const int dirFd = ownDir.Get();
    const core::Result<struct stat> dirStat = core::StatOf(dirFd);
    const core::Result<struct statvfs> vfs =
        dirStat.ok() ? core::StatFsOf(dirFd) : core::Result<struct statvfs>(dirStat.fault());
    if (!vfs.ok()) {
        out.cause = vfs.fault().Text();
    } else if ((vfs.value().f_flag & ST_RDONLY) != 0) {
        out.cause = "on a read-only file system";
    } else if (InMemory(dirFd)) {
        out.cause = "on a file system in memory (tmpfs, ramfs), whose free space is no disk's";
    } else if (const core::Fault access = core::AccessAt(dirFd, ".", W_OK | X_OK, AT_EACCESS)) {
        out.cause = std::string("cannot be written in: ") + access.Text();
    }
    if (!out.cause.empty()) {
        return out;
    }

    // What killed runs left: here, and at the root of the file system.
    const std::string dirPath = PathOf(dirFd);
    RemoveLeftovers(dirFd, dirPath.empty() ? directory : dirPath, reporter);
    const std::string root =
        dirPath.empty() ? std::string() : FileSystemRoot(dirPath, dirStat.value().st_dev);
    if (!root.empty()) {
        const core::Result<core::Fd> rootFd =
            core::OpenAt(AT_FDCWD, root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd.ok()) {
            RemoveLeftovers(rootFd.value().Get(), root, reporter);
        }
    }

    const std::string name = kFreeSpaceFillPrefix + std::to_string(getpid());
    out.fillDirectory = Joined(dirPath.empty() ? directory : dirPath, name);
    Fill fill;
    if (const core::Fault made = core::MakeDirAt(dirFd, name.c_str(), 0700)) {
        out.cause = out.fillDirectory + ": " + made.Text();
        out.fillDirectory.clear();
        return out;
    }
    core::Result<core::Fd> fillDir =
        core::OpenAt(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const core::Fault held = fillDir.ok() ? core::TryLock(fillDir.value().Get()) : fillDir.fault();
    if (held) {
        out.cause = out.fillDirectory + ": " + held.Text();
        fillDir.value().Reset();
        sys::RemoveDirAt(dirFd, name.c_str());
        out.fillDirectory.clear();
        return out;
    }
    fill.dirFd = std::move(fillDir.value());
    struct statvfs start {};
    if (sys::Fstatvfs(fill.dirFd.Get(), &start) == 0) {
        // The superuser may have the blocks kept for it too.
        const auto blocks = geteuid() == 0 ? start.f_bfree : start.f_bavail;
        out.freeAtStart = static_cast<long long>(blocks) * static_cast<long long>(start.f_frsize);
    }
    reporter.Started(out.fillDirectory, out.freeAtStart);
    fill.eachFlushed = !core::SyncfsReachesTheDevice(fill.dirFd.Get());

    Write(fill, pattern, out, reporter);
    if (out.end == FillEnd::Full || out.end == FillEnd::Quota) {
        // Where the file system stopped a user short of the blocks it keeps
        // for the superuser, those stay as they were.
        struct statvfs end {};
        if (out.end == FillEnd::Full && sys::Fstatvfs(fill.dirFd.Get(), &end) == 0) {
            out.leftFree =
                static_cast<long long>(end.f_bfree) * static_cast<long long>(end.f_frsize);
            const unsigned long long reserved = start.f_bfree - start.f_bavail;
            if (reserved > 0 && end.f_bfree >= reserved) {
                out.reservedUnreached =
                    static_cast<long long>(reserved) * static_cast<long long>(end.f_frsize);
            }
        }
        reporter.Flushing();
        if (Flush(fill, out.cause)) {
            out.flushed = true;
        } else {
            out.end = FillEnd::Failed;
        }
    }
    Remove(fill, dirFd, name, out);
    return out;
}

}  // namespace host
