// text_files.hpp: the files of recording and replaying, the same with both
// backends (common.cpp): text files written as they go (recordings, traces),
// and files read whole within a size (replays, level documents).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// A text file written as it goes (a recording, a trace). Opening checks the
// path and opens it without emptying it: anything but a regular file is
// refused, and nothing blocks (a FIFO cannot hang the game). The file is
// emptied by begin_output_file, when the writing really begins; each append is
// handed to the system at once, so a crash of the game keeps what was written.
struct OutputFile {
    std::FILE *file = nullptr;
    bool created = false; // the opening made the file
};

// On failure `error` says why ("No such file or directory", "not a regular file").
bool check_output_path(const std::string &path, std::string &error);
bool open_output_file(const std::string &path, OutputFile &file, std::string &error);
bool begin_output_file(OutputFile &file, std::string &error);
// A write that breaks off (a full disk) may leave part of the text in the file.
bool append_output_file(OutputFile &file, std::string_view text, std::string &error);
void close_output_file(OutputFile &file);
// Closes the file, and removes it when the opening made it: nothing was written.
void discard_output_file(OutputFile &file, const std::string &path);

// Whether the two paths name one existing file (through links, or spelt apart).
bool same_file(const std::string &a, const std::string &b);

// A file read whole when it is a regular file of at most `max_bytes` bytes; a
// larger one is refused without being read whole.
enum class InputRead { ok, cannot_read, too_large };
InputRead read_input_file(const std::string &path, size_t max_bytes, std::string &text);

// The file at `relative` below `folder`, read as read_input_file reads it, but
// checked on the opening it is read from: the file opened must lie in the
// folder or a folder below it, whatever links its path went through. One
// outside reads as cannot_read, as a missing one does, so what a link leads to
// outside the folder, or whether it is there, is never told.
InputRead read_input_file_below(const std::string &folder, const std::string &relative, size_t max_bytes,
                                std::string &text);
