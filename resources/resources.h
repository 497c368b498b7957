// The program's resources, shared by both editions: the menu AMENU, the
// accelerator table TIRVANEACC, the six dialog templates and the icons AAA
// and LOGO.
#pragma once

#include "host/resource.h"

extern const host::ResourceTable ProgramResources;

// The icons, defined in icons.cpp.
extern const host::IconTemplate ProgramIcons[];
extern const int ProgramIconCount;

// Hands the table to the host; start-up calls it before anything else.
void RegisterProgramResources();
