// The edition's full name and the program instance.
#include "tirvane/tirvane.h"

#if TIRVANE_DRAG_DROP
const char EditionName[] = "Tirvane For Win 3.1";
#else
const char EditionName[] = "Tirvane For Win 3.x";
#endif

host::HINSTANCE AppInstance;
