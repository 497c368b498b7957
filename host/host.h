// Everything the program may use of the host platform.
#pragma once

#include "host/bwcc.h"
#include "host/kernel.h"
#include "host/resource.h"
#include "host/shell.h"
#include "host/types.h"
#include "host/ui.h"
#include "host/user.h"
