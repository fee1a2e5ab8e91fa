// brenk-sim: the game without a window, for replays.
//
//   brenk-sim play REPLAY...   plays each replay; prints every run; exit 0 when
//                              every expectation holds, 1 when one does not,
//                              2 when a replay cannot be read
//   brenk-sim trace REPLAY [N] plays the replay and prints the avatar every N
//                              frames (default 1): body, velocities, hand, aim
//   brenk-sim format REPLAY    prints the replay in its plain form (equal
//                              adjacent lines merged, numbers written shortest)
//   brenk-sim check LEVEL [REPLAY...]
//                              the level's figures for its player (check.hpp)
//                              and each proof's, and the level's row of the
//                              figures table (figures.hpp); exit 0 when every
//                              rule holds, 1 when one does not, 2 on unreadable
//                              input
//   brenk-sim solve|map ...    the level tools of solve_command.hpp
//   brenk-sim playtest LEVEL ... a player who errs, over many trials (playtest.hpp)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.hpp"
#include "figures.hpp"
#include "runner.hpp"
#ifndef BRENK_SIM_REPLAYS_ONLY // the Node.js build: no zlib for the level maps, no worker processes to play with
#include "playtest.hpp"
#include "solve_command.hpp"
#endif

namespace {

constexpr int EXIT_HOLDS = 0;
constexpr int EXIT_FAILS = 1;
constexpr int EXIT_UNREADABLE = 2;

int usage() {
    std::fprintf(
        stderr,
        "usage: brenk-sim play REPLAY...\n       brenk-sim trace REPLAY [EVERY]\n       brenk-sim format REPLAY\n"
        "       brenk-sim check LEVEL [REPLAY...]\n       %s\n       %s\n",
#ifndef BRENK_SIM_REPLAYS_ONLY
        level_command_usage(), playtest_usage());
#else
        "(solve, map and playtest: in the desktop build)", "");
#endif
    return EXIT_UNREADABLE;
}

bool load(const std::string &path, Replay &replay) {
    ReplayError error;
    if (!load_replay(path, replay, error)) {
        std::fprintf(stderr, "%s\n", replay_error_text(path, error).c_str());
        return false;
    }
    if (replay.cut_line > 0) std::fprintf(stderr, "%s\n", replay_cut_note(path, replay).c_str());
    return true;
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
    for (const std::string &line : run_lines(sim.runs, sim.run_count)) std::printf("%s\n", line.c_str());
    return EXIT_HOLDS;
}

const char *verdict(bool holds) { return holds ? "ok" : "FAILS"; }

void print_idle(const char *label, const std::vector<IdleRun> &runs) {
    bool all = true;
    std::string text;
    for (const IdleRun &run : runs) {
        all = all && run.survived;
        char part[64];
        if (run.survived)
            std::snprintf(part, sizeof part, "%s lives", idle_name(run).c_str());
        else
            std::snprintf(part, sizeof part, "%s dies at %.3f s", idle_name(run).c_str(), run.died_after);
        text += (text.empty() ? "" : ", ") + std::string(part);
    }
    std::printf("  idle %.0f s at %s: %s  %s\n", IDLE_SECONDS, label, text.c_str(), verdict(all));
}

// The figures of one proof, one line each; false when a rule fails.
bool print_proof(int level, const std::string &path, const ProofFigures &p) {
    const bool holds_all = proof_failures(p).empty();
    std::printf("%s\n", path.c_str());
    if (!p.starts_level) std::printf("  start: not level %d  FAILS\n", level);
    std::printf("  frame time: %s s (%s)  %s\n", format_replay_float(p.limits.frame_time).c_str(),
                p.limits_known
                    ? (p.limits.frame_time == SLOW_HAND_60.frame_time ? "slow hand at 60 fps" : "slow hand at 144 fps")
                    : "no hand limits for it",
                verdict(p.limits_known && p.hand.one_frame_time));
    std::printf("  sensitivity: %g  %s\n", p.sensitivity, verdict(p.sensitivity == PROOF_SENSITIVITY));
    std::printf("  run: %s in %.3f s of %.2f s, share %.1f %% (at most %.0f %%)  %s\n", outcome_name(p.outcome),
                p.run_seconds, p.pass_time, 100 * p.share, 100 * p.limits.pass_share,
                verdict(p.outcome == Outcome::passed && p.share <= p.limits.pass_share));
    const char *axis[2] = {"x", "y"};
    for (int a = 0; a < 2; ++a)
        std::printf("  reversals %s: mean %.2f/s, peak %d in one second (at most %d)  %s\n", axis[a],
                    p.hand.reversals_mean[a], p.hand.reversals_peak[a], p.limits.max_reversals,
                    verdict(p.hand.reversals_peak[a] <= p.limits.max_reversals));
    std::printf("  largest motion: %g px a frame (at most %g)  %s\n", p.hand.max_motion, p.limits.max_motion,
                verdict(p.hand.max_motion <= p.limits.max_motion));
    std::printf("  largest change: %g px from frame to frame (at most %g)  %s\n", p.hand.max_change,
                p.limits.max_change, verdict(change_within_limit(p.hand.max_change, p.limits)));
    if (p.hand.shortest_hold >= 0)
        std::printf("  shortest hold: %lld frames between decisions (at least %d)  %s\n",
                    static_cast<long long>(p.hand.shortest_hold), p.limits.hold_frames,
                    verdict(p.hand.shortest_hold >= p.limits.hold_frames));
    else
        std::printf("  shortest hold: fewer than two decisions  ok\n");
    std::printf("  keys inside the run: %s  %s\n", p.hand.keys ? "yes" : "none", verdict(!p.hand.keys));
    std::printf("  biggest rise: %.1f units above an earlier low point\n", p.rise);
    double least = -1;
    for (const Warning &w : p.warnings) {
        bool holds = w.first_seen >= 0 && w.seconds >= MIN_WARNING_SECONDS;
        if (w.first_seen >= 0)
            std::printf("  warning %s: passed at %.1f units, in view %.3f s before (frames %lld to %lld)  %s\n",
                        hazard_name(w.hazard).c_str(), w.distance, w.seconds, static_cast<long long>(w.first_seen),
                        static_cast<long long>(w.closest_frame), verdict(holds));
        else
            std::printf("  warning %s: passed at %.1f units, never in view before  FAILS\n",
                        hazard_name(w.hazard).c_str(), w.distance);
        double seconds = w.first_seen >= 0 ? w.seconds : 0;
        least = least < 0 ? seconds : std::min(least, seconds);
    }
    if (least >= 0)
        std::printf("  least warning: %.3f s over %zu hazards within %.0f units (at least %.1f s)  %s\n", least,
                    p.warnings.size(), WARNING_DISTANCE, MIN_WARNING_SECONDS, verdict(least >= MIN_WARNING_SECONDS));
    else
        std::printf("  least warning: no hazard within %.0f units of the route  ok\n", WARNING_DISTANCE);
    if (p.spike_overlap > 0)
        std::printf("  body's circle and the spikes: %.1f units into spike %d at %.3f s  FAILS\n", p.spike_overlap,
                    p.spike_index, static_cast<double>(p.spike_frame) * p.limits.frame_time);
    else
        std::printf("  body's circle and the spikes: clear  ok\n");
    if (p.escape_after > 0)
        std::printf("  mouse still after any second: after %d s the body leaves the world at (%.0f, %.0f)  FAILS\n",
                    p.escape_after, p.escape_at.x, p.escape_at.y);
    else
        std::printf("  mouse still after any second: the body stays within the colliders' box  ok\n");
    if (p.far_hazard_ref.index >= 0)
        std::printf("  farthest hazard from the path: %s at %.0f units (at most %.0f)  %s\n",
                    hazard_name(p.far_hazard_ref).c_str(), p.far_hazard, ALONG_HAZARD,
                    verdict(p.far_hazard <= ALONG_HAZARD));
    if (p.far_collider_index >= 0)
        std::printf("  farthest collider from the path: collider %d at %.0f units (at most %.0f)  %s\n",
                    p.far_collider_index, p.far_collider, ALONG_COLLIDER, verdict(p.far_collider <= ALONG_COLLIDER));
    std::printf("  mouse still after %.0f s: %s  %s\n", STILL_HAND_AFTER,
                p.still_passes ? "passes" : outcome_name(p.still_outcome), verdict(!p.still_passes));
    return holds_all;
}

int check(int argc, char **argv) {
    char *end = nullptr;
    long level = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || level < 0 || level >= FINAL_LEVEL_INDEX) {
        std::fprintf(stderr, "check: the level is a timed row of the level table, 0 to %d, not \"%s\"\n",
                     FINAL_LEVEL_INDEX - 1, argv[2]);
        return EXIT_UNREADABLE;
    }
    std::vector<Replay> replays(static_cast<size_t>(argc - 3));
    for (int i = 3; i < argc; ++i)
        if (!load(argv[i], replays[static_cast<size_t>(i - 3)])) return EXIT_UNREADABLE;

    const int n = static_cast<int>(level);
    LevelFigures figures = check_level(n);
    std::printf("level %d (pass time %.2f s)\n", n, level_table()[n].pass_time);
    std::printf("  nearest hazard to the start: %s at %.1f units (at least %.0f)  %s\n",
                hazard_name(figures.start_hazard.hazard).c_str(), figures.start_hazard.distance, FAIR_START_DISTANCE,
                verdict(figures.start_hazard.distance >= FAIR_START_DISTANCE));
    print_idle("60 fps", figures.idle_60);
    print_idle("144 fps", figures.idle_144);
    bool holds = level_failures(figures).empty();
    std::vector<ProofFigures> proofs;
    for (const Replay &replay : replays) proofs.push_back(check_proof(n, replay));
    std::vector<const ProofFigures *> in_table;
    for (size_t i = 0; i < proofs.size(); ++i) {
        holds = print_proof(n, argv[i + 3], proofs[i]) && holds;
        in_table.push_back(&proofs[i]);
    }
    std::string heading = figures_heading();
    for (size_t at = 0, next; at < heading.size(); at = next + 1) {
        next = heading.find('\n', at);
        std::printf("table heading: %s\n", heading.substr(at, next - at).c_str());
    }
    std::printf("table row: %s", figures_row(figures, in_table).c_str());
    std::printf("%s\n", holds ? "every rule holds" : "a rule fails");
    return holds ? EXIT_HOLDS : EXIT_FAILS;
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
    if (command == "check") return check(argc, argv);
#ifndef BRENK_SIM_REPLAYS_ONLY
    if (command == "solve" || command == "map") return level_command(argc, argv);
    if (command == "playtest") return playtest_command(argc, argv);
#endif
    if (command == "format" && argc == 3) {
        Replay replay;
        if (!load(argv[2], replay)) return EXIT_UNREADABLE;
        std::fputs(write_replay(replay).c_str(), stdout);
        return EXIT_HOLDS;
    }
    return usage();
}
