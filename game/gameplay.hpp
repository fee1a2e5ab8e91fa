// gameplay.hpp: the avatar's movement, collision, hazards, the run clock,
// the verdict decision and the recording of progress (rules only: no drawing).
#pragma once

#include <cstdint>
#include <string>

#include "state.hpp"

//----------------------------------------------------------------------------------
// Movement constants: the feel of the game, in one place
//----------------------------------------------------------------------------------

constexpr float BODY_RADIUS = 32.0f;          // world units, collision
constexpr float HAND_RADIUS = 24.0f;          // world units, collision
constexpr float GRAVITY = 7500.0f;            // units/s^2
constexpr float VERTICAL_DRAG = 160.0f;       // units/s^2
constexpr float HORIZONTAL_FRICTION = 240.0f; // units/s^2
constexpr float AIM_PULL_THRESHOLD = 170.0f;  // units from the body
constexpr float AIM_PULL_RATE = 2.0f;         // fraction of the offset per second
constexpr float HAND_DEAD_ZONE = 1.0f;        // units
constexpr float HAND_FOLLOW_RATE = 10.0f;     // fraction of the distance per second
constexpr float DEAD_HAND_FALL_SPEED = 50.0f; // units/s
constexpr float ARM_LENGTH = 120.0f;          // units, the hand's leash
constexpr float HAND_SNAP_DISTANCE = 240.0f;  // units
constexpr float PUSH_GAIN = 15.0f;            // velocity per unit of hand or mouse motion
constexpr float VERTICAL_PUSH_DIVISOR = 3.0f;
constexpr float SIDE_MOUSE_PUSH_FACTOR = 0.5f;
constexpr float BODY_STEP_BACK = 1.0f; // units
constexpr float HAND_STEP_BACK = 0.1f; // units
// The most steps the step-backs of one resolution (the body's against every
// collider, or the hand's) take together, beyond the one step each contact
// takes: far more than any level needs, and a bound on a frame's work whatever
// the level's coordinates.
constexpr int MAX_STEP_BACK_STEPS = 100'000;
// Movement, hand and hazards take a longer frame as this long: past it the
// hand's follow overshoots the aim and a fall passes through floors. The run
// clock still measures the real time.
constexpr float MAX_STEP_TIME = 0.1f; // seconds

//----------------------------------------------------------------------------------
// Types
//----------------------------------------------------------------------------------

// The three kinds of contact the hand reports for one update.
struct HandContact {
    Vector2 hand;
    bool landed = false;
    bool side = false;
    bool ceiling = false;
};

//----------------------------------------------------------------------------------
// Procedures
//----------------------------------------------------------------------------------

// The gameplay step, once per frame on every screen: camera focus, restart
// keys, body, aim, hand, pushes, contact sounds, hand snap, hazards. A frame
// longer than MAX_STEP_TIME moves as one of MAX_STEP_TIME.
void update_player(Game &game, float dt);

// The sounds a step of the avatar may start: none for a run that is only
// simulated (a ghost); contact sounds only on the level view.
struct AvatarSounds {
    const Sounds *sounds = nullptr;
    bool contacts = false;
};

// The gameplay step past the view and the restart keys, on one avatar: body,
// aim (steered only while `captured`), hand, pushes, contact sounds, hand
// snap, hazards. It reads nothing but its arguments, so a second avatar (a
// ghost's) moves exactly as the player's would with the same input.
void move_avatar(Player &p, const Level &level, const Input &input, float sensitivity, bool captured, float frame_time,
                 const AvatarSounds &sounds);

// R, the middle button, Enter or Space this frame: the restart keys.
bool restart_pressed(const Input &input);

// The middle button, Enter or Space this frame: the confirm input of a verdict.
bool confirm_pressed(const Input &input);

// Puts the avatar at `start`, still and alive, its aim kept (or made usable
// again where it went to infinity or NaN): the avatar's part of a restart.
void reset_avatar(Player &p, Vector2 start);

// Puts body and hand at the level start, restarts the clock, captures the
// cursor. An aim or aim offset that is no longer finite starts over from its
// first value; finite ones are kept.
void reset_run(Game &game);

// Vertical rule: the body at candidate y overlapping any collider cancels the move.
bool body_overlaps_any(const Level &level, Vector2 pos);

// Horizontal rule: steps the candidate x back a whole unit at a time out of
// each overlapped collider in order; clears vel_x on any overlap.
float resolve_body_x(const Level &level, float old_x, float candidate_x, float y, float &vel_x);

// Resolves the hand against the colliders and reports its contact kinds.
HandContact collide_hand(const Level &level, Vector2 old_hand, Vector2 new_hand);

// Whether any of the body's nine sample points lies inside the spike, by
// raylib's point-in-triangle test (asked only where its answer is not surely no).
bool spike_touches_body(const Spike &spike, Vector2 pos);

// Lava, spikes, then the finish, for the body at its current position.
// Dying also drops a finish at once (the world pass would drop it later in
// the frame anyway), so the gameplay step alone leaves a consistent state.
void check_hazards(Game &game);
// The same for one avatar; lava and spikes sound only when `sounds` is given.
void check_avatar_hazards(Player &p, const Level &level, const Sounds *sounds);

// What a finished run comes to in this frame.
struct Verdict {
    bool final_level = false; // "THE END" has no verdict texts and always counts as passed
    bool passed = false;
    bool confirmed = false; // a confirm input this frame
};

// The verdict of a finished run, in the world pass: the run's time is taken
// on the first judged frame, then the pass and the confirm input are decided.
Verdict judge_run(Game &game);

// The verdict's consequence, after its texts are drawn: without a confirm the
// clock stops; a confirmed pass records the reward and leaves for the level
// list; a confirmed fail starts the level over on the same screen.
void settle_run(Game &game, const Verdict &verdict);

// A run time in seconds: whole seconds plus the remaining nanoseconds.
double run_seconds(int64_t run_time_ns);

// A run passes when the level's pass time is strictly greater than its time.
bool run_passes(const LevelEntry &level, int64_t run_time_ns);

// A world coordinate as a text position: truncated toward zero like a cast,
// held at a billion units either way (and NaN at 0) where the cast would overflow.
int truncate_to_int(float value);

// "Time: 3.45s" and its kin: the first four characters of the seconds, cut, not rounded.
std::string format_run_time(int64_t run_time_ns);

// Raises the stored progress to `code` when that is higher, then saves.
void record_progress(Game &game, int32_t code);
