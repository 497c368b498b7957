// The window of each open handle (handles.h), for the handle table: what
// the _l calls read and write through, and what a handle lets go of.
#pragma once

#include <cstddef>

#include "host/dos/fault.h"
#include "host/dos/handles.h"
#include "host/types.h"

namespace host::core {

// Whether the window holds bytes written and not yet on the disk.
bool Dirty(const Window& w);
// Whether the window is loaded and holds the file offset `at`.
bool Inside(const Window& w, FILEPOS at);
// Whether any handle's window holds unwritten bytes.
bool AnyDirtyWindow();
// Lets the window go, unwritten bytes and all; its memory waits for the
// next handle's window.
void ReleaseWindow(OpenHandle& h);
// Reads (writes) up to `want` bytes at the handle's position through its
// window, which moves along, and gives the count. A read that fails on the
// way gives -1 with the fault (a short count would say the file ends); a
// write that fails gives what it wrote before, or -1, with the fault.
int ReadThroughWindow(OpenHandle& h, char* out, std::size_t want, Fault& fault);
int WriteThroughWindow(OpenHandle& h, const char* in, std::size_t want, Fault& fault);

}  // namespace host::core
