// windows_clock.cpp: the real backend's monotonic clock in Windows' own
// calls. The POSIX form is in raylib_backend.cpp.
#include <cstdint>

#include "windows_api.hpp"

#include "device_clock.hpp"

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
