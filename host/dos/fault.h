// What went wrong in a call of the host's file services: a system error, or
// the host's own refusal, and which system call failed. Internal calls
// return their fault; each call of the file services clears the cause when
// it starts and leaves the fault that ended it, so that DosErrorText never
// tells of an earlier call.
#pragma once

#include <sys/types.h>

#include "host/kernel.h"
#include "host/types.h"

struct stat;

namespace host::core {

// DOS error codes that OFSTRUCT reports.
inline constexpr WORD kErrFileNotFound = 2;
inline constexpr WORD kErrPathNotFound = 3;
inline constexpr WORD kErrTooManyOpen = 4;
inline constexpr WORD kErrAccessDenied = 5;
inline constexpr WORD kErrInvalidAccess = 12;
inline constexpr WORD kErrInvalidDrive = 15;
// A file that another process has open is in use: DOS called that a
// sharing violation.
inline constexpr WORD kErrSharing = ERROR_SHARING_VIOLATION;

// The host's words for its own refusals.
inline constexpr const char* kChangedDuringWipe = "changed during the wipe";
inline constexpr const char* kInUse = "in use by another process";
inline constexpr const char* kNotRegular = "not a regular file";
inline constexpr const char* kNoSuchPath = "no such drive or path";
inline constexpr const char* kInterrupted = "interrupted";

struct Fault {
    int error = 0;                  // a system error number
    const char* refusal = nullptr;  // or the host's own words for a refusal
    const char* call = nullptr;     // the system call that failed; nullptr for a refusal
    WORD dosCode = 0;               // as OFSTRUCT reports it

    // Whether anything went wrong.
    explicit operator bool() const { return error != 0 || refusal != nullptr; }
    // In words: the system's for an error, the host's for a refusal.
    const char* Text() const;
};

// A system error of `call`; the DOS code follows from the error.
Fault SystemFault(int error, const char* call);
// A refusal of the host's own, in words.
Fault Refusal(const char* words, WORD dosCode = kErrAccessDenied);

// The cause that DosErrorText tells: cleared at the start of a call of the
// file services, set by the fault that ends it.
void ClearFault();
void SetFault(const Fault& fault);
const Fault& LastFault();

// Two stat results of the same entry.
bool SameEntry(const struct ::stat& a, const struct ::stat& b);
bool SameEntry(const struct ::stat& st, dev_t dev, ino_t ino);

}  // namespace host::core
