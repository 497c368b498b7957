// Drag and drop of files, and the help engine.
#pragma once

#include "host/types.h"

namespace host {

// Switches a top-level window's acceptance of dropped files on or off. A
// drop of files onto a window that accepts them is posted to it as
// WM_DROPFILES with the drop handle in wParam.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFF: the number of entries. buffer null: the length of entry
// `index` without its zero. Else copies at most size - 1 characters and a
// zero; returns the count copied.
// An entry is the DOS path of a dropped local file: its full DOS path, or,
// when that is longer than 109 characters, its path on a drive substituted
// for its directory ("D:\REPORT.TXT", see DosPathWithSubst), which stays
// while the program works on that entry (until another entry is asked for,
// or DragFinish). An entry that has no such DOS path comes as its own text,
// uncut: its full DOS path however long when its name alone is too long for
// one, a file outside every mapped drive (or with a name that has no DOS
// form) as its host path, anything that is not a local file as the URL that
// was sent; DosErrorText then tells why ("" for an entry with a DOS path).
// The host cuts nothing: only an entry of at most 109 characters that starts
// with a drive letter, a colon and a backslash names a file on a DOS drive,
// and a caller must refuse every other entry.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
// Nonzero when the drop landed in the window's client area (not on the menu
// bar or the frame); point: where, in client coordinates.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_KEY = 0x0101;

// data: for HELP_KEY a pointer to the keyword (const char*), else 0.
BOOL WinHelp(HWND hwnd, const char* helpFile, UINT command, const void* data);

}  // namespace host
