// The program's entry point. The host's main() starts the platform and
// calls it; the program defines it.
#pragma once

#include "host/types.h"

int WinMain(host::HINSTANCE instance, host::HINSTANCE previous, const char* commandLine,
            int showCommand);

// What the program tells of itself on the command line, also defined by the
// program. The host's main() answers --help with ProgramUsage and --version
// with ProgramVersion before the platform starts, so that neither needs a
// display. The options listed in ProgramOptions (a null pointer after the
// last) reach WinMain in its command line, separated by blanks; any other
// option is refused before anything is touched.
extern const char ProgramUsage[];
extern const char ProgramVersion[];
extern const char* const ProgramOptions[];
