// hand.hpp: the hand we design levels for. A person moves the mouse in
// smooth strokes, changes direction a few times a second and holds each
// decision for a while; the solver searches only such input and the proofs are
// checked against the same limits.
#pragma once

#include <cmath>

#include "save.hpp"

struct HandLimits {
    float frame_time = 1.0f / 60.0f; // seconds per frame
    int hold_frames = 8;             // a decision (where the stroke heads) is kept at least this many frames
    float max_motion = 150.0f;       // raw mouse pixels per axis in one frame
    float max_change = 40.0f;        // raw mouse pixels per axis from one frame to the next
    int max_reversals = 6;           // changes of direction per axis in any one second
    double pass_share = 0.85;        // a proof lasts at most this share of the level's pass time
};

// 60 frames a second: 9,000 px/s of motion, 144,000 px/s² of change.
constexpr HandLimits SLOW_HAND_60{};

// The same hand at 144 frames a second, its limits held per second: 9,000 px/s
// is 62.5 px a frame, the same acceleration is 6.94 px of change a frame, and
// decisions last at least 133 ms.
constexpr HandLimits SLOW_HAND_144{1.0f / 144.0f, 19, 62.5f, 6.94f, 6, 0.85};

// Frames in one second at the limits' frame time (60 or 144).
inline int frames_per_second(const HandLimits &limits) { return static_cast<int>(1.0f / limits.frame_time + 0.5f); }

// The slow hand at `fps` frames a second (20 to 240), its limits held per
// second as at 144: 9,000 px/s of motion, 144,000 px/s² of change, decisions
// of at least 133 ms. At 60 and 144 it is the hand above.
inline HandLimits slow_hand_at(int fps) {
    if (fps == 60) return SLOW_HAND_60;
    if (fps == 144) return SLOW_HAND_144;
    HandLimits hand = SLOW_HAND_60;
    const float rate = static_cast<float>(fps);
    hand.frame_time = 1.0f / rate;
    hand.hold_frames = static_cast<int>(std::ceil(SLOW_HAND_60.hold_frames * rate / 60.0f - 1e-4f));
    hand.max_motion = SLOW_HAND_60.max_motion * 60.0f / rate;
    hand.max_change = SLOW_HAND_60.max_change * 3600.0f / (rate * rate);
    return hand;
}

// The rules a level keeps for the player holding that hand.
constexpr float PROOF_SENSITIVITY = Savefile{}.sensitivity; // a fresh save's
constexpr float FAIR_START_DISTANCE = 400.0f;               // units from the start to the nearest hazard, at least
constexpr double IDLE_SECONDS = 3.0;                        // a player who does nothing lives this long
constexpr float CARRIED_AIM_LENGTH = 300.0f;                // units: the aim a player may bring from another level
constexpr int CARRIED_AIM_DIRECTIONS = 8;                   // every 45 degrees
constexpr float WARNING_DISTANCE = 150.0f;  // a hazard this close to the body's centre path must be seen
constexpr double MIN_WARNING_SECONDS = 0.4; // from first sight to the closest approach: a reaction and a correction
constexpr double STILL_HAND_AFTER = 1.0;    // seconds of input before the mouse stops in the needs-the-hand test
constexpr float CLIMB_RISE = 1500.0f;       // units above an earlier low point
constexpr int CLIMBING_LEVELS = 3;          // levels whose route rises that far, at least
