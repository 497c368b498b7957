// The file system types the host knows.

#include "host/dos/fstypes.h"

namespace host::core {
namespace {

using R = ReachKind;
using N = NamesKept;

// f_type values, as the kernel reports them. syncfs is trusted only where
// it is known to write every dirty page of the file system (FUSE's does not
// reach the program behind it; network and overlay file systems, and
// anything not listed, get each file's own flush).
constexpr FileSystemType kTypes[] = {
    {kExtMagic, "ext4", R::InPlace, N::Journal, true, false},
    {0x58465342U, "xfs", R::InPlace, N::Journal, true, false},
    {0x3153464AU, "jfs", R::InPlace, N::Journal, false, false},
    {0x52654973U, "reiserfs", R::InPlace, N::Journal, false, false},
    {0x01161970U, "gfs2", R::InPlace, N::Journal, false, false},
    {0x7461636FU, "ocfs2", R::InPlace, N::Journal, false, false},
    {0x7366746EU, "ntfs3", R::InPlace, N::Journal, false, false},
    {0x5346544EU, "ntfs", R::InPlace, N::Journal, false, false},
    {0x9123683EU, "btrfs", R::CopyOnWrite, N::OldCopies, true, false},
    {0x2FC12FC1U, "zfs", R::CopyOnWrite, N::OldCopies, false, false},
    {0xCA451A4EU, "bcachefs", R::CopyOnWrite, N::OldCopies, false, false},
    {0xF2F52010U, "f2fs", R::LogStructured, N::OldCopies, true, false},
    {0x3434U, "nilfs2", R::LogStructured, N::OldCopies, false, false},
    {0x01021994U, "tmpfs", R::InPlace, N::No, true, true},
    {0x858458F6U, "ramfs", R::InPlace, N::No, false, true},
    {0x00009FA0U, "proc", R::InPlace, N::No, false, false},
    {0x62656572U, "sysfs", R::InPlace, N::No, false, false},
    {0x00004D44U, "vfat", R::InPlace, N::No, false, false},
    {0x2011BAB0U, "exfat", R::InPlace, N::No, false, false},
    {0x6969U, "nfs", R::Network, N::No, false, false},
    {0x517BU, "smb", R::Network, N::No, false, false},
    {0xFF534D42U, "cifs", R::Network, N::No, false, false},
    {0xFE534D42U, "smb2", R::Network, N::No, false, false},
    {0x00C36400U, "ceph", R::Network, N::No, false, false},
    {0x01021997U, "9p", R::Network, N::No, false, false},
    {0x5346414FU, "afs", R::Network, N::No, false, false},
    {0x6B414653U, "afs", R::Network, N::No, false, false},
    {0x73757245U, "coda", R::Network, N::No, false, false},
    {0x0BD00BD0U, "lustre", R::Network, N::No, false, false},
    {0x65735546U, "fuse", R::Fuse, N::No, false, false},
    {0x794C7630U, "overlay", R::Overlay, N::No, false, false},
};

}  // namespace

const FileSystemType* FileSystemByMagic(std::uint32_t magic) {
    for (const FileSystemType& type : kTypes) {
        if (type.magic == magic) {
            return &type;
        }
    }
    return nullptr;
}

const FileSystemType* FileSystemByName(const std::string& name) {
    for (const FileSystemType& type : kTypes) {
        if (name == type.name) {
            return &type;
        }
    }
    return nullptr;
}

}  // namespace host::core
