// runner.hpp: the headless game driven frame by frame, with its runs told
// apart (runs.hpp).
//
// The game and the headless backend are process-wide, so one Simulation at a
// time.
#pragma once

#include "runs.hpp"

struct Simulation : RunLog {
    Game game;

    Simulation() = default;
    Simulation(const Simulation &) = delete;
    Simulation &operator=(const Simulation &) = delete;
};

// A fresh headless machine with its save in memory; start-up; the replay's save;
// then the replay's start: a level started as the level list does it, or the
// title. Returns false when start-up fails. A replay that expects runs must
// outlive the steps: each run is held to them as it ends.
bool sim_begin(Simulation &sim, const Replay &replay);

// One frame through run_frame (at the frame's clock reading, when it gives one),
// then the run bookkeeping.
void sim_step(Simulation &sim, const FrameInput &input);

// Closes a run still under way as unfinished.
void sim_end(Simulation &sim);

// Plays a whole replay.
PlayResult play_replay(const Replay &replay);
