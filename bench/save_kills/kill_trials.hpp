// kill_trials.hpp: a game killed at random moments while it saves (and keeps
// best runs), and what each kill left of the save and of the kept best.
// Shared by the unit tests and the brenk_save_kills harness.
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
#include "kept_files.hpp"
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

// What a kill left: whole (either text), empty or damaged.
enum class Left { whole, empty, damaged };

// Forks a game that runs `play` (which never returns; as user `uid`, group
// `gid` where they are not -1 and the caller is root), kills it after a random
// wait of up to `max_wait_us`, and asks `judge` what it left; `trials` times.
template <class Play, class Judge>
Outcome kill_at_random(int trials, long max_wait_us, unsigned seed, long uid, long gid, Play play, Judge judge) {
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
            play();
            _exit(4);
        }
        const long wait = wait_us(random);
        const timespec pause{wait / 1000000, (wait % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(game, SIGKILL);
        int status = 0;
        ::waitpid(game, &status, 0);
        const Left left = judge();
        if (left == Left::empty) ++outcome.empty;
        if (left == Left::damaged) ++outcome.damaged;
    }
    return outcome;
}

// Starts a game that saves two records in turn, over and over, from `dir`
// (as user `uid`, group `gid` where they are not -1 and the caller is root);
// kills it after a random wait of up to `max_wait_us`, `trials` times; tells
// what the kills left that is neither of the two saves.
inline Outcome kill_while_saving(const std::string &dir, int trials, long max_wait_us, unsigned seed, long uid = -1,
                                 long gid = -1) {
    const Savefile a = with_progress(3), b = with_progress(4);
    const auto play = [&] {
        headless::reset();
        headless::set_save_dir(dir);
        for (long i = 0;; ++i) save_save(i % 2 ? &b : &a);
    };
    const auto judge = [&] {
        if (loads_as(dir, a) || loads_as(dir, b)) return Left::whole;
        std::FILE *file = std::fopen((dir + "/brenk_save").c_str(), "rb");
        const bool empty = file == nullptr || std::fgetc(file) == EOF;
        if (file != nullptr) std::fclose(file);
        return empty ? Left::empty : Left::damaged;
    };
    return kill_at_random(trials, max_wait_us, seed, uid, gid, play, judge);
}

// Starts a game that keeps a best run, the texts `first` and `second` in
// turn, as `dir`/brenk_ghosts/level_0.replay, and saves after each (as a
// confirmed pass does); kills it after a random wait of up to `max_wait_us`,
// `trials` times; tells what the kills left, of the kept best and of the save,
// that is neither of the two. The folder and a first best are there before.
inline Outcome kill_while_keeping(const std::string &dir, const std::string &first, const std::string &second,
                                  int trials, long max_wait_us, unsigned seed) {
    const Savefile a = with_progress(3), b = with_progress(4);
    const std::string folder = dir + "/brenk_ghosts";
    std::string reason;
    if (!make_kept_folder(folder, reason) || !write_kept_file(folder, "level_0.replay", first, reason))
        return Outcome{0, trials};
    const auto play = [&] {
        headless::reset();
        headless::set_save_dir(dir);
        for (long i = 0;; ++i) {
            std::string ignored;
            write_kept_file(folder, "level_0.replay", i % 2 ? first : second, ignored);
            save_save(i % 2 ? &b : &a);
        }
    };
    const auto judge = [&] {
        std::string kept;
        const KeptRead read = read_kept_file(folder, "level_0.replay", first.size() + second.size(), kept);
        const bool kept_whole = read == KeptRead::ok && (kept == first || kept == second);
        const bool saved_whole = loads_as(dir, a) || loads_as(dir, b);
        if (kept_whole && saved_whole) return Left::whole;
        return read == KeptRead::ok && kept.empty() ? Left::empty : Left::damaged;
    };
    return kill_at_random(trials, max_wait_us, seed, -1, -1, play, judge);
}

inline gid_t a_group_not_the_users() {
    const group *games = ::getgrnam("games");
    return games ? games->gr_gid : 60;
}

} // namespace kill_trials
