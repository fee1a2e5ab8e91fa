// runner.hpp: the headless game driven frame by frame, with its runs told
// apart: a run starts at a reset on the level view and ends at the verdict (or
// the final level's finish), at death, on leaving the level view, at the next
// reset, or when the frames run out.
//
// The game and the headless backend are process-wide, so one Simulation at a
// time.
#pragma once

#include <cstdint>
#include <filesystem>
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

struct Simulation {
    Game game;
    std::filesystem::path save_dir; // a fresh directory, removed with the simulation
    int64_t frames_played = 0;
    std::vector<RunRecord> runs;
    bool in_run = false;
    RunRecord current;
    int64_t run_start_ns = 0;
    int64_t resets_seen = 0;

    Simulation() = default;
    Simulation(const Simulation &) = delete;
    Simulation &operator=(const Simulation &) = delete;
    ~Simulation();
};

// A fresh headless machine and save directory; start-up; the sensitivity; then
// the replay's start: a level started as the level list does it, or the title.
// Returns false when start-up fails.
bool sim_begin(Simulation &sim, const Replay &replay);

// One frame through run_frame, then the run bookkeeping.
void sim_step(Simulation &sim, const FrameInput &input);

// Closes a run still under way as unfinished.
void sim_end(Simulation &sim);

struct PlayResult {
    bool started = false;
    std::vector<RunRecord> runs;
    int32_t progress_code = 0; // DO_NOT_CHANGE at the end
    int64_t frames = 0;
    Player player; // as the last frame left it
};

// Plays a whole replay.
PlayResult play_replay(const Replay &replay);

// Each way the result falls short of the replay's expectation; empty when it holds.
std::vector<std::string> expectation_failures(const Replay &replay, const PlayResult &result);

// "run 1: level 9, finished, 12.345678900 s, 741 frames"
std::string describe_run(int number, const RunRecord &run);
