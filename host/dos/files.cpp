// OpenFile over MS-DOS paths. Only regular files are ever opened (see
// guard.h); whatever was written through a handle reaches the device before
// its close returns (see handles.h).

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/ascii.h"
#include "host/dos/behind.h"
#include "host/dos/guard.h"
#include "host/dos/handles.h"
#include "host/dos/hold.h"
#include "host/dos/internal.h"
#include "host/dos/sys.h"
#include "host/drives.h"
#include "host/kernel.h"

namespace host {
namespace {

// Turns an OpenFile call into a guarded delete, a check that the file can be opened, or a
// registered handle, and fills the caller's OFSTRUCT on the way. The style bits choose the access
// and the guards that OpenRegular applies. The descriptor it returns is first squared with the
// handles already open on the same file and only then entered in the table; until that succeeds it
// belongs to OpenFile, which closes it on each early exit.
void CopyCut(char* dst, std::size_t size, const char* src) {
    std::size_t n = std::strlen(src);
    if (n >= size) {
        n = size - 1;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Ends OpenFile with the fault: its DOS code in the record, its cause for
// DosErrorText.
HFILE Failed(OFSTRUCT* of, const core::Fault& fault) {
    of->nErrCode = fault.dosCode;
    core::SetFault(fault);
    return HFILE_ERROR;
}

}  // namespace

HFILE OpenFile(const char* path, OFSTRUCT* of, UINT style) {
    core::ClearFault();
    OFSTRUCT scratch;
    if (of == nullptr) {
        of = &scratch;
    }
    std::memset(of, 0, sizeof *of);
    of->cBytes = static_cast<BYTE>(sizeof *of);
    of->fFixedDisk = 1;

    core::ResolvedPath resolved;
    bool ok = core::ResolveDosPath(path, resolved);
    CopyCut(of->szPathName, sizeof of->szPathName,
            ok ? resolved.dosPath.c_str() : (path != nullptr ? path : ""));
    if (core::Interrupted()) {
        return Failed(of, core::Refusal(core::kInterrupted));
    }
    if (!ok) {
        bool badDrive = path != nullptr && std::strlen(path) >= 2 && path[1] == ':' &&
                        std::strlen(path) <= static_cast<std::size_t>(kMaxDosPath);
        // A mapped drive with a name that has no host form is a path fault.
        if (badDrive && MappedDrives().find(AsciiUpper(path[0])) != std::string::npos) {
            badDrive = false;
        }
        return Failed(of, core::Refusal(core::kNoSuchPath, badDrive ? core::kErrInvalidDrive
                                                                    : core::kErrPathNotFound));
    }
    if ((style & OF_DELETE) != 0) {
        if (core::Fault fault = core::DeleteRegular(resolved)) {
            return Failed(of, fault);
        }
        return 1;
    }

    core::OpenRequest request;
    switch (style & 0x3) {
        case OF_READ:
            request.accessFlags = O_RDONLY;
            break;
        case OF_WRITE:
            request.accessFlags = O_WRONLY;
            break;
        case OF_READWRITE:
            request.accessFlags = O_RDWR;
            request.deletable = true;
            break;
        default:
            return Failed(of, core::Refusal("invalid access", core::kErrInvalidAccess));
    }
    const bool writes = request.accessFlags != O_RDONLY;
    request.exclusive = (style & 0x70) == OF_SHARE_EXCLUSIVE && writes;
    request.startsHold = (style & OF_EXIST) != 0 && writes;
    core::Result<core::Opened> file = core::OpenRegular(resolved, request);
    if (!file.ok()) {
        return Failed(of, file.fault());
    }
    core::Opened& opened = file.value();
    bool look = (style & OF_EXIST) != 0;
    bool shared = false;
    if (core::Fault fault =
            core::ShareWithOpenHandles(opened.Descriptor(), look, shared, &opened.status)) {
        fault.dosCode = core::kErrAccessDenied;
        return Failed(of, fault);
    }
    if (look) {
        if (request.startsHold && opened.lease.held) {
            core::KeepCheckedFile(std::move(opened.fd), opened.lease.since);
        }
        return 1;
    }
    HFILE handle = core::RegisterHandle(opened.Descriptor(), false, opened.lease.held,
                                        request.accessFlags != O_WRONLY && !shared);
    if (handle == HFILE_ERROR) {
        return Failed(of, core::SystemFault(EMFILE, "openat"));
    }
    opened.fd.Release();  // the handle's now
    core::OpenHandle* opening = core::FindHandle(handle);
    opening->drive = resolved.drive;
    opening->identified = true;
    opening->dev = opened.status.st_dev;
    opening->ino = opened.status.st_ino;
    opening->noLease = opened.lease.unavailable;
    opening->leaseSince = opened.lease.since;
    opening->lent = opened.lent >= 0;
    if (opened.lease.held) {
        opening->leasedSize = opened.status.st_size;
    }
    return handle;
}

HFILE BatchDelete(Batch* batch, const char* dosPath, int tag, UINT flags) {
    OFSTRUCT record;
    if (batch == nullptr) {
        return OpenFile(dosPath, &record, OF_DELETE);
    }
    core::ClearFault();
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(dosPath, resolved)) {
        core::SetFault(core::Refusal(core::kNoSuchPath, core::kErrPathNotFound));
        return HFILE_ERROR;
    }
    if (core::Interrupted()) {
        core::SetFault(core::Refusal(core::kInterrupted));
        return HFILE_ERROR;
    }
    bool waits = false;
    if (core::Fault fault = core::DeleteRegular(resolved, &batch->state(), tag, flags, &waits)) {
        core::SetFault(fault);
        return HFILE_ERROR;
    }
    return waits ? BATCH_WAITS : 1;
}

bool Batch::Holds(const char* dosPath) const {
    core::ResolvedPath resolved;
    struct stat st;
    return core::ResolveDosPath(dosPath, resolved) &&
           sys::FstatAt(resolved.rootFd, resolved.systemPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           core::HasWaitingData(*state_, st.st_dev, st.st_ino);
}

namespace core {

void ResetFiles() {
    CloseAllStreams();
    CloseAllHandles();
    ReleaseHold();
    ForgetCheckedDirectory();
    ClearFault();
}

}  // namespace core
}  // namespace host
