/*
 * Each wrapper drops the module name and line and hands the host's result back unchecked, so a
 * failed allocation reaches the caller as the host reported it.
 */
#include "platform/tagged.h"

char* TagLstrcpy(char* dst, const char* src, const char*, host::LONG) {
    return host::lstrcpy(dst, src);
}

char* TagLstrcat(char* dst, const char* src, const char*, host::LONG) {
    return host::lstrcat(dst, src);
}

host::HGLOBAL TagGlobalAlloc(host::UINT flags, host::DWORD bytes, const char*, host::LONG) {
    return host::GlobalAlloc(flags, bytes);
}

void* TagGlobalLock(host::HGLOBAL mem, const char*, host::LONG) { return host::GlobalLock(mem); }

host::BOOL TagGlobalUnlock(host::HGLOBAL mem, const char*, host::LONG) {
    return host::GlobalUnlock(mem);
}

host::HGLOBAL TagGlobalFree(host::HGLOBAL mem, const char*, host::LONG) {
    return host::GlobalFree(mem);
}

// Release the block through TagHeapFree, which pairs HeapRelease with this HeapAllocate.
void* TagHeapAlloc(std::size_t bytes, const char*, host::LONG) { return host::HeapAllocate(bytes); }

void TagHeapFree(void* block, const char*, host::LONG) { host::HeapRelease(block); }

// Ignores its argument and keeps no state for TagEndHook.
void TagStartHook(void*) {}

void TagEndHook() {}
