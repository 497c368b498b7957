// Drag and drop of files, and the help engine.
#pragma once

#include "host/types.h"

namespace host {

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFF: the number of files. buffer null: the length of the path of
// file `index` without its zero. Else copies at most size - 1 characters
// and a zero; returns the count copied. A path with no DOS form has length 0.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
// Nonzero when the drop landed in the window's client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_KEY = 0x0101;

// data: for HELP_KEY a pointer to the keyword (const char*), else 0.
BOOL WinHelp(HWND hwnd, const char* helpFile, UINT command, const void* data);

}  // namespace host
