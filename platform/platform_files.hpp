// platform_files.hpp: file helpers shared by the two backends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.hpp"

ReadResult read_file_at(const std::string &path, std::string &text);
bool replace_file_at(const std::string &path, const char *bytes, size_t size);

// The machine's monotonic clock in nanoseconds (the real backend's; Windows: windows_clock.cpp).
int64_t device_clock_ns();

// Test hook: the next replace_file_at writes only this many bytes, then fails.
extern long replace_fail_after_bytes;
