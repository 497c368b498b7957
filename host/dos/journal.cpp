// The journals of the file systems a run touched: which file system holds a
// directory (statfs, and the mount table for its name and mount point),
// whether an ext4 has a journal (its sysfs entry tells without privilege),
// and ext4's checkpoint, asked first as a dry run, then with the journal
// zero-filled.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include "host/dos/fstypes.h"
#include "host/dos/handles.h"
#include "host/dos/internal.h"
#include "host/dos/mounts.h"
#include "host/dos/sys.h"
#include "host/journal.h"

namespace host {
namespace {

// The flags of ext4's checkpoint.
constexpr unsigned kZeroOut = 2;  // zero-fill the journal once checkpointed
constexpr unsigned kDryRun = 4;   // only check that the call would be taken

// The mount point and type of the mount numbered `mountId` in the process's
// mount table, or (with no id) of the first mount of the device.
bool FindMount(bool byId, unsigned long long mountId, dev_t device, std::string& point,
               std::string& type) {
    const std::string numbers = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const core::Mount& mount : core::MountTable()) {
        if (byId ? mount.id == std::to_string(mountId) : mount.device == numbers) {
            point = mount.point;
            type = mount.type;
            return true;
        }
    }
    return false;
}

// Whether the ext4 on the device has a journal, as its sysfs entry tells
// anyone: 1, 0, or -1 when that cannot be told (a kernel before 5.10).
int HasJournal(dev_t device) {
    std::string target;
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    if (sys::ReadLinkAt(AT_FDCWD, link.c_str(), target) != 0) {
        return -1;
    }
    const std::string name = target.substr(target.find_last_of('/') + 1);
    std::string task;
    if (name.empty() ||
        !core::ReadSmallFile(AT_FDCWD, ("/sys/fs/ext4/" + name + "/journal_task").c_str(), task)) {
        return -1;
    }
    while (!task.empty() && (task.back() == '\n' || task.back() == ' ')) {
        task.pop_back();
    }
    if (task.empty()) {
        return -1;
    }
    return task == "<none>" ? 0 : 1;
}

// What the file system that holds the open directory `fd` is: its type and
// mount point; a file system other than ext4 is told of in full (its
// outcome, and whether its records may keep old names). Asked when the
// directory is first held, while it surely is there: a walk may remove it
// before the run ends, and some file systems (FUSE) then answer nothing of
// it.
JournalResult Describe(int fd) {
    JournalResult result;
    struct stat st;
    struct statfs fs;
    if (sys::Fstat(fd, &st) != 0 || sys::Fstatfs(fd, &fs) != 0) {
        result.cause = std::strerror(errno);
        return result;
    }
    result.fileSystem = static_cast<unsigned long long>(st.st_dev);
    const auto magic = static_cast<std::uint32_t>(fs.f_type);
    const core::FileSystemType* known = core::FileSystemByMagic(magic);

    unsigned long long mountId = 0;
    const bool byId = sys::MountId(fd, mountId) == 0;
    if (!FindMount(byId, mountId, st.st_dev, result.mountPoint, result.typeName)) {
        std::string here;
        if (sys::ReadLinkAt(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), here) == 0 &&
            !here.empty() && here[0] == '/') {
            result.mountPoint = here;
        }
    }
    if (result.typeName.empty()) {
        if (known != nullptr) {
            result.typeName = known->name;
        } else {
            char hex[32];
            std::snprintf(hex, sizeof hex, "type 0x%X", static_cast<unsigned>(magic));
            result.typeName = hex;
        }
    }
    if (magic != core::kExtMagic) {
        result.outcome = JournalOutcome::OtherType;
        result.names = known != nullptr ? known->names : NamesKept::No;
    }
    return result;
}

// The journal of the ext4 `described` (Describe) that holds the open
// directory `fd`: whether it could be cleared, and (with `clear`) cleared.
JournalResult Examine(int fd, bool pathOnly, bool clear, const JournalResult& described) {
    JournalResult result = described;
    if (!result.cause.empty() || result.outcome == JournalOutcome::OtherType) {
        return result;
    }
    // A directory held by its path only (one that could not be read) is
    // opened for the call, which root always can.
    int callFd = fd;
    if (pathOnly) {
        callFd = sys::OpenAt(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    }
    int error = 0;
    if (callFd < 0) {
        error = errno == EACCES ? EPERM : errno;
    } else if (sys::Ext4Checkpoint(callFd, kZeroOut | kDryRun) != 0) {
        error = errno;
    } else if (clear && sys::Ext4Checkpoint(callFd, kZeroOut) != 0) {
        result.outcome = JournalOutcome::Failed;
        result.names = NamesKept::Journal;
        result.cause = std::strerror(errno);
    } else {
        result.outcome = clear ? JournalOutcome::Cleared : JournalOutcome::Ready;
        result.names = clear ? NamesKept::No : NamesKept::Journal;
    }
    if (callFd >= 0 && callFd != fd) {
        sys::Close(callFd);
    }
    if (error == 0) {
        return result;
    }
    const int journal = error == ENODEV ? 0 : HasJournal(static_cast<dev_t>(result.fileSystem));
    result.names = journal == 0 ? NamesKept::No : NamesKept::Journal;
    if (journal == 0) {
        result.outcome = JournalOutcome::NoJournal;
    } else if (error == EPERM) {
        result.outcome = JournalOutcome::NotPrivileged;
    } else if (error == ENOTTY || error == EINVAL || error == EOPNOTSUPP) {
        result.outcome = JournalOutcome::NotSupported;
    } else {
        result.outcome = JournalOutcome::Failed;
        result.cause = std::strerror(error);
    }
    return result;
}

}  // namespace

Journals::~Journals() {
    for (const Held& held : held_) {
        sys::Close(held.fd);
    }
}

unsigned long long Journals::Touch(const char* dosPath) {
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosPath, resolved)) {
        errno = ENOENT;
        return 0;
    }
    return HoldDirectory(resolved.rootFd, resolved.systemDir);
}

unsigned long long Journals::TouchFile(HFILE file, const char* dosPath) {
    if (const core::OpenHandle* h = core::FindHandle(file); h != nullptr && h->identified) {
        const auto id = static_cast<unsigned long long>(h->dev);
        for (const Held& held : held_) {
            if (held.fileSystem == id) {
                return id;
            }
        }
    }
    return Touch(dosPath);
}

unsigned long long Journals::TouchPlace(const char* dosPath) {
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosPath, resolved)) {
        errno = ENOENT;
        return 0;
    }
    struct stat st;
    if (sys::FstatAt(resolved.rootFd, resolved.systemPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return 0;
    }
    return HoldDirectory(resolved.rootFd,
                         S_ISDIR(st.st_mode) ? resolved.systemPath : resolved.systemDir);
}

unsigned long long Journals::HoldDirectory(int rootFd, const std::string& dir) {
    struct stat st;
    if (sys::FstatAt(rootFd, dir.c_str(), &st, 0) != 0) {
        return 0;
    }
    const auto id = static_cast<unsigned long long>(st.st_dev);
    for (const Held& held : held_) {
        if (held.fileSystem == id) {
            return id;
        }
    }
    int fd = sys::OpenAt(rootFd, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    const bool pathOnly = fd < 0 && errno == EACCES;
    if (pathOnly) {
        fd = sys::OpenAt(rootFd, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        return 0;
    }
    // The directory as opened, should its name lead elsewhere by now.
    struct stat opened;
    if (sys::Fstat(fd, &opened) != 0) {
        const int saved = errno;
        sys::Close(fd);
        errno = saved;
        return 0;
    }
    const auto openedId = static_cast<unsigned long long>(opened.st_dev);
    for (const Held& held : held_) {
        if (held.fileSystem == openedId) {
            sys::Close(fd);
            return openedId;
        }
    }
    held_.push_back(Held{openedId, fd, pathOnly, Describe(fd)});
    return openedId;
}

std::vector<JournalResult> Journals::Run(bool clear) {
    std::vector<JournalResult> results;
    for (const Held& held : held_) {
        JournalResult result = Examine(held.fd, held.pathOnly, clear, held.described);
        result.fileSystem = held.fileSystem;
        results_[held.fileSystem] = result;
        results.push_back(result);
    }
    if (clear) {
        for (const Held& held : held_) {
            sys::Close(held.fd);
        }
        held_.clear();
    }
    return results;
}

std::vector<JournalResult> Journals::ClearAll() { return Run(true); }

std::vector<JournalResult> Journals::Survey() { return Run(false); }

const JournalResult* Journals::Outcome(unsigned long long fileSystem) const {
    auto it = results_.find(fileSystem);
    return it == results_.end() ? nullptr : &it->second;
}

JournalResult ClearJournal(const char* dosPath) {
    Journals journals;
    if (journals.TouchPlace(dosPath) == 0) {
        JournalResult result;
        result.cause = std::strerror(errno);
        return result;
    }
    return journals.ClearAll().front();
}

}  // namespace host
