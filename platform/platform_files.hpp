// platform_files.hpp: what both backends take from the operating system:
// files on disk (posix_files.cpp, windows_files.cpp) and the monotonic clock
// (raylib_backend.cpp; windows_clock.cpp on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.hpp"

// Reads the whole file at `path`; a file larger than `max_size` bytes is
// refused without being read (too_large).
ReadResult read_file_at(const std::string &path, std::string &text, size_t max_size = SIZE_MAX);
bool write_file_at(const std::string &path, const char *bytes, size_t size, std::string &reason);

// The machine's monotonic clock in nanoseconds (the real backend's; Windows: windows_clock.cpp).
int64_t device_clock_ns();

// How many of the `size` bytes about to go into a file may be written before
// the write fails, as on a full disk: all of them with the raylib backend; the
// headless backend can allow fewer to the next write (headless::break_next_write_after).
size_t file_write_budget(size_t size);
