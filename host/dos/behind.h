// Batches (see host/writebehind.h): the files whose overwrites wait for
// the device, and the names that wait for them.
#pragma once

#include <string>

#include <sys/types.h>

#include "host/dos/fault.h"
#include "host/dos/handles.h"
#include "host/writebehind.h"

struct stat;

namespace host::core {

// At the close of a handle written to, with its window written back: its
// data wait in the batch for its next flush instead of going to the device
// now, and its descriptor (with the handle's watch) belongs to the batch
// from now on, with its lease, and is lent to the held file's later opens.
// False, with nothing done, when its status cannot be had.
bool DeferCommit(Batch::State& batch, OpenHandle& h, int tag);
// Whether the file has data that wait in the batch.
bool HasWaitingData(const Batch::State& batch, dev_t dev, ino_t ino);
// The name `name` in the directory open at dirFd (which stays the caller's;
// device and inode dirDev, dirIno) goes once the data of the file `st`,
// which waits in the batch, are on the device; `dosPath` names it in the
// reports. `flags` as for BatchDelete.
Fault DeferRemoval(Batch::State& batch, int dirFd, dev_t dirDev, ino_t dirIno, const char* name,
                   const struct ::stat& st, const std::string& dosPath, int tag, UINT flags);

// Whether one syncfs brings every dirty page of the file system that holds
// fd to the device (where it does not, each file needs its own fdatasync).
bool SyncfsReachesTheDevice(int fd);

}  // namespace host::core
