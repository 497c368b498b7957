// A file's date and time stamp, its length and its size, through its
// handle.

#include <cerrno>
#include <ctime>

#include <sys/stat.h>

#include "host/dos/calls.h"
#include "host/dos/handles.h"
#include "host/dos/internal.h"
#include "host/kernel.h"

namespace host {

using core::Fault;

int DosGetFTime(HFILE file, WORD* time, WORD* date) {
    core::ClearFault();
    core::OpenHandle* h = core::FindHandle(file);
    if (h == nullptr || time == nullptr || date == nullptr) {
        core::SetFault(core::SystemFault(EBADF, "fstat"));
        return -1;
    }
    if (Fault fault = core::Settle(*h)) {
        core::SetFault(fault);
        return -1;
    }
    const core::Result<struct stat> st = core::StatOf(h->fd);
    if (!st.ok()) {
        core::SetFault(st.fault());
        return -1;
    }
    std::time_t when = st.value().st_mtim.tv_sec;
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) {
        core::SetFault(core::SystemFault(EOVERFLOW, "localtime"));
        return -1;
    }
    int year = local.tm_year + 1900;
    if (year < 1980) {
        *time = 0;
        *date = static_cast<WORD>((1 << 5) | 1);  // 1 January 1980
        return 0;
    }
    if (year > 2107) {
        *time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
        *date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);
        return 0;
    }
    *time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *date = static_cast<WORD>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return 0;
}

int DosSetFTime(HFILE file, WORD time, WORD date) {
    core::ClearFault();
    core::OpenHandle* h = core::HandleToUse(file, "futimens");
    if (h == nullptr) {
        return -1;
    }
    // Written back first: a later write-back would make the stamp now.
    if (Fault fault = core::Settle(*h)) {
        core::SetFault(fault);
        return -1;
    }
    struct tm local {};
    local.tm_year = (date >> 9) + 1980 - 1900;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    std::time_t when = mktime(&local);
    if (when == static_cast<std::time_t>(-1)) {
        core::SetFault(core::SystemFault(EINVAL, "mktime"));
        return -1;
    }
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (Fault fault = core::SetTimes(h->fd, times)) {
        core::SetFault(fault);
        return -1;
    }
    return 0;
}

FILEPOS DosFileLength(HFILE file) {
    core::ClearFault();
    core::OpenHandle* h = core::FindHandle(file);
    if (h == nullptr) {
        core::SetFault(core::SystemFault(EBADF, "fstat"));
        return -1;
    }
    Fault fault = core::Settle(*h);
    // A failed settle skips the length and gives -1. Otherwise core::Length may fill the same
    // fault, which is stored either way.
    FILEPOS length = fault ? -1 : core::Length(*h, fault);
    core::SetFault(fault);
    return length;
}

int DosChangeSize(HFILE file, FILEPOS length) {
    core::ClearFault();
    core::OpenHandle* h = core::HandleToUse(file, "ftruncate");
    if (h == nullptr) {
        return -1;
    }
    if (length < 0) {
        core::SetFault(core::SystemFault(EINVAL, "ftruncate"));
        return -1;
    }
    if (Fault fault = core::Settle(*h)) {
        core::SetFault(fault);
        return -1;
    }
    h->changed = true;
    core::Forget(*h);
    if (Fault fault = core::Truncate(h->fd, length)) {
        core::SetFault(fault);
        return -1;
    }
    return 0;
}

}  // namespace host
