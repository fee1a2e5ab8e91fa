// common.cpp: platform pieces shared by both backends: the button names and
// the tools' output files. The save file on disk is in posix_files.cpp (and
// windows_files.cpp).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame_source.hpp"
#include "platform.hpp"

const char *const button_names[BUTTON_COUNT] = {
    "F1", "F4",   "F9",   "ESCAPE", "R",          "ENTER",       "SPACE",
    "UP", "DOWN", "LEFT", "RIGHT",  "MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE",
};

bool open_output_file(const std::string &path, OutputFile &file, std::string &error) {
    file.file = std::fopen(path.c_str(), "wb");
    if (file.file == nullptr) error = std::strerror(errno);
    return file.file != nullptr;
}

bool append_output_file(OutputFile &file, std::string_view text) {
    return file.file != nullptr && std::fwrite(text.data(), 1, text.size(), file.file) == text.size() &&
           std::fflush(file.file) == 0;
}

void close_output_file(OutputFile &file) {
    if (file.file != nullptr) std::fclose(file.file);
    file.file = nullptr;
}
