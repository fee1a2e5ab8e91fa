// windows_clock.cpp: the real backend's monotonic clock in Windows' own
// calls. The POSIX form is in raylib_backend.cpp.
#include <cstdint>

// Only the kernel's part of windows.h: its window and drawing names
// (CloseWindow, DrawText, Rectangle...) would clash with raylib's.
#define WIN32_LEAN_AND_MEAN
#define NOGDI
#define NOUSER
#ifndef NOMINMAX // the C++ library defines it already
#define NOMINMAX
#endif
#include <windows.h>

#include "platform_files.hpp"

int64_t device_clock_ns() {
    static const int64_t ticks_per_second = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency); // never fails on Windows XP and later
        return static_cast<int64_t>(frequency.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart;
    // Whole seconds and the remainder apart, so ticks * 10^9 cannot overflow.
    return ticks / ticks_per_second * 1000000000LL + ticks % ticks_per_second * 1000000000LL / ticks_per_second;
}
