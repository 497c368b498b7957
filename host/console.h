// What a console program needs beside the program's own calls: whether
// standard error is a terminal and how wide it is, and a look at the writes
// that go through the file handles (for showing progress). Not for the
// program.
#pragma once

#include <functional>

#include "host/types.h"

namespace host {

// Whether standard error is a terminal.
bool StderrIsTerminal();
// Columns of the terminal on standard error; 0 when it cannot be told.
int StderrColumns();

// Calls `hook` after each successful _lwrite with the handle written
// through; an empty hook switches it off. The hook may ask _llseek (by 0
// from the current position) and DosFileLength about the handle.
void WatchWrites(std::function<void(HFILE file)> hook);

}  // namespace host
