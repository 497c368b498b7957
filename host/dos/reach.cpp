// Where an overwrite in place may not reach: the type of the file system
// (statfs, and the mount table for its name), the blocks that the file
// shares with others (FIEMAP), and whether the drive under it turns (the
// block devices' attributes under /sys).

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include "host/dos/fstypes.h"
#include "host/dos/guard.h"
#include "host/dos/handles.h"
#include "host/dos/internal.h"
#include "host/dos/mounts.h"
#include "host/dos/seams.h"
#include "host/dos/sys.h"
#include "host/reach.h"

namespace host {
namespace {

// Whether any extent of the open file is marked as shared with another
// file. Asks for the extents a batch at a time, up to the last one.
bool HasSharedExtent(int fd) {
    constexpr unsigned kBatch = 64;
    // The header and its 64 extent records lie in one allocation, because fm_extents is the
    // open-ended array at the end of struct fiemap.
    const std::size_t size = sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent);
    auto* map = static_cast<struct fiemap*>(std::calloc(1, size));
    if (map == nullptr) {
        return false;
    }
    bool shared = false;
    unsigned long long start = 0;
    for (;;) {
        // The kernel writes its answer into the same buffer, so the last batch is cleared before
        // the next request.
        std::memset(map, 0, size);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kBatch;
        // A file without extents ends here, and so does a file system that refuses the request;
        // both count as not shared.
        if (sys::Fiemap(fd, map) != 0 || map->fm_mapped_extents == 0) {
            break;
        }
        bool last = false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            if ((e.fe_flags & FIEMAP_EXTENT_SHARED) != 0) {
                shared = true;
            }
            if ((e.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
                last = true;
            }
            // The next batch starts where this extent ends: one at 1048576 of length 4096 gives
            // 1052672.
            start = e.fe_logical + e.fe_length;
        }
        // Fewer than 64 extents means that none are left. Exactly 64 without the last flag leads
        // to another request, which may come back empty.
        if (shared || last || map->fm_mapped_extents < kBatch) {
            break;
        }
    }
    std::free(map);
    return shared;
}

std::string DeviceNumber(dev_t dev) {
    return std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

// The type and the source of the mount of the device `dev`, as the mount
// table has them ("ext4", "/dev/sda1"). False when no mount has it.
bool MountOf(dev_t dev, std::string& type, std::string& source) {
    const std::string number = DeviceNumber(dev);
    for (const core::Mount& mount : core::MountTable()) {
        if (mount.device == number) {
            type = mount.type;
            source = mount.source;
            return true;
        }
    }
    return false;
}

Rotational DeviceRotational(dev_t dev, int depth);

// Whether the block device whose directory under /sys is open at `fd`
// turns. A partition is its disk's; a device that says it does not turn
// does not, nor does one whose devices under it (device-mapper and md
// members, a loop device's backing file's drive) all do not.
Rotational BlockRotational(int fd, int depth) {
    struct stat st;
    if (sys::FstatAt(fd, "partition", &st, 0) == 0) {
        const int disk = sys::OpenAt(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (disk < 0) {
            return Rotational::Unknown;
        }
        const Rotational answer = BlockRotational(disk, depth + 1);
        sys::Close(disk);
        return answer;
    }
    std::string says;
    Rotational own = Rotational::Unknown;
    if (core::ReadSmallFile(fd, "queue/rotational", says) && !says.empty()) {
        own = says[0] == '0' ? Rotational::No : says[0] == '1' ? Rotational::Yes : own;
    }
    if (own == Rotational::No || depth > 8) {
        return own;
    }
    std::vector<Rotational> under;
    const int slaves = sys::OpenAt(fd, "slaves", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (slaves >= 0) {
        std::vector<std::string> names;
        if (sys::ReadNames(slaves, names) == 0) {
            for (const std::string& name : names) {
                const int member =
                    sys::OpenAt(slaves, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (member < 0) {
                    under.push_back(Rotational::Unknown);
                    continue;
                }
                under.push_back(BlockRotational(member, depth + 1));
                sys::Close(member);
            }
        }
        sys::Close(slaves);
    }
    std::string backing;
    if (core::ReadSmallFile(fd, "loop/backing_file", backing)) {
        while (!backing.empty() && backing.back() == '\n') {
            backing.pop_back();
        }
        struct stat file;
        if (!backing.empty() && sys::FstatAt(AT_FDCWD, backing.c_str(), &file, 0) == 0) {
            under.push_back(DeviceRotational(file.st_dev, depth + 1));
        } else {
            under.push_back(Rotational::Unknown);
        }
    }
    bool allNot = !under.empty();
    for (const Rotational r : under) {
        allNot = allNot && r == Rotational::No;
    }
    return allNot ? Rotational::No : own;
}

// Whether the drive of the device number `dev` turns. A file system on
// no block device of its own (btrfs, say, whose files have a device number
// of their own) is taken to its mount's source where that is a block
// device.
Rotational DeviceRotational(dev_t dev, int depth) {
    const std::string path = "/sys/dev/block/" + DeviceNumber(dev);
    int fd = sys::OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::string type;
        std::string source;
        struct stat st;
        if (depth > 8 || !MountOf(dev, type, source) || source.empty() || source[0] != '/' ||
            sys::FstatAt(AT_FDCWD, source.c_str(), &st, 0) != 0 || !S_ISBLK(st.st_mode) ||
            st.st_rdev == dev) {
            return Rotational::Unknown;
        }
        return DeviceRotational(st.st_rdev, depth + 1);
    }
    const Rotational answer = BlockRotational(fd, depth);
    sys::Close(fd);
    return answer;
}

// What was found of each device this run: the mount table and the block
// devices are read once per file system, not once per file.
struct DeviceFacts {
    std::string type;
    Rotational rotational = Rotational::Unknown;
};

std::map<dev_t, DeviceFacts>& KnownDevices() {
    static std::map<dev_t, DeviceFacts> known;
    return known;
}

void ForgetDevices() { KnownDevices().clear(); }

[[maybe_unused]] const bool g_resetAdded = (core::AddReset(&ForgetDevices), true);

const DeviceFacts& FactsOf(dev_t dev) {
    auto it = KnownDevices().find(dev);
    if (it == KnownDevices().end()) {
        DeviceFacts facts;
        std::string source;
        MountOf(dev, facts.type, source);
        facts.rotational = DeviceRotational(dev, 0);
        it = KnownDevices().emplace(dev, facts).first;
    }
    return it->second;
}

}  // namespace

namespace core {

// True with an empty list means a file without extents; false means that the extents could not be
// asked for. After a false, the list may still hold earlier batches.
bool ReadExtents(int fd, bool sync, std::vector<Extent>& extents) {
    extents.clear();
    constexpr unsigned kBatch = 64;
    const std::size_t size = sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent);
    auto* map = static_cast<struct fiemap*>(std::calloc(1, size));
    if (map == nullptr) {
        return false;
    }
    bool known = true;
    unsigned long long start = 0;
    for (bool last = false; !last;) {
        std::memset(map, 0, size);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        // Only the first request asks the kernel to write out pending data, so that blocks not yet
        // allocated get their place before they are mapped.
        map->fm_flags = sync && start == 0 ? FIEMAP_FLAG_SYNC : 0;
        map->fm_extent_count = kBatch;
        if (sys::Fiemap(fd, map) != 0) {
            known = false;
            break;
        }
        if (map->fm_mapped_extents == 0) {
            break;
        }
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            extents.push_back(Extent{e.fe_logical, e.fe_physical, e.fe_length, e.fe_flags});
            start = e.fe_logical + e.fe_length;
            last = last || (e.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        last = last || map->fm_mapped_extents < kBatch;
    }
    std::free(map);
    return known;
}

}  // namespace core

bool ExamineOverwriteReach(const char* dosPath, OverwriteReach& out) {
    out = OverwriteReach{};
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosPath, resolved)) {
        return false;
    }
    int fd = sys::OpenAt(resolved.rootFd, resolved.systemPath.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    struct statfs fs;
    if (sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || sys::Fstatfs(fd, &fs) != 0) {
        sys::Close(fd);
        return false;
    }
    out.fileSystem = static_cast<unsigned long long>(st.st_dev);
    out.size = static_cast<long long>(st.st_size);
    const std::string& pretended = core::seams::PretendedFileSystemType();
    const core::FileSystemType* type =
        pretended.empty() ? core::FileSystemByMagic(static_cast<std::uint32_t>(fs.f_type))
                          : core::FileSystemByName(pretended);
    if (type != nullptr && type->reach != ReachKind::InPlace) {
        out.kind = type->reach;
        out.typeName = type->name;
    }
    out.shared = HasSharedExtent(fd);
    sys::Close(fd);
    const DeviceFacts& facts = FactsOf(st.st_dev);
    out.fileSystemType = facts.type;
    if (!pretended.empty() || (out.fileSystemType.empty() && type != nullptr)) {
        out.fileSystemType = type != nullptr ? type->name : pretended;
    }
    out.rotational = facts.rotational;
    return true;
}
}  // namespace host
