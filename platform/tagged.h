// Thin wrappers over every text copy and append and every global-memory and
// heap call of the program. Each takes the arguments of the call it stands
// for, then the calling module's name and the source line (a 32-bit
// number), and forwards.
// The start and end hooks bracket the program's run.
#pragma once

#include "host/kernel.h"

// Module tags.
#define FILEWORK_TAG "FILEWORK", __LINE__
#define TIRVANE_TAG "TIRVANE", __LINE__

char* TagLstrcpy(char* dst, const char* src, const char* module, host::LONG line);
char* TagLstrcat(char* dst, const char* src, const char* module, host::LONG line);
host::HGLOBAL TagGlobalAlloc(host::UINT flags, host::DWORD bytes, const char* module,
                             host::LONG line);
void* TagGlobalLock(host::HGLOBAL mem, const char* module, host::LONG line);
host::BOOL TagGlobalUnlock(host::HGLOBAL mem, const char* module, host::LONG line);
host::HGLOBAL TagGlobalFree(host::HGLOBAL mem, const char* module, host::LONG line);
// Heap wrappers, used only by the dropped-file batch.
void* TagHeapAlloc(std::size_t bytes, const char* module, host::LONG line);
void TagHeapFree(void* block, const char* module, host::LONG line);

void TagStartHook(void* arg);
void TagEndHook();
