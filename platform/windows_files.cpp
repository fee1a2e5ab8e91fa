// windows_files.cpp: the save file in Windows' own calls (both backends).
// The POSIX forms are in posix_files.cpp.
#include <cstdint>
#include <exception>
#include <string>

#include "windows_api.hpp"

#include "kept_files.hpp"
#include "platform.hpp"
#include "platform_files.hpp"

ReadResult read_file_at(const std::string &path, std::string &text, size_t max_size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ReadResult::cannot_open;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return ReadResult::cannot_open;
    }
    text.clear();
    if (size.QuadPart > 0 && static_cast<unsigned long long>(size.QuadPart) > max_size) { // refused unread
        CloseHandle(file);
        return ReadResult::too_large;
    }
    if (size.QuadPart > 0) {
        try {
            text.resize(static_cast<size_t>(size.QuadPart));
        } catch (const std::exception &) { // too large to hold
            CloseHandle(file);
            return ReadResult::cannot_open;
        }
        size_t got = 0;
        while (got < text.size()) {
            const size_t left = text.size() - got;
            const DWORD ask = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
            DWORD n = 0;
            if (!ReadFile(file, text.data() + got, ask, &n, nullptr)) {
                CloseHandle(file);
                text.clear();
                return ReadResult::read_error;
            }
            if (n == 0) break;
            got += n;
        }
        text.resize(got);
    }
    CloseHandle(file);
    return ReadResult::ok;
}

static bool write_all(HANDLE file, const char *bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const size_t left = size - done;
        const DWORD ask = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!WriteFile(file, bytes + done, ask, &n, nullptr) || n == 0) return false;
        done += n;
    }
    return true;
}

// The system's reason for the last failure, in its own words ("The system
// cannot find the path specified."), or its number when it has none.
static bool failed_with(std::string &reason) {
    const DWORD error = GetLastError();
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
    reason = length > 0 ? std::string(text, length) : "system error " + std::to_string(error);
    return false;
}

// Tries for a fresh temporary file: it would take a very unlucky machine to
// meet this many names already taken.
constexpr int TEMPORARY_NAME_TRIES = 64;

// A name beside `path` that is most likely free: "NAME.XXXXXX", six letters
// or digits from the clock, the process and a count (CREATE_NEW makes sure).
static std::string temporary_name(const std::string &path) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t count = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // splitmix64 of the three, so that near values give unlike names
    uint64_t mix = static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
                   (++count * 0x9E3779B97F4A7C15u);
    mix = (mix ^ (mix >> 30)) * 0xBF58476D1CE4E5B9u;
    mix = (mix ^ (mix >> 27)) * 0x94D049BB133111EBu;
    mix ^= mix >> 31;
    std::string name = path + ".";
    for (int i = 0; i < 6; ++i, mix /= sizeof letters - 1) name += letters[mix % (sizeof letters - 1)];
    return name;
}

bool write_file_at(const std::string &path, const char *bytes, size_t size, std::string &reason) {
    // A new file of the game's own under a name of its own: CREATE_NEW never
    // opens a leftover, a link or another game's temporary file, and nothing
    // the game did not create is removed.
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < TEMPORARY_NAME_TRIES && file == INVALID_HANDLE_VALUE; ++tries) {
        temporary = temporary_name(path);
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return failed_with(reason);
    const size_t budget = file_write_budget(size);
    bool ok = write_all(file, bytes, budget) && budget == size && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // Write-through: the move is on disk when the call returns.
    if (!ok || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failed_with(reason);
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

//----------------------------------------------------------------------------------
// Kept files (kept_files.hpp)
//----------------------------------------------------------------------------------

// A folder, not a link (a reparse point) to one.
static bool is_plain_folder(const std::string &folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool make_kept_folder(const std::string &folder, std::string &reason) {
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return failed_with(reason);
    if (is_plain_folder(folder)) return true;
    reason = "not a folder";
    return false;
}

KeptRead read_kept_file(const std::string &folder, const std::string &name, size_t max_bytes, std::string &text) {
    text.clear();
    const std::string path = folder + "/" + name;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return KeptRead::missing;
    if (!is_plain_folder(folder) ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return KeptRead::not_regular;
    switch (read_file_at(path, text, max_bytes)) {
    case ReadResult::ok: return KeptRead::ok;
    case ReadResult::too_large: return KeptRead::too_large;
    default: return KeptRead::cannot_read;
    }
}

bool write_kept_file(const std::string &folder, const std::string &name, std::string_view text, std::string &reason) {
    if (!is_plain_folder(folder)) {
        reason = "not a folder";
        return false;
    }
    // A new file and MoveFileEx, which replaces a link under the name rather than following it.
    return write_file_at(folder + "/" + name, text.data(), text.size(), reason);
}
