// The ODBC C API on Linux: the driver manager's (unixODBC's) headers.
#pragma once

// The ODBC headers make up their own window handle type unless told that one
// exists; the framework's handle (framework/messages.h) is the program's.
#include "framework/messages.h"
#ifndef _WINDOWS_
#define _WINDOWS_
#define TELVANE_DEFINED_WINDOWS_
#endif
#include <sql.h>
#include <sqlext.h>
#ifdef TELVANE_DEFINED_WINDOWS_
#undef _WINDOWS_
#undef TELVANE_DEFINED_WINDOWS_
#endif
// The ODBC headers define BOOL as a macro; the program's BOOL is the type of
// framework/win_types.h (the same int).
#undef BOOL
