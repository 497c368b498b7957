// The seams of host/testing.h that the files of host/dos ask through
// seams.h: the clock, failing allocations and writes, a drive's allocation
// information, the file system type, the walk's action before each entry,
// and the counts that tests read. The call hook is sys.cpp's.

#include <functional>
#include <string>
#include <utility>

#include "host/dos/handles.h"
#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/testing.h"

namespace host {
namespace {

struct AllocOverride {
    int sectorsPerCluster = 0;  // 0: no override
    int bytesPerSector = 0;
};

struct Seams {
    std::function<LONG()> clock;
    int failGlobal = 0;
    int failHeap = 0;
    int writesLeft = -1;  // -1: writes never fail
    AllocOverride allocInfo[26];
    std::string fileSystemType;
    std::function<void(const std::string&)> beforeTreeEntry;
    int commits = 0;
    int profileReads = 0;
};

Seams& TheSeams() {
    static Seams seams;
    return seams;
}

// Whether a count of failures to come is not used up; one is used.
bool TakeFailure(int& left) {
    if (left <= 0) {
        return false;
    }
    --left;
    return true;
}

}  // namespace

namespace core::seams {

bool Clock(LONG& now) {
    if (!TheSeams().clock) {
        return false;
    }
    now = TheSeams().clock();
    return true;
}

bool GlobalAllocFails() { return TakeFailure(TheSeams().failGlobal); }

bool HeapAllocFails() { return TakeFailure(TheSeams().failHeap); }

bool WriteFails() { return TheSeams().writesLeft == 0; }

void WriteDone() {
    if (TheSeams().writesLeft > 0) {
        --TheSeams().writesLeft;
    }
}

bool AllocInfo(int drive, int& sectorsPerCluster, int& bytesPerSector) {
    if (drive < 0 || drive >= 26 || TheSeams().allocInfo[drive].sectorsPerCluster <= 0) {
        return false;
    }
    sectorsPerCluster = TheSeams().allocInfo[drive].sectorsPerCluster;
    bytesPerSector = TheSeams().allocInfo[drive].bytesPerSector;
    return true;
}

const std::string& PretendedFileSystemType() { return TheSeams().fileSystemType; }

void BeforeTreeEntry(const std::string& hostPath) {
    if (TheSeams().beforeTreeEntry) {
        TheSeams().beforeTreeEntry(hostPath);
    }
}

void CountCommit() { ++TheSeams().commits; }

void CountProfileRead() { ++TheSeams().profileReads; }

void Reset() { TheSeams() = Seams{}; }

}  // namespace core::seams

namespace testing {

void SetClock(std::function<LONG()> clock) { TheSeams().clock = std::move(clock); }

void FailGlobalAllocs(int n) { TheSeams().failGlobal = n > 0 ? n : 0; }

void FailHeapAllocs(int n) { TheSeams().failHeap = n > 0 ? n : 0; }

void FailWritesAfter(int okWrites) { TheSeams().writesLeft = okWrites < 0 ? -1 : okWrites; }

void SetAllocInfo(char letter, int sectorsPerCluster, int bytesPerSector) {
    const int index = core::DriveIndex(letter);
    if (index < 0) {
        return;
    }
    TheSeams().allocInfo[index].sectorsPerCluster = sectorsPerCluster > 0 ? sectorsPerCluster : 0;
    TheSeams().allocInfo[index].bytesPerSector = bytesPerSector;
}

void PretendFileSystemType(const std::string& typeName) { TheSeams().fileSystemType = typeName; }

void BeforeTreeEntry(std::function<void(const std::string& hostPath)> action) {
    TheSeams().beforeTreeEntry = std::move(action);
}

int OpenHandles() { return core::OpenHandleCount(); }

int Commits() { return TheSeams().commits; }

int ProfileFileReads() { return TheSeams().profileReads; }

}  // namespace testing
}  // namespace host
