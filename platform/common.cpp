// common.cpp: platform pieces shared by both backends: the button names, the
// files of recording and replaying (recordings, traces, replays read) and the
// budget of a file write. The save file on disk is in posix_files.cpp (and
// windows_files.cpp).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform.hpp"
#include "platform_files.hpp"
#include "text_files.hpp"

const char *const button_names[BUTTON_COUNT] = {
    "F1", "F4",   "F9",   "ESCAPE", "R",          "ENTER",       "SPACE",
    "UP", "DOWN", "LEFT", "RIGHT",  "MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE",
};

namespace {

constexpr const char *NOT_REGULAR = "not a regular file";

long write_budget = -1; // bytes the next file write may put down; -1: all

bool fail_with(std::string &error, const char *why) {
    error = why;
    return false;
}

} // namespace

size_t file_write_budget(size_t size) {
    if (write_budget < 0) return size;
    const size_t budget = static_cast<size_t>(write_budget) < size ? static_cast<size_t>(write_budget) : size;
    write_budget = -1;
    return budget;
}
void break_next_file_write_after(size_t bytes) { write_budget = static_cast<long>(bytes); }
void no_broken_file_writes() { write_budget = -1; }

bool check_output_path(const std::string &path, std::string &error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) { // made in a folder that must be there
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (folder.empty()) return true;
        const std::filesystem::file_status parent = std::filesystem::status(folder, ec);
        if (parent.type() == std::filesystem::file_type::not_found) return fail_with(error, std::strerror(ENOENT));
        if (parent.type() != std::filesystem::file_type::directory) return fail_with(error, std::strerror(ENOTDIR));
        return true;
    }
    if (ec) return fail_with(error, std::strerror(ec.value()));
    if (status.type() != std::filesystem::file_type::regular) return fail_with(error, NOT_REGULAR);
    return true;
}

bool open_output_file(const std::string &path, OutputFile &file, std::string &error) {
    if (!check_output_path(path, error)) return false;
#ifdef _WIN32
    std::error_code ec;
    file.created = !std::filesystem::exists(path, ec);
    file.file = std::fopen(path.c_str(), "ab"); // appends, and does not empty the file
    if (file.file == nullptr) return fail_with(error, std::strerror(errno));
#else
    // Not blocking, and never emptied here: a FIFO is refused at once, and a
    // file that is refused later keeps its content.
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    file.created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);
    if (fd < 0) return fail_with(error, std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail_with(error, NOT_REGULAR);
    }
    file.file = ::fdopen(fd, "ab");
    if (file.file == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
#endif
    return true;
}

bool begin_output_file(OutputFile &file, std::string &error) {
    if (file.file == nullptr) return fail_with(error, "not open");
#ifdef _WIN32
    const int emptied = _chsize(_fileno(file.file), 0);
#else
    const int emptied = ::ftruncate(::fileno(file.file), 0);
#endif
    if (emptied != 0) return fail_with(error, std::strerror(errno));
    return true;
}

bool append_output_file(OutputFile &file, std::string_view text, std::string &error) {
    if (file.file == nullptr) return fail_with(error, "not open");
    // The headless backend may allow fewer bytes, as a full disk does.
    const size_t budget = file_write_budget(text.size());
    const bool written = std::fwrite(text.data(), 1, budget, file.file) == budget && std::fflush(file.file) == 0;
    if (!written) return fail_with(error, std::strerror(errno));
    if (budget < text.size()) return fail_with(error, std::strerror(ENOSPC));
    return true;
}

void close_output_file(OutputFile &file) {
    if (file.file != nullptr) std::fclose(file.file);
    file.file = nullptr;
}

void discard_output_file(OutputFile &file, const std::string &path) {
    const bool created = file.file != nullptr && file.created;
    close_output_file(file);
    if (created) std::remove(path.c_str());
}

bool same_file(const std::string &a, const std::string &b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

InputRead read_input_file(const std::string &path, size_t max_bytes, std::string &text) {
    text.clear();
    std::error_code ec;
    // Only a regular file: a FIFO or a device could block the reader or never end.
    if (!std::filesystem::is_regular_file(path, ec)) return InputRead::cannot_read;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > max_bytes) return InputRead::too_large;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return InputRead::cannot_read;
    if (!ec) text.reserve(static_cast<size_t>(size)); // not grown by doubling: twice the file at its peak
    InputRead result = InputRead::ok;
    char chunk[1 << 16];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n == 0) break;
        if (n > max_bytes - text.size()) { // it grew since it was measured
            result = InputRead::too_large;
            break;
        }
        text.append(chunk, n);
    }
    if (result == InputRead::ok && std::ferror(f)) result = InputRead::cannot_read;
    std::fclose(f);
    if (result != InputRead::ok) text.clear();
    return result;
}
