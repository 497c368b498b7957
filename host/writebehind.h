// Write-behind for a run of many wipes, as a disk cache that wrote behind
// did under MS-DOS, held by its caller as a batch: a wipe handed a batch
// closes its file into it (the overwrite written, not yet brought to the
// device) and hands it the file's name to remove; the batch brings the
// overwrites of all its files to the device together and only then removes
// their names. No file's name goes before its overwrite is on the device.
// A file handed over waits, with its directory held, until the batch is
// flushed: when it holds enough (by count, bytes and descriptors), when its
// holder flushes it, and when it ends. The emulated DOS calls know nothing
// of batches. For the console companion; not for the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/types.h"

namespace host {

// What a flush found for one file handed over.
struct BehindReport {
    enum class Kind {
        Kept,          // its overwrite did not reach the device: the file is kept
        NotRemoved,    // its overwrite is on the device, but its name could not be removed
        Verified,      // read back from the blocks that held the file; its name is gone
        Moved,         // its blocks moved or are shared: the old ones may hold the data
        Differs,       // what was read back from the device is not what was written
        Unverifiable,  // the file system cannot say where its blocks lie
        WrittenTo,     // written to by another process after its overwrite: kept
    };
    int tag = 0;
    Kind kind = Kind::Kept;
    std::string dosPath;  // the name it was deleted under, or is kept under
    std::string cause;    // for Kept and NotRemoved
};

// A file whose name waits in the batch for its overwrite to reach the
// device: its tag and the DOS path it is under now.
struct WaitingFile {
    int tag = 0;
    std::string dosPath;
};

class Batch {
public:
    // With `verify`, each file's overwrite is read back from the device
    // before its name is removed, and its blocks are compared with those
    // it had before.
    explicit Batch(bool verify);
    // What still waits is flushed.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Brings what waits to the device now and removes the names waiting.
    void Flush();
    // What the flushes found since the last call, in order: the files kept,
    // not removed, and what verification found. A file handed over that no
    // longer waits and is not named here is gone.
    std::vector<BehindReport> TakeReports();
    // The files that wait now.
    std::vector<WaitingFile> Waiting() const;
    // How many wait now, and the one handed over `i`-th of them: between two
    // flushes files only join, in the order they were handed over.
    std::size_t WaitingCount() const;
    WaitingFile WaitingAt(std::size_t i) const;
    // How many flushes have let go of files so far.
    unsigned Flushes() const;
    // Whether the file at the DOS path is one that waits here.
    bool Holds(const char* dosPath) const;
    // Whether the last file watched (BatchWatch) is overwritten without a
    // lease, so that a process that had it open could still read or write
    // it; `why` says why there was none.
    bool LastUnguarded(std::string& why) const;

    struct State;
    State& state() const { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// The calls of a wipe that hands its file to a batch. `tag` names the file
// in the batch's reports.
//
// After the open for the overwrite: whether the file is guarded by a lease
// and, with a batch that verifies, where its blocks lie now, and what is
// written through the handle from now on. The handle's reads from now on
// serve an overwrite that writes over all it reads: they tell how far the
// file goes, but the bytes they give are zeros, not the file's, which are
// not read from the disk (only where writes leave a gap in a stretch
// written back together).
void BatchWatch(Batch* batch, HFILE file);
// As _lclose, but the data of a handle written to go to the batch instead
// of to the device; the batch owns its descriptor from now on, and with it
// the handle's lease, which keeps other processes off the file until its
// name is gone. Until the wipe ends, later opens of its file (the re-stamp)
// go through that descriptor, under the same lease.
HFILE BatchClose(Batch* batch, HFILE file, int tag);
// As the delete of OpenFile (OF_DELETE), but a file whose data wait in the
// batch keeps its name until they are on the device: then BATCH_WAITS
// comes back in place of 1, and the batch's reports tell its end. With
// BATCH_RESTAMPED its times have been set since its close (by the wipe
// itself); with BATCH_DISGUISED its name is one the wipe drew, which is
// free from now on: the file waits under a name of its own that says what
// it is (kBatchPendingPrefix, the process id and a number).
constexpr UINT BATCH_RESTAMPED = 0x0001;
constexpr UINT BATCH_DISGUISED = 0x0002;
constexpr HFILE BATCH_WAITS = 2;
HFILE BatchDelete(Batch* batch, const char* dosPath, int tag, UINT flags);
inline constexpr const char* kBatchPendingPrefix = "tirvane-wipe-pending-";

}  // namespace host
