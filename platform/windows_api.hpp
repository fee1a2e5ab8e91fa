// windows_api.hpp: the kernel's part of windows.h, for the Windows forms of
// the clock and the files. Its window and drawing names (CloseWindow,
// DrawText, Rectangle...) would clash with raylib's, so they are left out.
#pragma once

#define WIN32_LEAN_AND_MEAN
#define NOGDI
#define NOUSER
#ifndef NOMINMAX // the C++ library defines it already
#define NOMINMAX
#endif
#include <windows.h>
