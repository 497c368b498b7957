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
