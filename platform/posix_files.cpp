// posix_files.cpp: the save file on disk, in POSIX calls (both backends).
//
// The save is written exactly when a plain open of its name for writing would
// succeed, and into the file that open would write: through links to their
// final target, never into a file that is not writable or not a regular file.
// Where it can, it writes a temporary file beside the target, flushes it and
// renames it over the target, so a write that breaks off leaves the last good
// save in place.
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.hpp"
#include "platform_files.hpp"

namespace {

// Links followed before giving up, as the kernel does.
constexpr int MAX_LINK_HOPS = 40;

std::string directory_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a plain open of `path` reaches: the name itself, or the final
// target of the link it is, which need not exist yet (the open would create
// it). False, with errno set, for a loop of links or one that cannot be read.
bool final_target(const std::string &path, std::string &target) {
    target = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return false;
        link.resize(static_cast<size_t>(n));
        target = !link.empty() && link[0] == '/' ? link : directory_of(target) + link;
    }
    errno = ELOOP;
    return false;
}

bool fail_with(std::string &reason, const char *why) {
    reason = why;
    return false;
}

// Writes all bytes.
bool write_bytes(int fd, const char *bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes all bytes, or as many as the backend's budget allows: beyond it the
// write breaks off, as on a full disk.
bool write_all(int fd, const char *bytes, size_t size) {
    const size_t budget = file_write_budget(size);
    const bool written = write_bytes(fd, bytes, budget);
    if (budget < size) {
        errno = ENOSPC;
        return false;
    }
    return written;
}

void sync_directory_of(const std::string &path) {
    const std::string dir = directory_of(path);
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

enum class Replaced { yes, failed, no_temporary };

// The bytes into a fresh temporary file beside `target`, flushed, with the
// target's permission bits, then renamed over it. `failed` leaves the target as
// it was; `no_temporary` means the temporary file could not be made or renamed.
Replaced replace_through_temporary(const std::string &target, mode_t mode, const char *bytes, size_t size,
                                   std::string &reason) {
    const std::string temporary = target + ".tmp";
    // A fresh file of our own: a leftover, or a link planted under the name, is not written through.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Replaced::no_temporary;
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes, size) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        reason = std::strerror(saved_errno);
        ::unlink(temporary.c_str());
        return Replaced::failed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return Replaced::no_temporary;
    }
    sync_directory_of(target); // makes the rename itself durable
    return Replaced::yes;
}

bool write_in_place(int fd, const char *bytes, size_t size, std::string &reason) {
    if (::ftruncate(fd, 0) != 0 || !write_all(fd, bytes, size) || ::fsync(fd) != 0)
        return fail_with(reason, std::strerror(errno));
    return true;
}

} // namespace

ReadResult read_file_at(const std::string &path, std::string &text) {
    // Not blocking: a FIFO under the name must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ReadResult::cannot_open;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // a FIFO, device or directory is no save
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
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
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

bool write_file_at(const std::string &path, const char *bytes, size_t size, std::string &reason) {
    std::string target;
    if (!final_target(path, target)) return fail_with(reason, std::strerror(errno));
    // The open a plain write would make, without truncating: where it fails,
    // nothing is written. Not blocking, so a FIFO cannot hang the game.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return fail_with(reason, std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail_with(reason, std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail_with(reason, "not a regular file");
    }
    // A file with other names, or of another owner, can only stay what it is
    // when written in place: a new file would part the names or change the owner.
    bool written = false;
    if (st.st_nlink == 1 && st.st_uid == ::geteuid()) {
        switch (replace_through_temporary(target, st.st_mode & 07777, bytes, size, reason)) {
        case Replaced::yes: written = true; break;
        case Replaced::failed: ::close(fd); return false;
        case Replaced::no_temporary: break;
        }
    }
    if (!written) written = write_in_place(fd, bytes, size, reason);
    ::close(fd);
    return written;
}
