// brenk-sim: the game without a window, for replays.
//
//   brenk-sim play REPLAY...   plays each replay; prints every run; exit 0 when
//                              every expectation holds, 1 when one does not,
//                              2 when a replay cannot be read
//   brenk-sim trace REPLAY [N] plays the replay and prints the avatar every N
//                              frames (default 1): body, velocities, hand, aim
//   brenk-sim format REPLAY    prints the replay in its plain form (equal
//                              adjacent lines merged, numbers written shortest)
//   brenk-sim solve|map ...    the level tools of solve_command.hpp
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runner.hpp"
#include "solve_command.hpp"

namespace {

constexpr int EXIT_HOLDS = 0;
constexpr int EXIT_FAILS = 1;
constexpr int EXIT_UNREADABLE = 2;

int usage() {
    std::fprintf(
        stderr,
        "usage: brenk-sim play REPLAY...\n       brenk-sim trace REPLAY [EVERY]\n       brenk-sim format REPLAY\n"
        "       %s\n",
        level_command_usage());
    return EXIT_UNREADABLE;
}

bool load(const std::string &path, Replay &replay) {
    ReplayError error;
    if (load_replay(path, replay, error)) return true;
    if (error.line > 0)
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), error.line, error.message.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message.c_str());
    return false;
}

int play(const std::string &path) {
    Replay replay;
    if (!load(path, replay)) return EXIT_UNREADABLE;
    PlayResult result = play_replay(replay);
    std::printf("%s\n", path.c_str());
    for (size_t i = 0; i < result.runs.size(); ++i)
        std::printf("  %s\n", describe_run(static_cast<int>(i) + 1, result.runs[i]).c_str());
    std::printf("  %lld frames, progress code %d\n", static_cast<long long>(result.frames), result.progress_code);
    std::vector<std::string> failures = expectation_failures(replay, result);
    for (const std::string &f : failures) std::printf("  FAILS: %s\n", f.c_str());
    if (failures.empty()) std::printf("  expectation holds\n");
    return failures.empty() ? EXIT_HOLDS : EXIT_FAILS;
}

int trace(const std::string &path, long every) {
    Replay replay;
    if (!load(path, replay)) return EXIT_UNREADABLE;
    Simulation sim;
    if (!sim_begin(sim, replay)) return EXIT_FAILS;
    std::printf("frame pos_x pos_y vel_x vel_y hand_x hand_y aim_x aim_y flags\n");
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count; ++i) {
            sim_step(sim, span.input);
            if (sim.frames_played % every != 0) continue;
            const Player &p = sim.game.player;
            std::printf("%lld %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %s%s%s%s\n",
                        static_cast<long long>(sim.frames_played), p.pos.x, p.pos.y, p.vel_x, p.vel_y, p.hand.x,
                        p.hand.y, p.aim.x, p.aim.y, p.hand_landed ? "L" : "-", p.prev_side ? "S" : "-",
                        p.prev_ceiling ? "C" : "-", p.dead ? "D" : (p.finished ? "F" : "-"));
        }
    sim_end(sim);
    for (size_t i = 0; i < sim.runs.size(); ++i)
        std::printf("%s\n", describe_run(static_cast<int>(i) + 1, sim.runs[i]).c_str());
    return EXIT_HOLDS;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return usage();
    std::string command = argv[1];
    if (command == "play") {
        int worst = EXIT_HOLDS;
        for (int i = 2; i < argc; ++i) {
            int status = play(argv[i]);
            if (status > worst) worst = status;
        }
        return worst;
    }
    if (command == "trace" && (argc == 3 || argc == 4)) {
        long every = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 1;
        return trace(argv[2], every < 1 ? 1 : every);
    }
    if (command == "solve" || command == "map") return level_command(argc, argv);
    if (command == "format" && argc == 3) {
        Replay replay;
        if (!load(argv[2], replay)) return EXIT_UNREADABLE;
        std::fputs(write_replay(replay).c_str(), stdout);
        return EXIT_HOLDS;
    }
    return usage();
}
