// platform_files.hpp: the files on disk, the same for both backends: the save
// file read and written at a path (posix_files.cpp, windows_files.cpp), and
// the budget of a write, which the headless backend can cut short to play a
// full disk (common.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.hpp"

// Reads the whole file at `path`; a file larger than `max_size` bytes is
// refused without being read (too_large).
ReadResult read_file_at(const std::string &path, std::string &text, size_t max_size = SIZE_MAX);
bool write_file_at(const std::string &path, const char *bytes, size_t size, std::string &reason);

// How many of the `size` bytes about to go into a file may be written before
// the write fails, as on a full disk: all of them, unless the next write was
// broken off by break_next_file_write_after (headless::break_next_write_after).
size_t file_write_budget(size_t size);
void break_next_file_write_after(size_t bytes);
// Every write whole again (headless::reset).
void no_broken_file_writes();
