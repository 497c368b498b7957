// Everything the program may use of the host platform.
#pragma once

#include "host/types.h"
#include "host/kernel.h"
#include "host/ui.h"
#include "host/user.h"
#include "host/bwcc.h"
#include "host/shell.h"
#include "host/resource.h"
