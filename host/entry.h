// The program's entry point. The host's main() starts the platform and
// calls it; the program defines it.
#pragma once

#include "host/types.h"

int WinMain(host::HINSTANCE instance, host::HINSTANCE previous, const char* commandLine,
            int showCommand);
