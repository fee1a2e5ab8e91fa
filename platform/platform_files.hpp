// platform_files.hpp: the save file on disk, shared by the two backends
// (posix_files.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.hpp"

ReadResult read_file_at(const std::string &path, std::string &text);
bool write_file_at(const std::string &path, const char *bytes, size_t size, std::string &reason);

// The machine's monotonic clock in nanoseconds (the real backend's; Windows: windows_clock.cpp).
int64_t device_clock_ns();

// Test hook: the next write_file_at writes only this many bytes, then fails.
extern long write_fail_after_bytes;
