// posix_files.cpp: the save file on disk, in POSIX calls (both backends).
//
// The save is written exactly when a plain open of its name for writing would
// succeed, and into the file that open reaches: the kernel follows the links
// (so its own protections of links in shared folders hold), never into a file
// that is not writable or not a regular file. Where it can, it writes a
// temporary file of its own beside the file opened ("brenk_save.XXXXXX",
// created exclusively), gives it that file's owner, group and permission bits,
// flushes it and renames it over it, so a write that breaks off leaves the
// last good save in place and two games saving at once each put down a whole
// file. Where it cannot (other names for the file, an owner or group the new
// file cannot take, a folder it cannot write, extended attributes or an access
// list a new file would lose), it writes in place without ever cutting the
// file short first: at every moment the file holds a whole save. It never
// opens, replaces or removes a file it did not create but the save itself.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include "kept_files.hpp"
#include "platform.hpp"
#include "platform_files.hpp"

namespace {

// The permission bits of a new save, before the umask: what a plain create would ask for.
constexpr mode_t NEW_FILE_MODE = 0644;

// Opens of the save tried while another game keeps replacing it under us.
constexpr int OPEN_TRIES = 8;

// A file written in place is padded with blanks to its old length before it is
// cut; one this much longer than the new text (no save the game reads is)
// has its new text put over its start instead.
constexpr size_t IN_PLACE_PAD_LIMIT = size_t(1) << 20;

// Leftover temporary files older than this, and open in no game, are removed
// by the next save.
constexpr time_t STALE_TEMPORARY_S = 24 * 60 * 60;
// Folder entries looked at for leftovers, at most, in one save.
constexpr int STALE_SCAN_ENTRIES = 4096;

std::string directory_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool fail_with(std::string &reason, const char *why) {
    reason = why;
    return false;
}

// Writes all bytes at `offset`.
bool write_bytes_at(int fd, const char *bytes, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes all bytes at `offset`, or as many as `budget` allows: beyond it the
// write breaks off, as on a full disk.
bool write_budgeted_at(int fd, const char *bytes, size_t size, off_t offset, size_t budget) {
    const size_t allowed = budget < size ? budget : size;
    const bool written = write_bytes_at(fd, bytes, allowed, offset);
    if (allowed < size) {
        errno = ENOSPC;
        return false;
    }
    return written;
}

// A folder held open: the names in it stay those of the folder the save was
// found in, whatever its path comes to name meanwhile.
struct Folder {
    int fd = -1;
    std::string name; // the save's name in it
};

bool open_folder(const std::string &dir, Folder &folder) {
    folder.fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder.fd >= 0;
}

void close_folder(Folder &folder) {
    if (folder.fd >= 0) ::close(folder.fd);
    folder.fd = -1;
}

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The folder and name of the file the kernel opened as `fd` (`st` its status):
// a link's final target as the kernel's own walk found it. False where the
// system does not tell, or the name no longer stands for that file.
bool folder_of_opened(int fd, const struct stat &st, Folder &folder) {
#if defined(__linux__)
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    std::string real(4096, '\0');
    const ssize_t n = ::readlink(proc, real.data(), real.size());
    if (n <= 0 || static_cast<size_t>(n) >= real.size() || real[0] != '/') return false;
    real.resize(static_cast<size_t>(n));
    const size_t slash = real.rfind('/');
    folder.name = real.substr(slash + 1);
    if (folder.name.empty() || !open_folder(slash == 0 ? "/" : real.substr(0, slash), folder)) return false;
    struct stat named;
    if (::fstatat(folder.fd, folder.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(named, st))
        return true;
    close_folder(folder);
    return false;
#else
    (void)fd, (void)st, (void)folder;
    return false;
#endif
}

// Whether the file carries extended attributes (an access list among them),
// which a new file in its place would not have.
bool has_extended_attributes(int fd) {
#if defined(__linux__)
    return ::flistxattr(fd, nullptr, 0) > 0;
#else
    (void)fd;
    return false;
#endif
}

// Tries for a fresh temporary file: it would take a very unlucky machine to
// meet this many names already taken.
constexpr int TEMPORARY_NAME_TRIES = 64;
constexpr char TEMPORARY_LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t TEMPORARY_SUFFIX = 6;

// A name beside `name` that no file has yet: "NAME.XXXXXX", six letters or digits drawn at random.
std::string temporary_name(const std::string &name) {
    unsigned char noise[TEMPORARY_SUFFIX];
    if (::getentropy(noise, sizeof noise) != 0) { // not expected; the clock and the process differ enough
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mix = (static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec)) ^
                       (static_cast<uint64_t>(::getpid()) << 32);
        for (unsigned char &byte : noise) byte = static_cast<unsigned char>(mix >>= 8);
    }
    std::string temporary = name + ".";
    for (unsigned char byte : noise) temporary += TEMPORARY_LETTERS[byte % (sizeof TEMPORARY_LETTERS - 1)];
    return temporary;
}

bool is_temporary_name_of(const std::string &candidate, const std::string &name) {
    if (candidate.size() != name.size() + 1 + TEMPORARY_SUFFIX || candidate.compare(0, name.size(), name) != 0 ||
        candidate[name.size()] != '.')
        return false;
    for (size_t i = name.size() + 1; i < candidate.size(); ++i)
        if (std::strchr(TEMPORARY_LETTERS, candidate[i]) == nullptr || candidate[i] == '\0') return false;
    return true;
}

// A new file of the game's own in `folder`, created exclusively under a name
// of its own (never a leftover, a link or another game's temporary file),
// with the mode a plain create would give, and locked while the game holds it
// (so a later save can tell a leftover from one being written). Returns its
// descriptor, or -1 with errno set.
int create_temporary(const Folder &folder, std::string &temporary) {
    for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        temporary = temporary_name(folder.name);
        const int fd =
            ::openat(folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NEW_FILE_MODE);
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Removes the temporary file, if the name still stands for the file the game made.
void remove_temporary(const Folder &folder, const std::string &temporary, const struct stat &own) {
    struct stat st;
    if (::fstatat(folder.fd, temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, own))
        ::unlinkat(folder.fd, temporary.c_str(), 0);
}

// Temporary files of the save's name that a killed game left behind: regular
// files of this user's with one name, untouched for a day and locked by no
// game, are removed. Anything else under such a name stays.
void remove_stale_temporaries(const Folder &folder) {
    const int dup_fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup_fd < 0) return;
    DIR *dir = ::fdopendir(dup_fd);
    if (dir == nullptr) {
        ::close(dup_fd);
        return;
    }
    const time_t now = std::time(nullptr);
    int looked = 0;
    for (const dirent *entry; looked < STALE_SCAN_ENTRIES && (entry = ::readdir(dir)) != nullptr; ++looked) {
        const std::string candidate = entry->d_name;
        if (!is_temporary_name_of(candidate, folder.name)) continue;
        struct stat st;
        if (::fstatat(folder.fd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_nlink != 1 || now - st.st_mtime < STALE_TEMPORARY_S)
            continue;
        const int fd = ::openat(folder.fd, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened;
        // The lock held to the removal: a game that opens it now finds it gone.
        if (::fstat(fd, &opened) == 0 && same_file(opened, st) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            remove_temporary(folder, candidate, opened);
        ::close(fd);
    }
    ::closedir(dir);
}

enum class Replaced { yes, failed, no_temporary };

// The bytes into a fresh temporary file in `folder`, flushed, then renamed
// over the save's name there. When the save exists (`old` is its status), the
// new file takes its owner, group and permission bits first; where it cannot
// keep them, nothing is replaced (`no_temporary`). `failed` leaves the save as
// it was; `no_temporary` means the temporary file could not be made, kept or renamed.
Replaced replace_through_temporary(const Folder &folder, const struct stat *old, const char *bytes, size_t size,
                                   std::string &reason) {
    std::string temporary;
    const int fd = create_temporary(folder, temporary);
    if (fd < 0) return Replaced::no_temporary;
    struct stat own;
    if (::fstat(fd, &own) != 0) {
        ::close(fd);
        ::unlinkat(folder.fd, temporary.c_str(), 0); // just made, under a name no one else takes
        return Replaced::no_temporary;
    }
    // The owner and group first: a change of owner clears the set-id bits.
    const bool kept = old == nullptr || ((own.st_uid == old->st_uid && own.st_gid == old->st_gid) ||
                                         ::fchown(fd, old->st_uid, old->st_gid) == 0);
    if (!kept || (old != nullptr && ::fchmod(fd, old->st_mode & 07777) != 0)) {
        ::close(fd);
        remove_temporary(folder, temporary, own);
        return Replaced::no_temporary;
    }
    bool ok = write_budgeted_at(fd, bytes, size, 0, file_write_budget(size)) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    if (!ok) {
        reason = std::strerror(saved_errno);
        remove_temporary(folder, temporary, own);
        ::close(fd);
        return Replaced::failed;
    }
    // Renamed while still open and locked, so no other game's sweep takes it.
    const bool renamed = ::renameat(folder.fd, temporary.c_str(), folder.fd, folder.name.c_str()) == 0;
    if (!renamed) remove_temporary(folder, temporary, own);
    ok = ::close(fd) == 0;
    if (!renamed) return Replaced::no_temporary;
    ::fsync(folder.fd); // makes the rename itself durable
    if (!ok) {
        reason = std::strerror(errno);
        return Replaced::failed;
    }
    remove_stale_temporaries(folder);
    return Replaced::yes;
}

// The new text over the old, never cutting the file short first. Where the new
// text is longer the file first grows by blanks (a full disk refuses that
// before a byte of the old save is touched, and the file is cut back); then
// the new text, padded with blanks to the old length, goes over the old in one
// write; then the file is cut to the new length. Killed at any moment, the
// file holds the old save or the new one, with blanks after it at most, which
// a JSON reader passes over. `old_size` is the file's length now.
bool write_in_place(int fd, off_t old_size, const char *bytes, size_t size, std::string &reason) {
    const size_t old = old_size > 0 ? static_cast<size_t>(old_size) : 0;
    const size_t budget = file_write_budget(size > old ? size - old : 0);
    if (size > old) {
        const std::string blanks(size - old, ' ');
        if (!write_budgeted_at(fd, blanks.data(), blanks.size(), old_size, budget)) {
            const int error = errno;
            if (::ftruncate(fd, old_size) == 0) ::fsync(fd);
            return fail_with(reason, std::strerror(error));
        }
    }
    std::string text(bytes, size);
    if (old > size && old - size <= IN_PLACE_PAD_LIMIT) text.append(old - size, ' ');
    if (!write_bytes_at(fd, text.data(), text.size(), 0) || ::fsync(fd) != 0)
        return fail_with(reason, std::strerror(errno));
    if (old > size && (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fsync(fd) != 0))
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
    for (int tries = 0; tries < OPEN_TRIES; ++tries) {
        // The open a plain write would make, without creating or truncating:
        // where it fails, nothing is written. Not blocking, so a FIFO cannot
        // hang the game.
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat named;
        if (fd < 0 && errno == ENOENT && ::lstat(path.c_str(), &named) != 0 && errno == ENOENT) {
            // No save yet: it appears whole, by a rename, so no reader meets it empty.
            Folder folder;
            folder.name = name_of(path);
            if (open_folder(directory_of(path), folder)) {
                const Replaced replaced = replace_through_temporary(folder, nullptr, bytes, size, reason);
                close_folder(folder);
                if (replaced == Replaced::yes) return true;
                if (replaced == Replaced::failed) return false;
            }
            errno = ENOENT;
        }
        if (fd < 0 && errno == ENOENT) {
            // A link to no file yet, or no folder for a temporary file: the
            // plain create decides, the kernel following the link.
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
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
        if (st.st_nlink == 0) { // replaced since it was opened (another game saving at once): the name again
            ::close(fd);
            continue;
        }
        // A file with other names, or with attributes a new file would lose,
        // can only stay what it is when written in place. So can one whose
        // owner or group the new file could not take, or in a folder with no
        // room for a new file.
        bool written = false;
        Folder folder;
        if (st.st_nlink == 1 && !has_extended_attributes(fd) && folder_of_opened(fd, st, folder)) {
            const Replaced replaced = replace_through_temporary(folder, &st, bytes, size, reason);
            close_folder(folder);
            if (replaced == Replaced::failed) {
                ::close(fd);
                return false;
            }
            written = replaced == Replaced::yes;
        }
        if (!written) written = write_in_place(fd, st.st_size, bytes, size, reason);
        ::close(fd);
        return written;
    }
    return fail_with(reason, "the save kept being replaced by another game");
}

//----------------------------------------------------------------------------------
// Kept files (kept_files.hpp)
//----------------------------------------------------------------------------------

namespace {

// The folder itself, not a link to one.
int open_kept_folder(const std::string &folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

bool make_kept_folder(const std::string &folder, std::string &reason) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return fail_with(reason, std::strerror(errno));
    const int fd = open_kept_folder(folder);
    if (fd < 0) return fail_with(reason, errno == ELOOP || errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    ::close(fd);
    return true;
}

KeptRead read_kept_file(const std::string &folder, const std::string &name, size_t max_bytes, std::string &text) {
    text.clear();
    const int dir = open_kept_folder(folder);
    if (dir < 0) return errno == ENOENT ? KeptRead::missing : KeptRead::not_regular;
    // Never through a link, never blocking on a FIFO or a device.
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int open_error = errno;
    ::close(dir);
    if (fd < 0)
        return open_error == ENOENT                         ? KeptRead::missing
               : open_error == ELOOP || open_error == ENXIO ? KeptRead::not_regular
                                                            : KeptRead::cannot_read;
    struct stat st;
    KeptRead result = KeptRead::ok;
    if (::fstat(fd, &st) != 0) {
        result = KeptRead::cannot_read;
    } else if (!S_ISREG(st.st_mode)) {
        result = KeptRead::not_regular;
    } else if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
        result = KeptRead::too_large;
    } else {
        char chunk[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = KeptRead::cannot_read;
                break;
            }
            if (n == 0) break;
            if (static_cast<size_t>(n) > max_bytes - text.size()) { // it grew since it was measured
                result = KeptRead::too_large;
                break;
            }
            text.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (result != KeptRead::ok) text.clear();
    return result;
}

bool write_kept_file(const std::string &folder, const std::string &name, std::string_view text, std::string &reason) {
    Folder kept;
    kept.fd = open_kept_folder(folder);
    if (kept.fd < 0)
        return fail_with(reason, errno == ELOOP || errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    kept.name = name;
    // A new file with a plain create's mode, whatever the name held before.
    const Replaced replaced = replace_through_temporary(kept, nullptr, text.data(), text.size(), reason);
    if (replaced == Replaced::no_temporary && reason.empty()) reason = std::strerror(errno != 0 ? errno : EIO);
    close_folder(kept);
    return replaced == Replaced::yes;
}
