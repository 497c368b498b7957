// Global memory (handles onto blocks) and the run-time heap.

#include <cstdlib>
#include <map>

#include "host/dos/internal.h"
#include "host/dos/seams.h"
#include "host/kernel.h"

namespace host {
namespace {

// GlobalAlloc enters each block in one table under a number, and the lock, unlock and free calls
// look it up there, so a handle not in the table is turned away before any memory is touched. The
// heap calls bypass the table, so ResetMemory does not free their blocks.
struct Block {
    void* memory = nullptr;
    int locks = 0;
};

std::map<HGLOBAL, Block>& Blocks() {
    static std::map<HGLOBAL, Block> blocks;
    return blocks;
}

UINT g_nextHandle = 1;

Block* Find(HGLOBAL mem) {
    auto it = Blocks().find(mem);
    return it == Blocks().end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (core::seams::GlobalAllocFails()) {
        return 0;
    }
    std::size_t size = bytes == 0 ? 1 : bytes;
    void* memory = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
    if (memory == nullptr) {
        return 0;
    }
    // Handles are not reused soon, so that a stale one fails.
    UINT number = g_nextHandle;
    while (number == 0 || Blocks().count(static_cast<HGLOBAL>(number)) != 0) {
        ++number;
    }
    g_nextHandle = number + 1;
    HGLOBAL handle = static_cast<HGLOBAL>(number);
    Blocks()[handle] = Block{memory, 0};
    return handle;
}

void* GlobalLock(HGLOBAL mem) {
    Block* block = Find(mem);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->locks;
    return block->memory;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    Block* block = Find(mem);
    if (block == nullptr || block->locks == 0) {
        return 0;
    }
    --block->locks;
    // After two locks the first unlock returns 1, the second 0.
    return block->locks > 0 ? 1 : 0;
}

// Returns 0 once freed, or the handle itself when unknown; the lock count is not consulted.
HGLOBAL GlobalFree(HGLOBAL mem) {
    auto it = Blocks().find(mem);
    if (it == Blocks().end()) {
        return mem;
    }
    std::free(it->second.memory);
    Blocks().erase(it);
    return 0;
}

void* HeapAllocate(std::size_t bytes) {
    if (core::seams::HeapAllocFails()) {
        return nullptr;
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void HeapRelease(void* block) { std::free(block); }

namespace core {

void ResetMemory() {
    for (auto& [handle, block] : Blocks()) {
        std::free(block.memory);
    }
    Blocks().clear();
    g_nextHandle = 1;
}

}  // namespace core
}  // namespace host
