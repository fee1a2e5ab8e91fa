// save_kills: kills a game at random moments while it saves, for each way a
// save comes to be written, and prints how many saves each mode left empty or
// damaged. Run with bench/save_kills/run.sh, which adds the slowed-I/O modes.
//
//   brenk_save_kills [TRIALS [MAX_WAIT_US]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "kill_trials.hpp"

namespace {

struct Mode {
    const char *name;
    bool needs_root;
    bool unprivileged; // the game runs as "nobody"
    // Makes the save in `dir` one of this mode; false where the system cannot.
    bool (*prepare)(const std::string &dir, uid_t uid, gid_t gid);
};

const Mode modes[] = {
    {"replaced by a new file", false, false, [](const std::string &, uid_t, gid_t) { return true; }},
    {"hard-linked", false, false,
     [](const std::string &dir, uid_t, gid_t) {
         return ::link((dir + "/brenk_save").c_str(), (dir + "/b").c_str()) == 0;
     }},
    {"shared with a group the player cannot give", true, true,
     [](const std::string &dir, uid_t uid, gid_t gid) {
         const std::string save = dir + "/brenk_save";
         return ::chown(dir.c_str(), uid, gid) == 0 &&
                ::chown(save.c_str(), 0, kill_trials::a_group_not_the_users()) == 0 && ::chmod(save.c_str(), 0666) == 0;
     }},
    {"in a folder the player cannot write", true, true,
     [](const std::string &dir, uid_t uid, gid_t gid) {
         return ::chown((dir + "/brenk_save").c_str(), uid, gid) == 0 && ::chmod(dir.c_str(), 0755) == 0;
     }},
    {"with extended attributes", false, false,
     [](const std::string &dir, uid_t, gid_t) {
         return ::setxattr((dir + "/brenk_save").c_str(), "user.brenk", "1", 1, 0) == 0;
     }},
};

} // namespace

int main(int argc, char **argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 300;
    const long max_wait_us = argc > 2 ? std::atol(argv[2]) : 3000;
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    std::printf("%-44s %7s %6s %8s\n", "mode", "kills", "empty", "damaged");
    int bad = 0;
    for (const Mode &mode : modes) {
        if (mode.needs_root && ::geteuid() != 0) {
            std::printf("%-44s (needs root)\n", mode.name);
            continue;
        }
        char pattern[] = "/tmp/brenk_kills_XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return 2;
        const std::string dir = pattern;
        ::chmod(dir.c_str(), 0755);
        headless::reset();
        headless::set_save_dir(dir);
        const Savefile first = kill_trials::with_progress(3);
        save_save(&first);
        if (!mode.prepare(dir, nobody, nogroup)) {
            std::printf("%-44s (this file system cannot)\n", mode.name);
        } else {
            const kill_trials::Outcome left = kill_trials::kill_while_saving(
                dir, trials, max_wait_us, 1, mode.unprivileged ? nobody : -1, mode.unprivileged ? nogroup : -1);
            std::printf("%-44s %7d %6d %8d\n", mode.name, trials, left.empty, left.damaged);
            bad += left.empty + left.damaged;
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // A best run kept beside the save, and the save after it, as a confirmed pass does both.
    {
        char pattern[] = "/tmp/brenk_kills_XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return 2;
        const std::string dir = pattern;
        headless::reset();
        headless::set_save_dir(dir);
        const Savefile first_save = kill_trials::with_progress(3);
        save_save(&first_save);
        std::string first = "brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n";
        std::string second = first;
        for (int i = 0; i < 4000; ++i) second += std::to_string(i % 7 + 1) + " 1/144 -12.5 3 0\n";
        const kill_trials::Outcome left = kill_trials::kill_while_keeping(dir, first, second, trials, max_wait_us, 2);
        std::printf("%-44s %7d %6d %8d\n", "a kept best, then the save", trials, left.empty, left.damaged);
        bad += left.empty + left.damaged;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return bad == 0 ? 0 : 1;
}
