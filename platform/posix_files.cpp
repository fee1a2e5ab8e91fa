// posix_files.cpp: the save file on disk, in POSIX calls (both backends).
//
// The save is written exactly when a plain open of its name for writing would
// succeed, and into the file that open would write: through links to their
// final target, never into a file that is not writable or not a regular file.
// Where it can, it writes a temporary file of its own beside the target
// ("brenk_save.XXXXXX", created exclusively), gives it the target's owner,
// group and permission bits, flushes it and renames it over the target, so a
// write that breaks off leaves the last good save in place and two games
// saving at once each put down a whole file. It never opens, replaces or
// removes a file it did not create but the save itself.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform.hpp"
#include "platform_files.hpp"

namespace {

// Links followed before giving up, as the kernel does.
constexpr int MAX_LINK_HOPS = 40;

// The permission bits of a new save, before the umask: what a plain create would ask for.
constexpr mode_t NEW_FILE_MODE = 0644;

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

// Tries for a fresh temporary file: it would take a very unlucky machine to
// meet this many names already taken.
constexpr int TEMPORARY_NAME_TRIES = 64;

// A name beside `target` that no file has yet: "NAME.XXXXXX", six letters or digits drawn at random.
std::string temporary_name(const std::string &target) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[6];
    if (::getentropy(noise, sizeof noise) != 0) { // not expected; the clock and the process differ enough
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mix = (static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec)) ^
                       (static_cast<uint64_t>(::getpid()) << 32);
        for (unsigned char &byte : noise) byte = static_cast<unsigned char>(mix >>= 8);
    }
    std::string name = target + ".";
    for (unsigned char byte : noise) name += letters[byte % (sizeof letters - 1)];
    return name;
}

// A new file of the game's own beside `target`, created exclusively under a
// name of its own (never a leftover, a link or another game's temporary
// file), with the mode a plain create would give. Returns its descriptor, or
// -1 with errno set.
int create_temporary(const std::string &target, std::string &temporary) {
    for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        temporary = temporary_name(target);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NEW_FILE_MODE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Removes the temporary file, if the name still stands for the file the game made.
void remove_temporary(const std::string &temporary, const struct stat &own) {
    struct stat st;
    if (::lstat(temporary.c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino)
        ::unlink(temporary.c_str());
}

enum class Replaced { yes, failed, no_temporary };

// The bytes into a fresh temporary file beside `target`, flushed, then renamed
// over it. When the target exists (`old` is its status), the new file takes its
// owner, group and permission bits first; where it cannot keep them, nothing
// is replaced (`no_temporary`). `failed` leaves the target as it was;
// `no_temporary` means the temporary file could not be made, kept or renamed.
Replaced replace_through_temporary(const std::string &target, const struct stat *old, const char *bytes, size_t size,
                                   std::string &reason) {
    std::string temporary;
    const int fd = create_temporary(target, temporary);
    if (fd < 0) return Replaced::no_temporary;
    struct stat own;
    if (::fstat(fd, &own) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str()); // just made, under a name no one else takes
        return Replaced::no_temporary;
    }
    // The owner and group first: a change of owner clears the set-id bits.
    const bool kept = old == nullptr || ((own.st_uid == old->st_uid && own.st_gid == old->st_gid) ||
                                         ::fchown(fd, old->st_uid, old->st_gid) == 0);
    if (!kept || (old != nullptr && ::fchmod(fd, old->st_mode & 07777) != 0)) {
        ::close(fd);
        remove_temporary(temporary, own);
        return Replaced::no_temporary;
    }
    bool ok = write_all(fd, bytes, size) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        reason = std::strerror(saved_errno);
        remove_temporary(temporary, own);
        return Replaced::failed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        remove_temporary(temporary, own);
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

ReadResult read_file_at(const std::string &path, std::string &text, size_t max_size) {
    // Not blocking: a FIFO under the name must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ReadResult::cannot_open;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // a FIFO, device or directory is no save
        ::close(fd);
        return ReadResult::cannot_open;
    }
    text.clear();
    if (st.st_size > 0 && static_cast<uintmax_t>(st.st_size) > max_size) { // refused unread
        ::close(fd);
        return ReadResult::too_large;
    }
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
    // The open a plain write would make, without creating or truncating: where
    // it fails, nothing is written. Not blocking, so a FIFO cannot hang the game.
    int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // No save yet: it appears whole, by a rename, so no reader meets it empty.
        switch (replace_through_temporary(target, nullptr, bytes, size, reason)) {
        case Replaced::yes: return true;
        case Replaced::failed: return false;
        case Replaced::no_temporary: break;
        }
        // No temporary file here: the plain open decides.
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
    }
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
    // A file with other names can only stay what it is when written in place:
    // a new file would part the names. So can one whose owner or group the new
    // file could not take. A file with no name left was replaced since it was
    // opened (another game saving at once): the name gets the new file too,
    // never the old one truncated under a reader.
    bool written = false;
    if (st.st_nlink <= 1) {
        switch (replace_through_temporary(target, &st, bytes, size, reason)) {
        case Replaced::yes: written = true; break;
        case Replaced::failed: ::close(fd); return false;
        case Replaced::no_temporary: break;
        }
    }
    if (!written) written = write_in_place(fd, bytes, size, reason);
    ::close(fd);
    return written;
}
