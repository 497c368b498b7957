// The file system types the host knows by their statfs f_type, and what
// each means for a wipe: how an overwrite in place reaches the old blocks,
// where old names may stay, whether one syncfs brings every dirty page of it
// to the device, and whether it lives in memory alone.
#pragma once

#include <cstdint>
#include <string>

#include "host/journal.h"
#include "host/reach.h"

namespace host::core {

inline constexpr std::uint32_t kExtMagic = 0xEF53U;  // ext2, ext3 and ext4 alike

struct FileSystemType {
    std::uint32_t magic;
    const char* name;
    ReachKind reach;
    NamesKept names;
    bool syncfsReaches;  // one syncfs writes all its dirty pages to the device
    bool inMemory;       // no device at all: tmpfs, ramfs
};

// The type of that f_type, or of that name; nullptr when not known.
const FileSystemType* FileSystemByMagic(std::uint32_t magic);
const FileSystemType* FileSystemByName(const std::string& name);

}  // namespace host::core
