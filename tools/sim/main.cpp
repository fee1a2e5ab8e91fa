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
    std::fprintf(stderr, "%s\n", replay_error_text(path, error).c_str());
    return false;
}

int play(const std::string &path) {
    Replay replay;
    if (!load(path, replay)) return EXIT_UNREADABLE;
    PlayResult result = play_replay(replay);
    std::fputs(play_report(path, replay, result).c_str(), stdout);
    return expectation_failures(replay, result).empty() ? EXIT_HOLDS : EXIT_FAILS;
}

int trace(const std::string &path, long every) {
    Replay replay;
    if (!load(path, replay)) return EXIT_UNREADABLE;
    Simulation sim;
    if (!sim_begin(sim, replay)) return EXIT_FAILS;
    std::printf("%s\n", trace_heading().c_str());
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count; ++i) {
            sim_step(sim, span.input);
            if (sim.frames_played % every != 0) continue;
            std::printf("%s\n", trace_line(sim.frames_played, sim.game.player).c_str());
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
