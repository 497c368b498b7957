// What the report says of a wiped file's desktop traces.
#pragma once

#include <string>

#include "host/traces.h"

namespace companion {

// What went: "its 2 thumbnails and its entry in the recent files were
// removed"; "" when nothing did.
std::string TracesGone(const host::DesktopTraces& traces);

}  // namespace companion
