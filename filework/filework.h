// The FILEWORK module: the wipe engine and the File Delete dialog, and the
// path buffers they share with the rest of the program.
#pragma once

#include "host/types.h"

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

// How the last WipeFile ended, for callers that explain it in their own
// words (the console companion); the program's boxes are shown as ever.
constexpr short WipeGone = 0;            // done as the level asks: the file is gone
constexpr short WipeNotOpened = 1;       // refused before anything was done
constexpr short WipeNoMemory = 2;        // no buffer: nothing was done
constexpr short WipeNotOverwritten = 3;  // kept: the overwrite did not reach its end
constexpr short WipeNotRemoved = 4;      // done, but the delete failed: still there
extern short WipeOutcome;
// The cause in words (the host's DosErrorText at the failure); "" when gone.
extern char WipeCause[80];

// Copies SelectedPath into WipeTarget and wipes that file.
void DeleteSelectedFile(short SecurityLevel, host::WORD By512ByteSize,
                        const char* DoubleSpaceDrives);
// Wipes the file named by WipeTarget.
void WipeFile(short SecurityLevel, host::WORD By512ByteSize, const char* DoubleSpaceDrives);

// ---- File Delete dialog -------------------------------------------------

extern host::WORD FileChosen;

void PrepareFileDialog(host::HINSTANCE instance, host::HWND mainWindow);
void ReleaseFileDialog();
int RunFileDialog(host::HWND owner, host::LPARAM param);
host::BOOL FILEDLGPROC(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                       host::LPARAM lParam);
