// kill_trials.hpp: a game killed at random moments while it saves, and what
// each kill left of the save. Shared by the save's unit tests and the
// brenk_save_kills harness.
#pragma once

#include <csignal>
#include <cstdio>
#include <random>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "headless.hpp"
#include "save.hpp"

namespace kill_trials {

inline Savefile with_progress(int value) {
    Savefile save;
    save.progress_code = progress_codes[value];
    return save;
}

// Whether the save in `dir` loads as `expected` (an empty or broken file loads as the defaults).
inline bool loads_as(const std::string &dir, const Savefile &expected) {
    headless::reset();
    headless::set_save_dir(dir);
    Savefile loaded;
    loaded.progress_code = -1; // a file that is not a save leaves this
    load_save(&loaded);
    return loaded.progress_code == expected.progress_code && loaded.volume == expected.volume;
}

struct Outcome {
    int empty = 0;   // the file held nothing
    int damaged = 0; // neither save, but not empty: cut, mixed or broken
};

// Starts a game that saves two records in turn, over and over, from `dir`
// (as user `uid`, group `gid` where they are not -1 and the caller is root);
// kills it after a random wait of up to `max_wait_us`, `trials` times; tells
// what the kills left that is neither of the two saves.
inline Outcome kill_while_saving(const std::string &dir, int trials, long max_wait_us, unsigned seed, long uid = -1,
                                 long gid = -1) {
    const Savefile a = with_progress(3), b = with_progress(4);
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> wait_us(0, max_wait_us);
    Outcome outcome;
    for (int trial = 0; trial < trials; ++trial) {
        std::fflush(nullptr);
        const pid_t game = ::fork();
        if (game < 0) {
            ++outcome.damaged;
            continue;
        }
        if (game == 0) {
            ::alarm(60);
            if (uid >= 0 && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(gid)) != 0 ||
                 ::setuid(static_cast<uid_t>(uid)) != 0))
                _exit(3);
            headless::reset();
            headless::set_save_dir(dir);
            for (long i = 0;; ++i) save_save(i % 2 ? &b : &a);
        }
        const long wait = wait_us(random);
        const timespec pause{wait / 1000000, (wait % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(game, SIGKILL);
        int status = 0;
        ::waitpid(game, &status, 0);
        if (loads_as(dir, a) || loads_as(dir, b)) continue;
        std::FILE *file = std::fopen((dir + "/brenk_save").c_str(), "rb");
        const bool empty = file == nullptr || std::fgetc(file) == EOF;
        if (file != nullptr) std::fclose(file);
        ++(empty ? outcome.empty : outcome.damaged);
    }
    return outcome;
}

inline gid_t a_group_not_the_users() {
    const group *games = ::getgrnam("games");
    return games ? games->gr_gid : 60;
}

} // namespace kill_trials
