// What the tests have set through host/testing.h, as the files of host/dos
// ask it: every seam but the call hook (which sys.cpp runs) is kept in
// testing.cpp alone. With nothing set, each answer is the real system's.
#pragma once

#include <string>

#include "host/types.h"

namespace host::core::seams {

// The time a test's clock gives, in `now`; false for the real clock.
bool Clock(LONG& now);
// Whether this GlobalAlloc (HeapAllocate) is one that a test makes fail.
bool GlobalAllocFails();
bool HeapAllocFails();
// Whether this _lwrite is to fail: the writes a test let through are used
// up. WriteDone counts one that went through whole.
bool WriteFails();
void WriteDone();
// The allocation information a test set for the drive (0 to 25); false
// when none.
bool AllocInfo(int drive, int& sectorsPerCluster, int& bytesPerSector);
// The file system type a test pretends every file lies on; "" for none.
const std::string& PretendedFileSystemType();
// Runs the test's action before the walk looks at the entry at hostPath.
void BeforeTreeEntry(const std::string& hostPath);
// What the tests count: data brought to the device at a close, settings
// files read from the disk.
void CountCommit();
void CountProfileRead();
// Every seam back to the real system's; for testing::ResetHost.
void Reset();

}  // namespace host::core::seams
