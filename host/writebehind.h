// Write-behind for a run of many wipes, as a disk cache that wrote behind
// did under MS-DOS: a file's overwrite is written at its close as ever, but
// brought to the device later, together with the overwrites of the files
// closed after it; and the delete of such a file waits for its overwrite to
// be on the device. No file's name goes before its overwrite is on the
// device: when the files waiting are enough (by count and by bytes), when
// FlushWriteBehind is called and when write-behind ends, their data go to
// the device first, then their names are removed. For the console
// companion; not for the program.
#pragma once

#include <string>
#include <vector>

namespace host {

// Switches write-behind on, or off (what waits goes first). With `verify`,
// each file's overwrite is read back from the device before its name is
// removed, and its blocks are compared with those it had before.
void WriteBehind(bool on, bool verify = false);
// The files that the calls after this one close or delete are known by
// `tag` in the reports.
void TagWrites(int tag);
// Brings what waits to the device now and removes the names waiting for it.
void FlushWriteBehind();

struct BehindReport {
    enum class Kind {
        Kept,          // its overwrite did not reach the device: the file is kept
        NotRemoved,    // its overwrite is on the device, but its name could not be removed
        Verified,      // read back from the blocks that held the file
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
// The files whose names wait for their overwrites to reach the device: the
// tag and the DOS path each is under now.
struct WaitingFile {
    int tag = 0;
    std::string dosPath;
};
std::vector<WaitingFile> WaitingFiles();
// The tag of the oldest file that waits, or -1 when none does.
int OldestWaitingTag();
// What the flushes found since the last call, in order.
std::vector<BehindReport> TakeWriteBehindReports();

}  // namespace host
