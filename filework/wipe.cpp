// The wipe: grows, overwrites, disguises and deletes one file according to
// the security level. Every delete of the program ends here.
#include <cstring>

#include "filework/filework.h"
#include "filework/wipe_internal.h"
#include "host/bwcc.h"
#include "host/drives.h"
#include "host/hold.h"
#include "host/kernel.h"
#include "host/traces.h"
#include "host/ui.h"
#include "host/writebehind.h"
#include "platform/tagged.h"

using namespace host;

char SelectedPath[kPathSize];
char WipeTarget[kPathSize];
HWND FileWorkWindow;

const char PatternSlots[3][kSlotSize] = {
    "Romans 3:10 3:23 5:12 6:23 5:8 10:9,10 10:13  ",
    "Each byte of the file was overwritten before removal.  ",
    "This file was overwritten before being deleted.  ",
};

DWORD AllocationUnit;
DWORD AllocationSectors;

// The overwrite moves the file through blocks of this size.
constexpr int kBlockSize = 512;
// Eight letters, a dot and three letters.
constexpr int kRandomNameLength = 12;
// Longest list of compressed drives that the working copy holds.
constexpr int kDriveListSize = 66;

// The block buffer of the current wipe, and the open-file record of its
// opens and the delete.
static HGLOBAL BlockBuffer;
static OFSTRUCT WipeOpenRecord;

static void ShowWaitCursor() { SetCursor(LoadCursor(0, IDC_WAIT)); }

static void ShowArrowCursor() { SetCursor(LoadCursor(0, IDC_ARROW)); }

void WipeBoxes::Busy(bool busy) {
    if (busy) {
        ShowWaitCursor();
    } else {
        ShowArrowCursor();
    }
}

// The beep and the "File NOT Deleted" box, naming the file by path.
void WipeBoxes::NotDeleted(const char* path) {
    ShowArrowCursor();
    MessageBeep(0);
    BWCCMessageBox(FileWorkWindow, path, "File NOT Deleted", MB_OK | MB_ICONQUESTION);
}

void WipeBoxes::NoMemory() {
    BWCCMessageBox(0, "Problems allocating memory.\r\nFile NOT deleted.", "File Delete Error",
                   MB_OK | MB_ICONASTERISK);
}

// Notes in the result that the wipe went wrong at `step`, with the host's
// words for the failure that has just happened, and where the file stands.
static void NoteFailure(WipeResult& result, short outcome, WipeStep step, const char* path) {
    result.outcome = outcome;
    result.failedStep = step;
    const char* cause = DosErrorText();
    int i = 0;
    for (; cause[i] != '\0' && i < static_cast<int>(sizeof result.cause) - 1; ++i) {
        result.cause[i] = cause[i];
    }
    result.cause[i] = '\0';
    result.error = DosErrorCode();
    TagLstrcpy(result.path, path, FILEWORK_TAG);
}

// Sets AllocationUnit and AllocationSectors for the drive part (upper case)
// of the file. Compressed drives, and every drive when the list is empty,
// count in 512-byte units; other drives report their cluster size.
static void FindAllocationUnit(const char* drivePart, const char* doubleSpaceDrives) {
    char drives[kDriveListSize];
    TagLstrcpy(drives, doubleSpaceDrives, FILEWORK_TAG);
    AnsiUpper(drives);

    AllocationUnit = 512;
    AllocationSectors = 1;
    if (drives[0] == '\0') {
        return;
    }
    // The terminator takes part in the comparison: a path without a drive
    // part counts as listed. A drive that the host substituted for a deep
    // directory counts as the drive that holds that directory.
    const char drive = DriveBehind(drivePart[0]);
    for (int i = 0;; ++i) {
        if (drives[i] == drive) {
            return;
        }
        if (drives[i] == '\0') {
            break;
        }
    }

    DosDiskInfo info;
    DosGetAllocInfo(drivePart[0] - 64, &info);
    DWORD unit = static_cast<DWORD>(info.sectorsPerCluster) * info.bytesPerSector;
    if (unit == 0) {
        return;  // the drive told us nothing: keep 512-byte units
    }
    AllocationSectors = info.sectorsPerCluster;
    AllocationUnit = unit;
}

// The directory part of the path, whole, behind its drive part: the path
// split keeps at most 65 characters of it and looks at only the first 80 of
// the path, which on a longer path would name a directory above the file's
// own. Empty when there is no separator.
static void WholeDirectoryPart(const char* path, char* dir) {
    while (*path == ' ') {
        ++path;
    }
    if (path[0] != '\0' && path[1] == ':') {
        path += 2;
    }
    TagLstrcpy(dir, path, FILEWORK_TAG);
    int end = 0;
    for (int i = 0; dir[i] != '\0'; ++i) {
        if (dir[i] == '\\' || dir[i] == '/') {
            end = i + 1;
        }
    }
    dir[end] = '\0';
}

// Grows the file with zero bytes to the next whole unit above its length.
// The unit is the cluster, never less than the sectors counted in 512-byte
// pieces; the file is never cut. False when the file could not be grown:
// its length was not to be had, or the size change failed.
static bool GrowToWholeUnits(HFILE file) {
    FILEPOS length = DosFileLength(file);
    if (length < 0) {
        return false;
    }
    FILEPOS wholeUnits = length / static_cast<FILEPOS>(AllocationUnit);
    FILEPOS unit = static_cast<FILEPOS>(AllocationSectors) * 512;
    if (unit < static_cast<FILEPOS>(AllocationUnit)) {
        unit = AllocationUnit;
    }
    FILEPOS newLength = (wholeUnits + 1) * unit;
    if (newLength <= length) {
        return false;
    }
    return DosChangeSize(file, newLength) == 0;
}

// Fills one block from a slot of the pattern, the slot's text repeated end
// to end without its terminator.
static void FillBlock(char* block, int slot) {
    const char* text = PatternSlots[slot];
    int length = lstrlen(text);
    for (int i = 0; i < kBlockSize; i += length) {
        int run = kBlockSize - i < length ? kBlockSize - i : length;
        std::memcpy(block + i, text, static_cast<std::size_t>(run));
    }
}

void FillWithOverwrite(char* buffer, DWORD blocks) {
    for (DWORD i = 0; i < blocks; ++i) {
        ReseedFromClock();
        FillBlock(buffer + i * kBlockSize, DrawRandom() % 3);
    }
}

// Writes the pattern over the file from its start to its end, block by
// block, keeping its length. False when part of the file could not be
// overwritten.
static bool OverwriteFile(HFILE file, WipeReporter& reporter) {
    char* block = static_cast<char*>(TagGlobalLock(BlockBuffer, FILEWORK_TAG));
    if (block == nullptr) {
        return false;
    }
    // From the very start, wherever the calls before left the position.
    bool complete = false;
    if (_llseek(file, 0, 0) != 0) {
        TagGlobalUnlock(BlockBuffer, FILEWORK_TAG);
        return false;
    }
    for (;;) {
        FILEPOS position = _llseek(file, 0, 1);
        int count = _lread(file, block, kBlockSize);
        if (count < 0) {
            break;
        }
        bool last = count != kBlockSize;

        ReseedFromClock();
        FillBlock(block, DrawRandom() % 3);

        if (position < 0 || _llseek(file, position, 0) != position) {
            break;  // never write anywhere but over the bytes just read
        }
        if (_lwrite(file, block, static_cast<UINT>(count)) != count) {
            break;  // a failed write ends the overwrite
        }
        reporter.Overwrote(file);
        if (last) {
            complete = true;
            break;
        }
    }
    TagGlobalUnlock(BlockBuffer, FILEWORK_TAG);
    return complete;
}

WipeResult WipeFile(const WipeRequest& request, WipeReporter& reporter) {
    WipeResult result;
    char WorkPath[kPathSize];
    // What the check below holds on to goes when the wipe ends.
    WipeHold hold;

    reporter.Busy(true);

    // The file must exist and be open to writing before anything happens.
    // A file to be overwritten must be this name's alone: no other name
    // (which would lose its copy) and no other process that has it open
    // (which would see it, or write on behind the overwrite). The check
    // holds on to the file and its directory: every later step acts on
    // them or stops.
    const short level = request.securityLevel;
    bool overwrites = level == Secret || level == TopSecret;
    UINT sharing = overwrites ? OF_SHARE_EXCLUSIVE : 0;
    if (OpenFile(request.path, &WipeOpenRecord, OF_READWRITE | OF_EXIST | sharing) == HFILE_ERROR) {
        NoteFailure(result, WipeNotOpened, WipeStep::Check, request.path);
        reporter.NotDeleted(request.path);
        reporter.Busy(false);
        return result;
    }

    DosPathParts parts;
    DosSplitPath(request.path, &parts);
    AnsiUpper(parts.drive);

    FindAllocationUnit(parts.drive, request.doubleSpaceDrives);

    // The buffer always holds at least one whole block.
    DWORD bufferSize = AllocationUnit < kBlockSize ? kBlockSize : AllocationUnit;
    BlockBuffer = TagGlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bufferSize + 10, FILEWORK_TAG);
    if (BlockBuffer == 0) {
        NoteFailure(result, WipeNoMemory, WipeStep::Allocate, request.path);
        reporter.NoMemory();
        reporter.Busy(false);
        return result;
    }

    if (level == TopSecret) {
        // The random name goes into the file's own directory. When it cannot
        // be taken there, or would make the path too long, the file is wiped
        // under its own name; the entry that holds the random name is left
        // alone.
        char dir[kPathSize];
        WholeDirectoryPart(request.path, dir);
        if (lstrlen(parts.drive) + lstrlen(dir) + kRandomNameLength > kPathSize - 1 ||
            !DisguiseName(parts.drive, dir, request.path, WorkPath)) {
            TagLstrcpy(WorkPath, request.path, FILEWORK_TAG);
        }
    } else {
        TagLstrcpy(WorkPath, request.path, FILEWORK_TAG);
    }

    bool overwritten = !overwrites;
    HFILE file = OpenFile(WorkPath, &WipeOpenRecord, OF_READWRITE | sharing);
    if (file == HFILE_ERROR) {
        if (overwrites) {
            NoteFailure(result, WipeNotOverwritten, WipeStep::Open, WorkPath);
        }
    } else {
        if (overwrites) {
            BatchWatch(request.batch, file);
        }
        // Slack that could not be added would stay unwritten.
        bool grown = request.by512ByteSize == 0 || GrowToWholeUnits(file);
        if (!grown && overwrites) {
            NoteFailure(result, WipeNotOverwritten, WipeStep::Grow, WorkPath);
        }
        if (overwrites && grown) {
            overwritten = OverwriteFile(file, reporter);
            if (!overwritten) {
                NoteFailure(result, WipeNotOverwritten, WipeStep::Overwrite, WorkPath);
            }
        }
        // The close brings the writes to the disk, or hands them to the
        // batch when the wipe goes on; when it cannot, the old contents may
        // still be there.
        HFILE closed =
            overwritten ? BatchClose(request.batch, file, request.batchTag) : _lclose(file);
        if (closed == HFILE_ERROR && overwrites && overwritten) {
            overwritten = false;
            NoteFailure(result, WipeNotOverwritten, WipeStep::Close, WorkPath);
        }
    }

    if (level == TopSecret && overwritten) {
        RestampFile(WorkPath);
    }

    // A file whose contents could not all be overwritten is kept and
    // reported, so that nobody takes it for securely gone; likewise a file
    // that the delete leaves behind.
    // With a batch, the name of a file whose overwrite waits there goes
    // when the batch has brought it to the device.
    UINT batchFlags = 0;
    if (level == TopSecret) {
        batchFlags |= BATCH_RESTAMPED;
        if (lstrcmp(WorkPath, request.path) != 0) {
            batchFlags |= BATCH_DISGUISED;
        }
    }
    if (!overwritten) {
        reporter.NotDeleted(WorkPath);
    } else if (request.batch == nullptr) {
        if (OpenFile(WorkPath, &WipeOpenRecord, OF_DELETE) == HFILE_ERROR) {
            NoteFailure(result, WipeNotRemoved, WipeStep::Delete, WorkPath);
            reporter.NotDeleted(WorkPath);
        }
    } else {
        HFILE deleted = BatchDelete(request.batch, WorkPath, request.batchTag, batchFlags);
        if (deleted == HFILE_ERROR) {
            NoteFailure(result, WipeNotRemoved, WipeStep::Delete, WorkPath);
            reporter.NotDeleted(WorkPath);
        } else if (deleted == BATCH_WAITS) {
            result.outcome = WipePending;
            TagLstrcpy(result.path, WorkPath, FILEWORK_TAG);
        }
    }

    // The file is gone: so go its thumbnails and its entry in the recent
    // files, known by the name it had. With a batch they are left to the
    // batch's holder, which forgets those of many files together.
    if (overwritten && result.outcome == WipeGone && request.batch == nullptr) {
        result.traces = ForgetDesktopTraces(request.path, overwrites);
    }

    TagGlobalFree(BlockBuffer, FILEWORK_TAG);
    BlockBuffer = 0;
    reporter.Busy(false);
    return result;
}

void WipeFile(short SecurityLevel, WORD By512ByteSize, const char* DoubleSpaceDrives) {
    WipeBoxes boxes;
    WipeFile(WipeRequest{WipeTarget, SecurityLevel, By512ByteSize, DoubleSpaceDrives}, boxes);
}

void DeleteSelectedFile(short SecurityLevel, WORD By512ByteSize, const char* DoubleSpaceDrives) {
    TagLstrcpy(WipeTarget, SelectedPath, FILEWORK_TAG);
    WipeFile(SecurityLevel, By512ByteSize, DoubleSpaceDrives);
}
