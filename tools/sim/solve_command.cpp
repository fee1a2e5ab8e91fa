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

// The whole text must be one decimal number: "3x" and "" are refused. A number too large for
// `long` comes back as its extreme value and fails the range test. `level` is written only on
// success.
bool read_level(const char *text, int &level) {
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value >= LEVEL_COUNT) return false;
    level = static_cast<int>(value);
    return true;
}

// `level` -1: the whole game.
int solve(int level, const char *out, const SolveSettings &given) {
    // Returns 0 when the replay holds, 1 when no run was found or the check failed, 2 when the
    // file cannot be written.
    const bool whole_game = level < 0;
    SolveSettings settings = given;
    // Being set is enough, whatever the value; it replaces what the given settings say.
    settings.verbose = std::getenv("BRENK_SOLVE_VERBOSE") != nullptr;
    const std::string name = whole_game ? std::string("the whole game") : "level " + std::to_string(level);
    auto began = std::chrono::steady_clock::now();
    SolveResult result = whole_game ? solve_whole_game(settings) : solve_level(level, settings);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!result.found) {
        // Nothing has been written at this point, so an existing file at `out` keeps its contents.
        std::printf("%s: no run found in %.1f s; best %.0f of %.0f route units\n", name.c_str(), seconds,
                    result.best_progress, result.route_length);
        return 1;
    }
    // The replay must hold when the whole game plays it, frame by frame.
    PlayResult played = play_replay(result.replay);
    // The solver's own `Simulation` went out of scope when it returned, which matters because only
    // one may exist at a time. A failed check does not stop the file from being written; it only
    // shows in the output and the exit code.
    std::vector<std::string> failures = expectation_failures(result.replay, played);
    for (const std::string &failure : failures) std::printf("%s: replay check: %s\n", name.c_str(), failure.c_str());
    // Binary mode keeps the line ends as they are, so the file has the same bytes on every
    // platform.
    std::ofstream file(out, std::ios::binary);
    const HandLimits &hand = settings.hand;
    char limits[200];
    std::snprintf(limits, sizeof limits,
                  "# Hand: %d fps, decisions held %d frames, motion %g px, change %g px, %d reversals a second.\n",
                  frames_per_second(hand), hand.hold_frames, hand.max_motion, hand.max_change, hand.max_reversals);
    if (whole_game) {
        file << "# The whole game from the title with a fresh save, every level passed and\n"
                "# confirmed, back to the title: found by brenk-sim solve game.\n";
    } else {
        file << "# Level " << level << ": found by brenk-sim solve " << level << ".\n";
    }
    file << limits << write_replay(result.replay);
    // If the file could not be opened, the writes above did nothing and the stream is still in its
    // failed state, so one test here is enough.
    if (!file) {
        std::printf("cannot write %s\n", out);
        return 2;
    }
    for (const std::string &line : run_lines(played.runs, played.run_count)) std::printf("%s\n", line.c_str());
    std::printf("%s: %lld frames, searched in %.1f s\n", name.c_str(), static_cast<long long>(result.frames), seconds);
    return failures.empty() ? 0 : 1;
}

// Both bounds are allowed. "nan" fails the comparisons and "inf" the upper bound. `value` is
// overwritten even when the text is refused.
bool read_number(const char *text, double low, double high, double &value) {
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// The options of `solve` after LEVEL and OUT; false on anything it does not know.
bool read_solve_options(int argc, char **argv, SolveSettings &settings) {
    // Options come in pairs of name and value, so a name at the end without a value is refused.
    for (int i = 0; i < argc; i += 2) {
        std::string option = argv[i];
        double value = 0;
        if (i + 1 >= argc) return false;
        if (option == "--fps") {
            // The whole hand is replaced, so the order matters: `--hold 4 --fps 144` loses the 4,
            // while `--fps 144 --hold 4` keeps it.
            if (!read_number(argv[i + 1], 60, 144, value) || (value != 60 && value != 144)) return false;
            // The frame rate picks the slow hand for that rate; later options adjust it.
            settings.hand = value == 60 ? SLOW_HAND_60 : SLOW_HAND_144;
        } else if (option == "--hold") {
            // The upper bound matches the longest decision the search holds. A fraction is cut
            // off: 8.5 becomes 8.
            if (!read_number(argv[i + 1], 1, 32, value)) return false;
            settings.hand.hold_frames = static_cast<int>(value);
        } else if (option == "--motion") {
            if (!read_number(argv[i + 1], 1, 1000, value)) return false;
            settings.hand.max_motion = static_cast<float>(value);
        } else if (option == "--change") {
            // Must stay above zero, or the mouse could never change its motion and the solver's
            // wait for it to come to rest would not end.
            if (!read_number(argv[i + 1], 0.1, 1000, value)) return false;
            settings.hand.max_change = static_cast<float>(value);
        } else if (option == "--reversals") {
            // 7 is the most `advance_stroke` can keep track of; 0 forbids turning back on an axis
            // at all.
            if (!read_number(argv[i + 1], 0, 7, value)) return false;
            settings.hand.max_reversals = static_cast<int>(value);
        } else if (option == "--frame-time") {
            if (!read_number(argv[i + 1], 1.0 / 1000, 0.1, value)) return false;
            settings.hand.frame_time = static_cast<float>(value);
        } else if (option == "--share") {
            if (!read_number(argv[i + 1], 0.05, 1, value)) return false;
            settings.frame_budget_share = value;
        } else if (option == "--beam") {
            if (!read_number(argv[i + 1], 1, 100000, value)) return false;
            settings.beam_width = static_cast<int>(value);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

const char *level_command_usage() {
    return "brenk-sim solve LEVEL|game OUT [--fps 60|144] [--hold FRAMES] [--motion PX] [--change PX]\n"
           "                 [--reversals N] [--frame-time S] [--share X] [--beam N]\n"
           "       brenk-sim map LEVEL [REPLAY] OUT";
}

// Reads `argv[1]` at once, so the caller must have made sure there is a command.
int level_command(int argc, char **argv) {
    std::string command = argv[1];
    int level = 0;
    // Only `solve` takes "game"; `map game` goes on to `read_level`, which refuses it as not a
    // number.
    if (command == "solve" && argc >= 4 && std::string(argv[2]) == "game")
        level = -1;
    else if (argc < 4 || !read_level(argv[2], level)) {
        std::fprintf(stderr, "usage: %s\n", level_command_usage());
        return 2;
    }
    if (command == "solve") {
        SolveSettings settings;
        // The first four words are the program, the command, the level and the output, so the
        // options start at `argv[4]`.
        if (read_solve_options(argc - 4, argv + 4, settings)) return solve(level, argv[3], settings);
        std::fprintf(stderr, "usage: %s\n", level_command_usage());
        return 2;
    }
    // Four words mean no replay, five mean that `argv[3]` is one. The output is the last word in
    // both cases.
    if (command == "map" && argc <= 5) {
        Replay replay;
        bool with_replay = argc == 5;
        if (with_replay) {
            ReplayError error;
            if (!load_replay(argv[3], replay, error)) {
                std::fprintf(stderr, "%s\n", replay_error_text(argv[3], error).c_str());
                return 2;
            }
        }
        // Stays empty without a replay, and the map is then written with no paths.
        std::vector<std::vector<Vector2>> paths;
        if (with_replay) paths = body_paths(replay);
        return write_level_map(authored_level(level), paths, argv[argc - 1]) ? 0 : 1;
    }
    // Reached with a valid level but an unknown command, or with too many words for `map`.
    std::fprintf(stderr, "usage: %s\n", level_command_usage());
    return 2;
}
