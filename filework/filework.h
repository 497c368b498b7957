// The FILEWORK module: the wipe engine and the File Delete dialog, and the
// path buffers they share with the rest of the program.
#pragma once

#include "host/traces.h"
#include "host/types.h"

namespace host {
class Batch;
}

// Path buffers: a full DOS path of at most 109 characters and its zero.
constexpr int kPathSize = 110;
extern char SelectedPath[kPathSize];
extern char WipeTarget[kPathSize];
// The main window, owner of the wipe's "File NOT Deleted" box.
extern host::HWND FileWorkWindow;

// ---- Wipe engine --------------------------------------------------------

// Security levels.
constexpr short Confidential = 0;
constexpr short Secret = 1;
constexpr short TopSecret = 2;

// How a wipe ended.
constexpr short WipeGone = 0;            // done as the level asks: the file is gone
constexpr short WipeNotOpened = 1;       // refused before anything was done
constexpr short WipeNoMemory = 2;        // no buffer: nothing was done
constexpr short WipeNotOverwritten = 3;  // kept: the overwrite did not reach its end
constexpr short WipeNotRemoved = 4;      // done, but the delete failed: still there
constexpr short WipePending = 5;         // handed to the request's batch, which tells its end

// The step of a wipe at which it went wrong.
enum class WipeStep {
    None,       // nothing went wrong
    Check,      // the first open, for reading and writing
    Allocate,   // the block buffer
    Open,       // the open for the overwrite
    Grow,       // the growth to whole allocation units
    Overwrite,  // a read, seek or write of the overwrite
    Close,      // the close, which brings the overwrite to the disk
    Delete,     // the delete
};

// What to wipe, and how: the file's full DOS path and the settings that
// apply to it, and how its overwrite is committed: at its close, as DOS
// does; or, with a batch, by the batch, which brings the overwrites of many
// files to the device together and removes their names after (the file is
// known there by `batchTag`).
struct WipeRequest {
    const char* path;
    short securityLevel;            // Confidential, Secret or TopSecret
    host::WORD by512ByteSize;       // grow to whole allocation units first
    const char* doubleSpaceDrives;  // drives whose allocation unit counts as 512 bytes
    host::Batch* batch = nullptr;
    int batchTag = 0;
};

// How a wipe ended.
struct WipeResult {
    short outcome = WipeGone;
    WipeStep failedStep = WipeStep::None;
    char cause[80] = "";        // the host's words for the failure; "" when gone
    host::WORD error = 0;       // its DOS error code; 0 when gone
    char path[kPathSize] = "";  // where the file stands now (TopSecret may have
                                // renamed it); "" when gone
    // What went of the desktop's traces of the file (its thumbnails, its
    // entry in the recent files) once it was gone; nothing with a batch,
    // whose holder forgets them (ForgetHostFilesTraces).
    host::DesktopTraces traces;
};

// What the wipe tells as it goes. The base class tells nothing.
class WipeReporter {
public:
    virtual ~WipeReporter() = default;
    // The wipe starts (true) and ends (false).
    virtual void Busy(bool /*busy*/) {}
    // The file at `path` is left where it is.
    virtual void NotDeleted(const char* /*path*/) {}
    // No block buffer could be had: nothing was done.
    virtual void NoMemory() {}
    // A block of the overwrite has been written through `file`.
    virtual void Overwrote(host::HFILE /*file*/) {}
};

// The program's reporter: the wait cursor while the wipe runs, and the
// beep and the boxes of the module.
class WipeBoxes : public WipeReporter {
public:
    void Busy(bool busy) override;
    void NotDeleted(const char* path) override;
    void NoMemory() override;
};

// Wipes one file as the request asks, telling the reporter, and says how
// it ended. Every wipe of the program and of its companion runs here.
WipeResult WipeFile(const WipeRequest& request, WipeReporter& reporter);

// Fills `blocks` blocks of 512 bytes at `buffer` with the overwrite of
// Secret and TopSecret as the wipe writes it over a file: each block one
// slot of the text pattern, chosen as the wipe chooses it, repeated end to
// end. The companion fills free space with it.
void FillWithOverwrite(char* buffer, host::DWORD blocks);

// Copies SelectedPath into WipeTarget and wipes that file.
void DeleteSelectedFile(short SecurityLevel, host::WORD By512ByteSize,
                        const char* DoubleSpaceDrives);
// Wipes the file named by WipeTarget, with the program's boxes.
void WipeFile(short SecurityLevel, host::WORD By512ByteSize, const char* DoubleSpaceDrives);

// ---- File Delete dialog -------------------------------------------------

extern host::WORD FileChosen;

void PrepareFileDialog(host::HINSTANCE instance, host::HWND mainWindow);
void ReleaseFileDialog();
int RunFileDialog(host::HWND owner, host::LPARAM param);
host::BOOL FILEDLGPROC(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                       host::LPARAM lParam);
