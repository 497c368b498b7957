// Seams for what a test cannot arrange otherwise. The program never calls
// these.
#pragma once

#include <functional>

#include "host/types.h"

namespace host::testing {

// The clock: seconds since 1970 UTC. nullptr restores the real clock.
void SetClock(std::function<LONG()> clock);
// The next n calls of GlobalAlloc (or HeapAllocate) fail.
void FailGlobalAllocs(int n);
void FailHeapAllocs(int n);
// After `okWrites` more successful _lwrite calls, every further one fails
// (-1 to switch off).
void FailWritesAfter(int okWrites);
// The allocation information that DosGetAllocInfo reports for a drive
// (sectorsPerCluster 0 switches the override off).
void SetAllocInfo(char letter, int sectorsPerCluster, int bytesPerSector);
// Number of handles from OpenFile still open.
int OpenHandles();
// Number of times _lclose committed data to the device.
int Commits();

}  // namespace host::testing
