// files_below.cpp: a file read from below a folder (a replay's level
// document), checked on the one opening it is read from: what was opened, not
// what its path named a moment before, must lie in the folder or below it.
#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include "windows_api.hpp"
#else
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text_files.hpp"

namespace {

constexpr size_t READ_CHUNK = size_t{1} << 16;

// Whether `inner` names something below `outer` (both whole real paths).
bool lies_below(const std::string &inner, const std::string &outer, bool ignore_case) {
    if (outer.empty() || inner.size() <= outer.size()) return false;
    for (size_t i = 0; i < outer.size(); ++i) {
        char a = inner[i], b = outer[i];
        if (ignore_case) {
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) return false;
    }
    const char last = outer.back(), next = inner[outer.size()];
    const bool separated = last == '/' || last == '\\' || next == '/' || next == '\\';
    return separated;
}

} // namespace

#ifdef _WIN32

namespace {

// The final path of an open handle ("\\?\C:\folder\file"), links and junctions resolved.
bool final_path(HANDLE handle, std::string &path) {
    char buffer[4096];
    const DWORD n = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof buffer) return false;
    path.assign(buffer, n);
    return true;
}

HANDLE open_for_reading(const std::string &path, DWORD flags) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

} // namespace

InputRead read_input_file_below(const std::string &folder, const std::string &relative, size_t max_bytes,
                                std::string &text) {
    text.clear();
    const std::string base = folder.empty() ? "." : folder;
    HANDLE dir = open_for_reading(base, FILE_FLAG_BACKUP_SEMANTICS); // a folder opens only with this flag
    if (dir == INVALID_HANDLE_VALUE) return InputRead::cannot_read;
    std::string dir_path;
    const bool dir_known = final_path(dir, dir_path);
    CloseHandle(dir);
    if (!dir_known) return InputRead::cannot_read;
    HANDLE file = open_for_reading(base + "\\" + relative, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return InputRead::cannot_read;
    InputRead result = InputRead::ok;
    std::string file_path;
    LARGE_INTEGER size;
    // Without FILE_FLAG_BACKUP_SEMANTICS no folder opens: a disk file is a file.
    if (GetFileType(file) != FILE_TYPE_DISK || !final_path(file, file_path) || !lies_below(file_path, dir_path, true) ||
        !GetFileSizeEx(file, &size))
        result = InputRead::cannot_read;
    else if (static_cast<unsigned long long>(size.QuadPart) > max_bytes)
        result = InputRead::too_large;
    if (result == InputRead::ok) {
        text.reserve(static_cast<size_t>(size.QuadPart));
        char chunk[READ_CHUNK];
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
                result = InputRead::cannot_read;
                break;
            }
            if (n == 0) break;
            if (n > max_bytes - text.size()) { // it grew since it was measured
                result = InputRead::too_large;
                break;
            }
            text.append(chunk, n);
        }
    }
    CloseHandle(file);
    if (result != InputRead::ok) text.clear();
    return result;
}

#else

namespace {

// What an open descriptor is, links resolved: the kernel's own name for it
// (/proc/self/fd on Linux, F_GETPATH elsewhere).
bool real_path_of(int fd, std::string &path) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    char buffer[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return false;
    path.assign(buffer, static_cast<size_t>(n));
    return true;
#elif defined(F_GETPATH)
    char buffer[PATH_MAX];
    if (::fcntl(fd, F_GETPATH, buffer) != 0) return false;
    path = buffer;
    return true;
#else
    (void)fd;
    (void)path;
    return false;
#endif
}

bool real_path_of(const std::string &name, std::string &path) {
    char *real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) return false;
    path = real;
    std::free(real);
    return true;
}

// The document opened from the folder's descriptor, and both named by what
// was opened. Where no descriptor tells its path (Node.js under Emscripten,
// where a descriptor is not the system's), the real path is resolved first
// and opened without following a link at its end: the best there is.
int open_below(const std::string &folder, const std::string &relative) {
    std::string dir_path, file_path;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0 && real_path_of(dir, dir_path)) {
        int fd = ::openat(dir, relative.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && (!real_path_of(fd, file_path) || !lies_below(file_path, dir_path, false))) {
            ::close(fd);
            fd = -1;
        }
        ::close(dir);
        return fd;
    }
    if (dir >= 0) ::close(dir);
    if (!real_path_of(folder, dir_path) || !real_path_of(folder + "/" + relative, file_path) ||
        !lies_below(file_path, dir_path, false))
        return -1;
    return ::open(file_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
}

} // namespace

InputRead read_input_file_below(const std::string &folder, const std::string &relative, size_t max_bytes,
                                std::string &text) {
    text.clear();
    const int fd = open_below(folder.empty() ? "." : folder, relative);
    if (fd < 0) return InputRead::cannot_read;
    InputRead result = InputRead::ok;
    struct stat st;
    // Only a regular file: a FIFO or a device could block the reader or never end.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result = InputRead::cannot_read;
    else if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        result = InputRead::too_large;
    if (result == InputRead::ok) {
        text.reserve(static_cast<size_t>(st.st_size));
        char chunk[READ_CHUNK];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = InputRead::cannot_read;
                break;
            }
            if (n == 0) break;
            if (static_cast<size_t>(n) > max_bytes - text.size()) { // it grew since it was measured
                result = InputRead::too_large;
                break;
            }
            text.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (result != InputRead::ok) text.clear();
    return result;
}

#endif
