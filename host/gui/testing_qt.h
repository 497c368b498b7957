// Seams for tests that drive the real widgets. Test-only.
#pragma once

#include <QWidget>

#include "host/types.h"

namespace host::testing {

// The widget that stands for a window, dialog or control; nullptr for a
// handle that names none.
QWidget* WidgetOf(HWND hwnd);

}  // namespace host::testing
