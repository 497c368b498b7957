// Faults of the host's file services, and the cause that DosErrorText tells.

#include "host/dos/fault.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "host/dos/subst.h"
#include "host/kernel.h"

namespace host {
namespace core {
namespace {

// Builds faults from system errors or from the host's own words, and keeps the one record that
// DosErrorText reads. Making a Fault stores nothing: it becomes the current cause through
// SetFault, and ClearFault puts an empty one back. A Fault holds its texts as bare pointers, so
// whatever they point to must outlive it.
Fault& Current() {
    static Fault fault;
    return fault;
}

// Errors without a case here, such as EACCES or EIO, come out as access denied.
WORD DosCodeOf(int error) {
    switch (error) {
        case ENOENT:
            return kErrFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kErrPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrTooManyOpen;
        default:
            return kErrAccessDenied;
    }
}

}  // namespace

const char* Fault::Text() const {
    if (refusal != nullptr) {
        return refusal;
    }
    return error != 0 ? std::strerror(error) : "";
}

Fault SystemFault(int error, const char* call) {
    Fault fault;
    // A zero would make the fault test as no fault, so EIO takes its place.
    fault.error = error != 0 ? error : EIO;
    fault.call = call;
    fault.dosCode = DosCodeOf(fault.error);
    return fault;
}

Fault Refusal(const char* words, WORD dosCode) {
    Fault fault;
    // An empty text still counts as a refusal, because the test is for a non-null pointer.
    fault.refusal = words != nullptr ? words : "";
    fault.dosCode = dosCode;
    return fault;
}

void ClearFault() { Current() = Fault{}; }

void SetFault(const Fault& fault) { Current() = fault; }

const Fault& LastFault() { return Current(); }

bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameEntry(const struct stat& st, dev_t dev, ino_t ino) {
    return st.st_dev == dev && st.st_ino == ino;
}

}  // namespace core

const char* DosErrorText() { return core::LastFault().Text(); }

WORD DosErrorCode() { return core::LastFault().dosCode; }

void dos::SetDosRefusal(const char* words) {
    // The words are kept here: the caller's text may go before the fault
    // is read.
    static std::string kept;
    if (words == nullptr) {
        core::ClearFault();
        return;
    }
    // Copied before c_str is taken, as assigning may move the buffer.
    kept = words;
    core::SetFault(core::Refusal(kept.c_str(), core::kErrPathNotFound));
}

}  // namespace host
