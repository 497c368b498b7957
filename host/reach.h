// Where an overwrite in place may not reach the blocks that held a file's
// old contents: file systems that write elsewhere (copy-on-write,
// log-structured), that keep the blocks out of reach (network, FUSE,
// overlay), and blocks shared with another file (reflinked copies). For the
// console companion; not for the program.
#pragma once

#include <string>

namespace host {

enum class ReachKind {
    InPlace,        // nothing known against an overwrite in place
    CopyOnWrite,    // btrfs, ZFS, bcachefs
    LogStructured,  // F2FS, NILFS
    Network,        // NFS, SMB, Ceph, 9P, AFS and the like
    Fuse,           // a file system in user space
    Overlay,        // overlayfs: lower layers stay as they are
};

// Whether the drive under a file system turns (a disk) or not (flash: an
// SSD, a memory card), which writes an overwrite to new pages and may keep
// the old ones readable.
enum class Rotational { Unknown, Yes, No };

struct OverwriteReach {
    unsigned long long fileSystem = 0;  // tells file systems apart
    ReachKind kind = ReachKind::InPlace;
    std::string typeName;        // "btrfs", "nfs", ...; "" for InPlace
    bool shared = false;         // some of its blocks belong to another file too
    long long size = 0;          // its length in bytes
    std::string fileSystemType;  // as the mount table names it ("ext4"); "" when unknown
    // The drive under it: partitions are followed to their disk,
    // device-mapper and md devices to the devices under them, and loop
    // devices to the drive of their backing file. A device counts as not
    // rotational when it says so itself, or when every device under it does.
    Rotational rotational = Rotational::Unknown;
};

// Looks at the regular file at the DOS path (a link is not followed). False
// when it cannot be looked at.
bool ExamineOverwriteReach(const char* dosPath, OverwriteReach& out);

}  // namespace host
