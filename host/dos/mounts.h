// What the kernel tells in small files of its own (/proc, /sys), and the
// process's mount table.
#pragma once

#include <string>
#include <vector>

namespace host::core {

// The whole of a small file of the kernel's, relative to dirFd (AT_FDCWD
// for an absolute path); false when it cannot be read, or is over 16 MiB.
// errno is as the failed call left it.
bool ReadSmallFile(int dirFd, const char* path, std::string& text);

// One mount of the process's mount table (/proc/self/mountinfo), its
// fields with their octal escapes ("\040") undone.
struct Mount {
    std::string id;      // the mount's number
    std::string device;  // "MAJ:MIN"
    std::string point;   // where it is mounted
    std::string type;    // "ext4"
    std::string source;  // "/dev/sda1"
};

// The mounts in the table's order; empty when the table cannot be read.
std::vector<Mount> MountTable();

}  // namespace host::core
