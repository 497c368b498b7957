// State of the File Delete dialog, for the module's own use and its tests.
#pragma once

#include "host/types.h"

// Instance with which the dialog is created (from the main window's creation).
extern host::HINSTANCE FileWorkInstance;
// Attributes of the names shown in the file list; 0 before each run.
extern host::WORD FileListAttributes;
// Wildcard pattern of the file list; empty or a pattern, kept between runs.
extern char FileSpec[16];
// The directory or drive picked in the directory list; at OK the directory line.
extern char DirText[96];
// The name typed or picked; after a successful OK the full path.
extern char NameText[110];

// Control ids of the File Delete dialog.
constexpr int kNameField = 102;
constexpr int kDirectoryLine = 104;
constexpr int kFileList = 107;
constexpr int kDirectoryList = 108;
