// Names as diagnostics show them.
#pragma once

#include <string>

namespace companion {

// The name as it is when it holds only printable text; else quoted the way
// a shell reads it back, $'...', with control characters (newline, escape),
// bytes that are not UTF-8 and the C1 controls written as escapes, so that
// a name can neither break a line of the report nor reach the terminal as a
// command.
std::string QuoteName(const std::string& name);

}  // namespace companion
