// solve_command.cpp: `brenk-sim solve` and `brenk-sim map`.
#include "solve_command.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "level_sources.hpp"
#include "map.hpp"
#include "runner.hpp"
#include "solve.hpp"

namespace {

bool read_level(const char *text, int &level) {
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value >= LEVEL_COUNT) return false;
    level = static_cast<int>(value);
    return true;
}

// `level` -1: the whole game.
int solve(int level, const char *out, int beam) {
    const bool whole_game = level < 0;
    SolveSettings settings;
    if (beam > 0) settings.beam_width = beam;
    settings.verbose = std::getenv("BRENK_SOLVE_VERBOSE") != nullptr;
    const std::string name = whole_game ? std::string("the whole game") : "level " + std::to_string(level);
    auto began = std::chrono::steady_clock::now();
    SolveResult result = whole_game ? solve_whole_game(settings) : solve_level(level, settings);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!result.found) {
        std::printf("%s: no run found in %.1f s; best %.0f of %.0f route units\n", name.c_str(), seconds,
                    result.best_progress, result.route_length);
        return 1;
    }
    // The replay must hold when the whole game plays it, frame by frame.
    PlayResult played = play_replay(result.replay);
    std::vector<std::string> failures = expectation_failures(result.replay, played);
    for (const std::string &failure : failures) std::printf("%s: replay check: %s\n", name.c_str(), failure.c_str());
    std::ofstream file(out, std::ios::binary);
    if (whole_game) {
        file << "# The whole game from the title with a fresh save, every level passed and\n"
                "# confirmed, back to the title: found by brenk-sim solve game.\n";
    } else {
        file << "# Level " << level << ": found by brenk-sim solve " << level << ".\n";
    }
    file << write_replay(result.replay);
    if (!file) {
        std::printf("cannot write %s\n", out);
        return 2;
    }
    for (size_t i = 0; i < played.runs.size(); ++i)
        std::printf("%s\n", describe_run(static_cast<int>(i) + 1, played.runs[i]).c_str());
    std::printf("%s: %lld frames, searched in %.1f s\n", name.c_str(), static_cast<long long>(result.frames), seconds);
    return failures.empty() ? 0 : 1;
}

} // namespace

const char *level_command_usage() {
    return "brenk-sim solve LEVEL|game OUT [BEAM]\n       brenk-sim map LEVEL [REPLAY] OUT";
}

int level_command(int argc, char **argv) {
    std::string command = argv[1];
    int level = 0;
    if (command == "solve" && argc >= 4 && std::string(argv[2]) == "game")
        level = -1;
    else if (argc < 4 || !read_level(argv[2], level)) {
        std::fprintf(stderr, "usage: %s\n", level_command_usage());
        return 2;
    }
    if (command == "solve" && argc <= 5) return solve(level, argv[3], argc == 5 ? std::atoi(argv[4]) : 0);
    if (command == "map" && argc <= 5) {
        Replay replay;
        bool with_replay = argc == 5;
        if (with_replay) {
            ReplayError error;
            if (!load_replay(argv[3], replay, error)) {
                std::fprintf(stderr, "%s:%d: %s\n", argv[3], error.line, error.message.c_str());
                return 2;
            }
        }
        std::vector<std::vector<Vector2>> paths;
        if (with_replay) paths = body_paths(replay);
        return write_level_map(authored_level(level), paths, argv[argc - 1]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s\n", level_command_usage());
    return 2;
}
