// What a console program needs beside the program's own calls: whether
// standard error is a terminal and how wide it is, and a look at the writes
// that go through the file handles (for showing progress). Not for the
// program.
#pragma once

#include <functional>
#include <string>

#include "host/types.h"

namespace host {

// Whether standard error is a terminal.
bool StderrIsTerminal();
// Columns of the terminal on standard error; 0 when it cannot be told.
int StderrColumns();
// Writes the text to standard error in one write (more only when the
// system takes less), so that the lines of programs that share it do not
// mix.
void WriteStderr(const std::string& text);

// Catches SIGINT, SIGTERM and SIGHUP. From the first one on, the file
// calls of the host refuse ("interrupted"): a wipe under way stops at its
// next block and keeps its file, and none begins. A second one ends the
// process at once, as if never caught, after writing the last words (below)
// to standard error. A write past the process's limit on a file's size
// (ulimit -f) fails from then on (EFBIG) instead of ending the process with
// SIGXFSZ in the middle of a wipe or a fill.
void CatchInterruptions();
// The local time zone is read once, now, and kept for the rest of the run.
// For a console program, before any other thread starts.
void KeepTimeZone();
// The text a second signal writes before the process ends, made in advance
// (the signal's handler only writes it); "" for none.
void SetLastWords(const std::string& text);
// The signal that interrupted the process (SIGINT, SIGTERM, SIGHUP), or 0.
int Interruption();
// A descriptor that becomes readable when the first signal comes, for an
// event loop to wait on; -1 before CatchInterruptions.
int InterruptionFd();

}  // namespace host
