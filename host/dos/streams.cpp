// Buffered streams of the run-time library, over the host's file handles.

#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>

#include "host/dos/guard.h"
#include "host/dos/handles.h"
#include "host/dos/internal.h"
#include "host/kernel.h"

namespace host {

// Offers the run-time library's streams on top of the host's handles. Opening turns a mode string
// into an open request, registers the descriptor and returns a small object that holds just the
// handle. Streams() keeps the set of these objects, and a pointer is looked up there before it is
// followed, so null or a pointer not in the set gives an error value.
struct DosStream {
    HFILE file;
};

namespace {

std::set<DosStream*>& Streams() {
    static std::set<DosStream*> streams;
    return streams;
}

bool LiveStream(DosStream* stream) { return stream != nullptr && Streams().count(stream) != 0; }

}  // namespace

DosStream* DosOpenStream(const char* path, const char* mode) {
    core::ClearFault();
    if (mode == nullptr) {
        core::SetFault(core::Refusal("invalid access", core::kErrInvalidAccess));
        return nullptr;
    }
    core::OpenRequest request;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            request.accessFlags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            request.accessFlags = plus ? O_RDWR : O_WRONLY;
            request.create = true;
            request.truncate = true;
            break;
        case 'a':
            request.accessFlags = plus ? O_RDWR : O_WRONLY;
            request.create = true;
            request.append = true;
            break;
        default:
            core::SetFault(core::Refusal("invalid access", core::kErrInvalidAccess));
            return nullptr;
    }
    core::ResolvedPath resolved;
    if (!core::ResolveDosPath(path, resolved)) {
        core::SetFault(core::Refusal(core::kNoSuchPath, core::kErrPathNotFound));
        return nullptr;
    }
    if (core::Interrupted()) {
        core::SetFault(core::Refusal(core::kInterrupted));
        return nullptr;
    }
    core::Result<core::Opened> file = core::OpenRegular(resolved, request);
    if (!file.ok()) {
        core::SetFault(file.fault());
        return nullptr;
    }
    core::Opened& opened = file.value();
    bool shared = false;
    if (core::Fault fault = core::ShareWithOpenHandles(
            opened.Descriptor(), false, shared, opened.lent >= 0 ? &opened.status : nullptr)) {
        core::SetFault(fault);
        return nullptr;
    }
    bool cached = request.accessFlags != O_WRONLY && !request.append && !shared;
    HFILE handle =
        core::RegisterHandle(opened.Descriptor(), request.truncate, opened.lease.held, cached);
    if (handle == HFILE_ERROR) {
        core::SetFault(core::SystemFault(EMFILE, "openat"));
        return nullptr;
    }
    opened.fd.Release();  // the handle's now
    core::OpenHandle* opening = core::FindHandle(handle);
    opening->drive = resolved.drive;
    opening->leaseSince = opened.lease.since;
    opening->lent = opened.lent >= 0;
    DosStream* stream = new DosStream{handle};
    Streams().insert(stream);
    return stream;
}

HFILE DosStreamHandle(DosStream* stream) { return LiveStream(stream) ? stream->file : HFILE_ERROR; }

int DosCloseStream(DosStream* stream) {
    if (!LiveStream(stream)) {
        core::ClearFault();
        return -1;
    }
    Streams().erase(stream);
    // The handle is copied out before the object that holds it is freed.
    HFILE file = stream->file;
    delete stream;
    return _lclose(file) == 0 ? 0 : -1;
}

namespace core {

// Frees the stream objects only; their handles are not closed here.
void CloseAllStreams() {
    for (DosStream* stream : Streams()) {
        delete stream;
    }
    Streams().clear();
}

}  // namespace core
}  // namespace host
