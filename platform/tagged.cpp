#include "platform/tagged.h"

char* TagLstrcpy(char* dst, const char* src, const char*, long) {
    return host::lstrcpy(dst, src);
}

char* TagLstrcat(char* dst, const char* src, const char*, long) {
    return host::lstrcat(dst, src);
}

host::HGLOBAL TagGlobalAlloc(host::UINT flags, host::DWORD bytes, const char*, long) {
    return host::GlobalAlloc(flags, bytes);
}

void* TagGlobalLock(host::HGLOBAL mem, const char*, long) {
    return host::GlobalLock(mem);
}

host::BOOL TagGlobalUnlock(host::HGLOBAL mem, const char*, long) {
    return host::GlobalUnlock(mem);
}

host::HGLOBAL TagGlobalFree(host::HGLOBAL mem, const char*, long) {
    return host::GlobalFree(mem);
}

void* TagHeapAlloc(std::size_t bytes, const char*, long) {
    return host::HeapAllocate(bytes);
}

void TagHeapFree(void* block, const char*, long) {
    host::HeapRelease(block);
}

void TagStartHook(void*) {}

void TagEndHook() {}
