// kept_files.hpp: files the game keeps in a folder of its own beside the save
// (the kept best runs, brenk_ghosts/). The folder is made when missing and
// must be a folder, not a link to one. A file in it is read only when it is a
// regular file under its own name, never through a link, and without
// blocking; it is written whole: a new file of its own, flushed, renamed over
// the name, so a write that breaks off or a game killed at any moment leaves
// the old file or the new one, and a link under the name is replaced, never
// followed. posix_files.cpp and windows_files.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text_files.hpp"

// The folder, made when missing; false with the system's reason when it
// cannot be made or is something else (a file, a link).
bool make_kept_folder(const std::string &folder, std::string &reason);

enum class KeptRead {
    ok,
    missing,     // no such file (or no folder)
    not_regular, // a link, a folder, a FIFO, a device...
    too_large,   // more than the bytes asked for: not read
    cannot_read, // the system's refusal
};

// `folder`/`name`, read whole when a regular file of at most `max_bytes` bytes.
KeptRead read_kept_file(const std::string &folder, const std::string &name, size_t max_bytes, std::string &text);

// `text` as the whole content of `folder`/`name`, through a new file and a rename.
bool write_kept_file(const std::string &folder, const std::string &name, std::string_view text, std::string &reason);
