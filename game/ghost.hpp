// ghost.hpp: a run raced as a ghost. Its replay is played again on a level and
// an avatar of its own by the gameplay's own procedures (move_avatar), never
// touching the player's Game, into a path by run time; the player's level
// view draws it behind the avatar where that run was at the same run time.
#pragma once

#include <cstdint>
#include <string>

#include "state.hpp"

// A ghost run longer than this many frames is not simulated: about 2.3 hours
// at 60 frames a second, far beyond any pass time. It bounds the work of
// preparing a ghost whatever its replay holds.
constexpr int64_t MAX_GHOST_FRAMES = 500'000;

// How a ghost's run begins: at the level start, as a reset leaves the avatar,
// with what the avatar carries into it.
struct GhostStart {
    float sensitivity = 0.32f;    // the save's, as stored
    Vector2 aim_offset{960, 540}; // as the reset left it
    bool hand_landed = false;     // the hand was down on a collider at the reset
};

enum class GhostEnd { running, passed, failed, died, unfinished };

// A ghost's run played frame by frame, as run_frame would play it from the
// reset on: the global keys it reacts to (F4, F1, Escape), the restart keys,
// move_avatar, then the verdict or the death of the world pass.
struct GhostSim {
    LevelEntry entry;          // for the pass time
    Level level;               // the level document, parsed
    Player player;             // the ghost's own avatar
    float sensitivity = 0.32f; // the save's, as stored
    bool captured = true;      // the ghost's own cursor capture
    int64_t clock_ns = 0;      // what the run's clock reads; the reset read 0
    int64_t run_start_ns = 0;  // as the reset read it
    GhostEnd end = GhostEnd::running;
    int64_t frames = 0;      // frames of the run so far
    int64_t run_time_ns = 0; // the verdict's time, or the clock when the run ended otherwise
    Ghost ghost;             // the path so far
    // The shapes near the avatar, in the level's order: a step tests only
    // shapes within reach of the body and hand, so it plays the same on them
    // as on the whole level, far faster on a crowded one. A step that reaches
    // toward the edge of `near_box` is played again on the whole level.
    bool use_near = true;
    Level near;
    Rectangle near_box{0, 0, 0, 0};
    bool near_made = false;
};

// The ghost's avatar at the level start; false when the document is not a level.
bool begin_ghost_sim(GhostSim &sim, const LevelEntry &entry, const GhostStart &start);

// One frame: its input, its frame time, and the clock when the frame gives
// it (else the clock advances by the frame time in whole nanoseconds).
// Returns whether the run goes on.
bool ghost_sim_frame(GhostSim &sim, const Input &input, float dt, bool has_clock, int64_t clock_ns);

// Where the ghost is at run time `run_ns`: between the two samples around it,
// in proportion; before its first sample at the first, after its last at the last.
void ghost_pose(const Ghost &ghost, int64_t run_ns, Vector2 &pos, Vector2 &hand);

// The run time the ghost is shown at: the clock since the reset while the
// run is under way, the verdict's time once it is judged.
int64_t ghost_race_time(const Game &game);

// The player's ghost behind the avatar, when there is one (PLAYING only).
void draw_ghost(const Game &game);

// The difference of a run to the ghost's, in hundredths of a second, rounded:
// "-0.42s" when faster, "+0.10s" when slower or as fast.
std::string ghost_difference_text(int64_t run_time_ns, int64_t ghost_time_ns);
