// MS-DOS services that the run-time library gives: rename, allocation
// information of a drive, and the path splitter.

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "host/dos/calls.h"
#include "host/dos/fault.h"
#include "host/dos/guard.h"
#include "host/dos/handles.h"
#include "host/dos/hold.h"
#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/drives.h"
#include "host/kernel.h"

namespace host {

// Rename that never replaces an existing entry.
core::Fault core::RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    const core::Fault renamed = core::RenameNoReplaceAt(fromDir, from, toDir, to);
    if (!renamed) {
        return core::Fault{};
    }
    if (renamed.error != EINVAL && renamed.error != ENOSYS && renamed.error != EOPNOTSUPP) {
        return renamed;
    }
    // A second name first (refused when the new name is taken), then the
    // old name goes. A file system in user space keeps a file whose name
    // goes while it is open under a hidden name of its own, a second link:
    // the check's descriptor of the held file is let go first, and the
    // overwrite opens the file afresh.
    core::TakeCheckedFile().fd.Reset();
    if (core::Fault linked = core::LinkAt(fromDir, from, toDir, to)) {
        return linked;
    }
    if (core::Fault unlinked = core::UnlinkAt(fromDir, from)) {
        // The second name goes again; the fault told is the first one's.
        core::UnlinkAt(toDir, to);
        return unlinked;
    }
    return core::Fault{};
}

namespace {

core::Fault Rename(const char* oldPath, const char* newPath) {
    if (core::Interrupted()) {
        return core::Refusal(core::kInterrupted);
    }
    core::ResolvedPath from;
    core::ResolvedPath to;
    if (!core::ResolveDosPath(oldPath, from) || !core::ResolveDosPath(newPath, to)) {
        return core::Refusal(core::kNoSuchPath, core::kErrPathNotFound);
    }
    if (from.drive != to.drive) {
        return core::SystemFault(EXDEV, "renameat2");
    }
    if (from.asDirectory || to.asDirectory) {
        return core::SystemFault(ENOTDIR, "renameat2");
    }
    if (from.name.empty() || to.name.empty()) {
        return core::SystemFault(EISDIR, "renameat2");
    }
    // In the held directory both names are taken there, and the held file
    // must be the one found.
    core::Result<core::Place> fromPlace = core::Locate(from, true);
    if (!fromPlace.ok()) {
        return fromPlace.fault();
    }
    core::Result<core::Place> toPlace = core::Locate(to, from.dosDir != to.dosDir);
    if (!toPlace.ok()) {
        return toPlace.fault();
    }
    const core::Place& source = fromPlace.value();
    const core::Place& target = toPlace.value();
    core::Result<struct stat> looked = core::StatAt(source.dirFd, source.name, AT_SYMLINK_NOFOLLOW);
    if (!looked.ok()) {
        return looked.fault();
    }
    const struct stat& st = looked.value();
    if (source.heldFile && !core::IsHeldFile(st)) {
        core::BreakHold();
        return core::Refusal(core::kChangedDuringWipe);
    }
    if (!S_ISREG(st.st_mode)) {
        return core::Refusal(core::kNotRegular);
    }
    if (core::Fault fault = core::WriteBackFile(st.st_dev, st.st_ino)) {
        return fault;
    }
    if (core::Fault fault =
            core::RenameNoReplace(source.dirFd, source.name, target.dirFd, target.name)) {
        return fault;
    }
    if (source.heldFile) {
        if (target.dirFd == source.dirFd) {
            core::HeldFileRenamed(to.name);
        } else {
            core::ReleaseHold();  // gone from the held directory
        }
    }
    return core::Fault{};
}

}  // namespace

int DosRename(const char* oldPath, const char* newPath) {
    core::ClearFault();
    core::Fault fault = Rename(oldPath, newPath);
    core::SetFault(fault);
    return fault ? -1 : 0;
}

int DosGetAllocInfo(int drive, DosDiskInfo* info) {
    core::ClearFault();
    if (info == nullptr) {
        return -1;
    }
    *info = DosDiskInfo{0, 0, 0, 0};
    int index = drive == 0 ? core::CurrentDrive() - 'A' : drive - 1;
    if (index < 0 || index >= 26) {
        return -1;
    }
    if (int sectorsPerCluster = 0, bytesPerSector = 0;
        core::seams::AllocInfo(index, sectorsPerCluster, bytesPerSector)) {
        info->sectorsPerCluster = static_cast<BYTE>(sectorsPerCluster);
        info->bytesPerSector = static_cast<WORD>(bytesPerSector);
        info->clusters = 0xFFFF;
        info->media = 0xF8;
        return 0;
    }
    char root[4] = {static_cast<char>('A' + index), ':', '\\', '\0'};
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(root, resolved)) {
        return -1;
    }
    const core::Result<struct statvfs> stats = resolved.rootFd == AT_FDCWD
                                                   ? core::StatFsOf(resolved.systemPath.c_str())
                                                   : core::StatFsOf(resolved.rootFd);
    if (!stats.ok()) {
        core::SetFault(stats.fault());
        return -1;
    }
    const struct statvfs& vfs = stats.value();
    unsigned long sectors = vfs.f_bsize / 512;
    if (sectors < 1) {
        sectors = 1;
    }
    if (sectors > 128) {
        sectors = 128;
    }
    unsigned long long unit = 512ull * sectors;
    unsigned long long bytes = static_cast<unsigned long long>(vfs.f_blocks) *
                               (vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
    unsigned long long clusters = bytes / unit;
    info->sectorsPerCluster = static_cast<BYTE>(sectors);
    info->bytesPerSector = 512;
    info->clusters = static_cast<WORD>(clusters > 0xFFFF ? 0xFFFF : clusters);
    info->media = 0xF8;  // fixed disk
    return 0;
}

void DosSplitPath(const char* path, DosPathParts* parts) {
    if (parts == nullptr) {
        return;
    }
    // Zeroed first, so missing pieces read as empty and short ones end in a zero.
    std::memset(parts, 0, sizeof *parts);
    if (path == nullptr) {
        return;
    }
    while (*path == ' ') {
        ++path;
    }
    std::string text(path, strnlen(path, 80));
    std::size_t at = 0;
    if (text.size() >= 2 && text[1] == ':') {
        std::memcpy(parts->drive, text.data(), 2);
        at = 2;
    }
    std::size_t lastSep = text.find_last_of("\\/");
    std::size_t nameStart = at;
    // In "C:\DOS\EDIT.COM" at is 2 and lastSep 6, so dir takes 5 characters, "\DOS\". A separator
    // before at would make the subtraction wrap.
    if (lastSep != std::string::npos && lastSep >= at) {
        std::size_t dirLength = lastSep + 1 - at;
        std::size_t keep = dirLength < 65 ? dirLength : 65;
        std::memcpy(parts->dir, text.data() + at, keep);
        nameStart = lastSep + 1;
    }
    std::string last = text.substr(nameStart);
    // The last dot starts the extension, which keeps it: "LONGFILENAME.HTML" gives "LONGFILE" and
    // ".HTM", "A.B.TXT" gives "A.B" and ".TXT".
    std::size_t dot = last.find_last_of('.');
    std::string name = dot == std::string::npos ? last : last.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : last.substr(dot);
    std::memcpy(parts->name, name.data(), name.size() < 8 ? name.size() : 8);
    std::memcpy(parts->ext, ext.data(), ext.size() < 4 ? ext.size() : 4);
}

}  // namespace host
