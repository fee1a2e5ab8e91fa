// platform_files.hpp: file helpers shared by the two backends.
#pragma once

#include <cstddef>
#include <string>

#include "platform.hpp"

ReadResult read_file_at(const std::string &path, std::string &text);
bool replace_file_at(const std::string &path, const char *bytes, size_t size);

// Test hook: the next replace_file_at writes only this many bytes, then fails.
extern long replace_fail_after_bytes;
