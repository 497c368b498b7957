// Seams for what a test cannot arrange otherwise. The program never calls
// these.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/types.h"

namespace host::testing {

// Empties every table the host keeps, as the program finds them at its
// start: windows (closed), classes, menus, the message queue, handles, help,
// drops, registered resources, drives, open files, memory blocks, the
// installed Ui, the write hook, the last settings file read and every seam
// below. Each test fixture calls it before and after its test. The
// application object and its screen stay.
void ResetHost();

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
// ExamineOverwriteReach reports every file as lying on a file system of
// this type ("btrfs", "nfs", "fuse", "overlay", ...; "" for the real one).
void PretendFileSystemType(const std::string& typeName);
// Runs `action` with the host path of each entry that WipeTree is about to
// look at (nullptr to switch off); the action may change the tree.
void BeforeTreeEntry(std::function<void(const std::string& hostPath)> action);
// Number of handles from OpenFile still open.
int OpenHandles();
// Number of times _lclose committed data to the device.
int Commits();
// Number of times a settings file was read from the disk.
int ProfileFileReads();

// ---- File-system faults and races ----
// What becomes of one file-system call of the host.
struct FsCallFault {
    int error = 0;         // nonzero: the call fails with this system error number
    bool shorten = false;  // a read or a write moves fewer bytes than asked
};
// Runs `hook` before each file-system call that the host makes on a path,
// a directory or an open file, with the call's number (counted from 0 since
// the hook was set) and its name ("openat", "read", "renameat2", ...). The
// hook may change the tree; its answer decides the call. nullptr removes it.
void SetFsCallHook(std::function<FsCallFault(int number, const char* call)> hook);

// ---- Windows and dialogs (Qt host) ----
// The next n procedure-instance thunks (MakeProcInstance) fail.
void FailProcInstances(int n);
// Runs `hook` with the name at each LoadLibrary, before the library is
// loaded (nullptr to switch off).
void OnLibraryLoad(std::function<void(const char* name)> hook);
// The next n dialog creations (modal or modeless) fail.
void FailDialogCreations(int n);
// Runs `action` once the next dialog (modal or modeless) has been
// initialised and shown, from inside its modal loop. Actions queue up: each
// dialog takes the next one.
void QueueDialogAction(std::function<void(HWND dialog)> action);
// Processes pending window-system events (and posted messages) once.
void ProcessEvents();
// Title of the help topic on screen; "" when no help window is shown.
std::string HelpShownTopic();
// Looks for help files in this directory alone ("" for the usual places).
void SetHelpDirectory(const std::string& path);
// A drop onto `window` as a drag from a file manager makes it, without the
// drag: each entry a host path or a URL, taken as a real drop takes it;
// inClient false puts the drop on the menu bar. A handle for the Drag* calls.
HDROP MakeDrop(HWND window, const std::vector<std::string>& entries, bool inClient);

}  // namespace host::testing
