// runs.hpp: the runs of a played replay, told apart frame by frame: a run
// starts at a reset on the level view and ends at the verdict (or the final
// level's finish), at death, on leaving the level view, at the next reset, or
// when the frames run out. Shared by brenk-sim (headless) and the game's own
// --replay and --record: whichever backend is linked gives the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay.hpp"
#include "shell.hpp"

struct RunRecord {
    int level = -1; // table row; -1 for a level document of the replay's own
    Outcome outcome = Outcome::unfinished;
    int64_t run_time_ns = 0; // the verdict's time; for other ends the run clock so far
    int64_t frames = 0;      // frames from the run's reset to its end
    int64_t first_frame = 0; // frames played before the run began
};

// A session keeps its first runs and its last ones whole and only counts
// those between: a replay that restarts in every frame has ten million runs.
constexpr size_t FIRST_RUNS_KEPT = 100;
constexpr size_t LAST_RUNS_KEPT = 100;
// Runs that differ from the expected ones: the first are kept to be told, the
// rest counted.
constexpr size_t DIFFERING_RUNS_KEPT = 100;

// A run that is not the one expected in its place.
struct DifferingRun {
    int64_t index = 0; // 0-based, among all the runs
    ExpectedRun expected;
    RunRecord got;
};

// The bookkeeping of runs beside a game.
struct RunLog {
    int64_t frames_played = 0;
    int64_t run_count = 0; // every run that ended
    // Every run while there are at most FIRST_RUNS_KEPT + 2 * LAST_RUNS_KEPT;
    // beyond that the first FIRST_RUNS_KEPT and at least the last
    // LAST_RUNS_KEPT (kept_run finds one).
    std::vector<RunRecord> runs;
    // Each run is held to the expected one in its place as it ends (the
    // replay's, which outlives the log; none when null).
    const std::vector<ExpectedRun> *expected = nullptr;
    std::vector<DifferingRun> differing; // the first DIFFERING_RUNS_KEPT
    int64_t differing_count = 0;
    bool in_run = false;
    RunRecord current;
    int64_t run_start_ns = 0;
    // The run clock's start as the last frame left it: reset_run starts the
    // clock afresh, so a new value is a reset (empty: the next look is one).
    std::optional<int64_t> run_start_seen;
};

// On a game just started up: the replay's save (its sensitivity, and the rest
// when it gives it), then its start: a level started as the level list does
// it, or the title as it is; then its aim offset, when it carries one. The
// log begins here; when the replay expects runs, the log holds each run to
// them as it ends, so the replay must outlive the log's frames.
void apply_replay_start(Game &game, RunLog &log, const Replay &replay);

// The log begins on a game as it stands (a session played from its first frame).
void begin_run_log(RunLog &log, const Game &game);

// After each frame: counts it, and notes which run began and which ended and how.
// Reads the clock only when a run ends.
void log_frame(RunLog &log, const Game &game);

// Closes a run still under way as unfinished.
void end_run_log(RunLog &log);

struct PlayResult {
    bool started = false;
    int64_t run_count = 0;
    std::vector<RunRecord> runs; // as RunLog keeps them
    std::vector<DifferingRun> differing;
    int64_t differing_count = 0;
    int32_t progress_code = 0; // the save's progress code at the end
    int64_t frames = 0;
    Player player; // as the last frame left it
};

// The result of a log at its end.
void take_runs(PlayResult &result, const RunLog &log);

// Run `index` (0-based) of those a log kept, or null when it was only counted.
const RunRecord *kept_run(const std::vector<RunRecord> &runs, int64_t run_count, int64_t index);

// Each way the result falls short of the replay's expectation, a replay
// stopped before its last frame among them; empty when it holds.
std::vector<std::string> expectation_failures(const Replay &replay, const PlayResult &result);

// "run 1: level 9, finished, 12.345678900 s, 741 frames"
std::string describe_run(int number, const RunRecord &run);

// One line a run (describe_run), each run when there are at most
// FIRST_RUNS_KEPT + LAST_RUNS_KEPT; else the first ones, a line that counts
// those left out ("runs 101 to 9999900: 9999800 runs, not shown"), and the
// last ones.
std::vector<std::string> run_lines(const std::vector<RunRecord> &runs, int64_t run_count);

// What `brenk-sim play` prints for one replay: the path, each run, the frames
// and progress code, then each failure or "expectation holds".
std::string play_report(const std::string &path, const Replay &replay, const PlayResult &result);

// "FILE:LINE: what is wrong", or "FILE: what is wrong" for the whole file.
std::string replay_error_text(const std::string &path, const ReplayError &error);

// "FILE:LINE: ..." about the unfinished last line the reader left out; empty
// when the replay ended whole.
std::string replay_cut_note(const std::string &path, const Replay &replay);

// The avatar trace of `brenk-sim trace`: a heading line, then one line per frame.
std::string trace_heading();
std::string trace_line(int64_t frame, const Player &player);
