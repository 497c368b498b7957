// Write-behind (see host/writebehind.h): the files whose overwrites wait
// for the device, and the names that wait for them.
#pragma once

#include <string>

#include <sys/types.h>

#include "host/dos/fault.h"
#include "host/dos/handles.h"

struct stat;

namespace host::core {

// Whether write-behind is on, and whether it verifies.
bool WritingBehind();
bool VerifyingBehind();
// At the close of a handle written to, with its window written back: its
// data wait for the next flush instead of going to the device now, and its
// descriptor (with the handle's watch) belongs to the write-behind from
// now on. False, with nothing done, when write-behind is off.
bool DeferCommit(OpenHandle& h);
// Whether the file has data that wait for the device.
bool HasWaitingData(dev_t dev, ino_t ino);
// The name `name` in the directory open at dirFd (which stays the caller's;
// device and inode dirDev, dirIno) goes once the data of the file `st` are
// on the device; `dosPath` names it in the reports.
Fault DeferRemoval(int dirFd, dev_t dirDev, ino_t dirIno, const char* name, const struct ::stat& st,
                   const std::string& dosPath);
// A name that waits for removal is deleted as far as DOS is concerned: when
// a call needs that name again in that directory (TopSecret draws the same
// random name within one second), the waiting file, if the name still holds
// it, moves aside to a name of its own that says what it is
// (kPendingPrefix, the process id and a number), under which it is removed.
void MoveAsideIfWaiting(int dirFd, dev_t dirDev, ino_t dirIno, const std::string& name);
inline constexpr const char* kPendingPrefix = "tirvane-wipe-pending-";
// Around a change that the host itself makes to a file whose data wait (its
// re-stamp, a move aside): before it, with the file's status just read,
// whether someone else has written to the file since its close is noted;
// after it, the file's new times are what the flush compares with.
void BeforeOwnChange(const struct ::stat& now);
void AfterOwnChange(dev_t dev, ino_t ino);
// Lets go of everything waiting without a flush, for the tests' reset.
void DropWriteBehind();

}  // namespace host::core
