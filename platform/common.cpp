// common.cpp: platform pieces shared by both backends: button names, the
// save file on disk, and the diagnostic lines.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#ifndef _WIN32 // the Windows forms of the file helpers are in windows_files.cpp
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "frame_source.hpp"
#include "platform.hpp"
#include "platform_files.hpp"

const char *const button_names[BUTTON_COUNT] = {
    "F1", "F4",   "F9",   "ESCAPE", "R",          "ENTER",       "SPACE",
    "UP", "DOWN", "LEFT", "RIGHT",  "MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE",
};

#ifndef _WIN32
ReadResult read_file_at(const std::string &path, std::string &text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::cannot_open;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadResult::cannot_open;
    }
    text.clear();
    if (st.st_size > 0) {
        try {
            text.resize(static_cast<size_t>(st.st_size));
        } catch (const std::exception &) { // too large to hold
            ::close(fd);
            return ReadResult::cannot_open;
        }
        size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                text.clear();
                return ReadResult::read_error;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    return ReadResult::ok;
}

static bool write_all(int fd, const char *bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Set by tests to make the next replacement fail after writing this many bytes.
long replace_fail_after_bytes = -1;

bool replace_file_at(const std::string &path, const char *bytes, size_t size) {
    std::string temporary = path + ".tmp";
    // A fresh file of our own: a leftover, or a link planted under the name, is not written through.
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok;
    if (replace_fail_after_bytes >= 0) {
        // A write that breaks off partway, as a full disk would.
        size_t part =
            static_cast<size_t>(replace_fail_after_bytes) < size ? static_cast<size_t>(replace_fail_after_bytes) : size;
        write_all(fd, bytes, part);
        replace_fail_after_bytes = -1;
        ok = false;
    } else {
        ok = write_all(fd, bytes, size) && ::fsync(fd) == 0;
    }
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
#endif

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

void plat_print_error(const char *line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
