/* slow_io.c: preloaded under brenk_save_kills, it slows every call that
 * writes, cuts, flushes or renames a file by BRENK_SLOW_IO_MS milliseconds
 * (20 if unset), so a kill lands inside a save as often as on a busy disk. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static void slow_down(void) {
    const char *ms = getenv("BRENK_SLOW_IO_MS");
    const long wait = ms ? atol(ms) : 20;
    const struct timespec pause = {wait / 1000, (wait % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

#define SLOWED(ret, name, params, args)                                                                                \
    ret name params {                                                                                                  \
        static ret(*real) params;                                                                                      \
        if (!real) real = (ret(*) params)dlsym(RTLD_NEXT, #name);                                                      \
        slow_down();                                                                                                   \
        return real args;                                                                                              \
    }

SLOWED(ssize_t, write, (int fd, const void *buf, size_t n), (fd, buf, n))
SLOWED(ssize_t, pwrite, (int fd, const void *buf, size_t n, off_t at), (fd, buf, n, at))
SLOWED(ssize_t, pwrite64, (int fd, const void *buf, size_t n, off_t at), (fd, buf, n, at))
SLOWED(int, ftruncate, (int fd, off_t length), (fd, length))
SLOWED(int, ftruncate64, (int fd, off_t length), (fd, length))
SLOWED(int, fsync, (int fd), (fd))
SLOWED(int, renameat, (int from_dir, const char *from, int to_dir, const char *to), (from_dir, from, to_dir, to))
