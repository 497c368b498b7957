// Pictures of windows, for documentation and tests. Not used by the program.
#pragma once

#include <string>

#include "host/types.h"

namespace host::testing {

// Renders the window, dialog or control to a PNG file. A top-level window
// or dialog that has a caption bar gets one drawn above its client area
// (the platform may have no window decorations of its own). False when
// there is no such window or the file cannot be written.
bool GrabWindow(HWND hwnd, const std::string& path);

}  // namespace host::testing
