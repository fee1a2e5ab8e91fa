// device_clock.hpp: the machine's monotonic clock, which the real backend
// reads (raylib_backend.cpp; windows_clock.cpp on Windows).
#pragma once

#include <cstdint>

// The machine's monotonic clock in nanoseconds.
int64_t device_clock_ns();
