// Where an overwrite in place may not reach: the type of the file system
// (statfs) and the blocks that the file shares with others (FIEMAP).

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include "host/dos/guard.h"
#include "host/dos/handles.h"
#include "host/dos/internal.h"
#include "host/dos/sys.h"
#include "host/reach.h"
#include "host/testing.h"

namespace host {
namespace {

struct KnownType {
    std::uint32_t magic;
    const char* name;
    ReachKind kind;
};

// f_type values, as the kernel reports them.
const KnownType kKnownTypes[] = {
    {0x9123683EU, "btrfs", ReachKind::CopyOnWrite},
    {0x2FC12FC1U, "zfs", ReachKind::CopyOnWrite},
    {0xCA451A4EU, "bcachefs", ReachKind::CopyOnWrite},
    {0xF2F52010U, "f2fs", ReachKind::LogStructured},
    {0x3434U, "nilfs", ReachKind::LogStructured},
    {0x6969U, "nfs", ReachKind::Network},
    {0x517BU, "smb", ReachKind::Network},
    {0xFF534D42U, "cifs", ReachKind::Network},
    {0xFE534D42U, "smb2", ReachKind::Network},
    {0x00C36400U, "ceph", ReachKind::Network},
    {0x01021997U, "9p", ReachKind::Network},
    {0x5346414FU, "afs", ReachKind::Network},
    {0x6B414653U, "afs", ReachKind::Network},
    {0x73757245U, "coda", ReachKind::Network},
    {0x0BD00BD0U, "lustre", ReachKind::Network},
    {0x65735546U, "fuse", ReachKind::Fuse},
    {0x794C7630U, "overlay", ReachKind::Overlay},
};

std::string& PretendedType() {
    static std::string name;
    return name;
}

const KnownType* TypeByMagic(std::uint32_t magic) {
    for (const KnownType& t : kKnownTypes) {
        if (t.magic == magic) {
            return &t;
        }
    }
    return nullptr;
}

const KnownType* TypeByName(const std::string& name) {
    for (const KnownType& t : kKnownTypes) {
        if (name == t.name) {
            return &t;
        }
    }
    return nullptr;
}

// Whether any extent of the open file is marked as shared with another
// file. Asks for the extents a batch at a time, up to the last one.
bool HasSharedExtent(int fd) {
    constexpr unsigned kBatch = 64;
    const std::size_t size = sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent);
    auto* map = static_cast<struct fiemap*>(std::calloc(1, size));
    if (map == nullptr) {
        return false;
    }
    bool shared = false;
    unsigned long long start = 0;
    for (;;) {
        std::memset(map, 0, size);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kBatch;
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
            start = e.fe_logical + e.fe_length;
        }
        if (shared || last || map->fm_mapped_extents < kBatch) {
            break;
        }
    }
    std::free(map);
    return shared;
}

}  // namespace

namespace core {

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
    const KnownType* type = PretendedType().empty()
                                ? TypeByMagic(static_cast<std::uint32_t>(fs.f_type))
                                : TypeByName(PretendedType());
    if (type != nullptr) {
        out.kind = type->kind;
        out.typeName = type->name;
    }
    out.shared = HasSharedExtent(fd);
    sys::Close(fd);
    return true;
}

namespace testing {

void PretendFileSystemType(const std::string& typeName) { PretendedType() = typeName; }

}  // namespace testing
}  // namespace host
