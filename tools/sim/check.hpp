// check.hpp: the figures that hold a level to its player: a fair start, fair
// warning of the hazards near the route, a hand a person has, a margin on the
// pass time, how far the route climbs, and a route that needs the hand.
// `brenk-sim check` prints them; the level tests hold the rules with them.
//
// Distances are from the body's centre (the route is the path of the centre)
// to the nearest point of a hazard's shape: the spike's triangle or the lava
// rectangle, 0 inside. The body's radius is not subtracted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hand.hpp"
#include "replay.hpp"

// One hazard of a level: spike `index` or lava rectangle `index`.
struct HazardRef {
    HazardKind kind = HazardKind::spike;
    int index = -1; // -1: none
};

// "spike", "lava".
const char *hazard_kind_name(HazardKind kind);

// "spike 12", "lava 3", "none".
std::string hazard_name(HazardRef hazard);

float distance_to_spike(Vector2 point, const Spike &spike);
// The deepest the body's circle at `pos` reaches into any spike triangle (0 when clear).
float spike_overlap(const Level &level, Vector2 pos);
float distance_to_rectangle(Vector2 point, const Rectangle &rectangle);
float distance_to_hazard(Vector2 point, const Level &level, HazardRef hazard);

struct NearestHazard {
    HazardRef hazard;
    float distance = 0; // infinite when the level has no hazard
};
NearestHazard nearest_hazard(const Level &level, Vector2 point);

// What the player sees. The camera centres `focus` in the 1920 x 1080 layer at
// CAMERA_ZOOM; the lens samples that layer at 0.5 + asin(d sin(a / 2)) / pi
// along the direction of each screen point (a the LENS_APERTURE_DEGREES, d the
// point's distance from the screen's centre, the screen's edges at 1). A world
// point is in view when the screen point that samples it lies on the screen:
// with the game's lens, up to 746.7 units either side of the focus and 420
// above and below, reaching 817.8 and 460 toward the corners.
bool point_in_lensed_view(Vector2 focus, Vector2 point);
// Any part of the hazard's shape in view (the colliders drawn over it are not
// taken into account).
bool hazard_in_lensed_view(Vector2 focus, const Level &level, HazardRef hazard);

// The embedded document of table row `level`, parsed.
Level table_level(int level);

// The slow-hand limits of a frame time (1/60 or 1/144); false for any other.
bool limits_for_frame_time(float frame_time, HandLimits &limits);

//----------------------------------------------------------------------------------
// A player who does nothing
//----------------------------------------------------------------------------------

struct IdleRun {
    bool carried = false;    // false: the fresh aim offset of a new program
    float angle_degrees = 0; // direction of the carried offset, y downward
    float frame_time = 0;
    bool survived = false; // alive after IDLE_SECONDS
    double died_after = 0; // seconds, when not
};

// `start level N` with no input for IDLE_SECONDS: the fresh aim offset, then
// offsets of CARRIED_AIM_LENGTH every 360 / CARRIED_AIM_DIRECTIONS degrees.
std::vector<IdleRun> idle_runs(int level, float frame_time);

//----------------------------------------------------------------------------------
// The hand in a replay
//----------------------------------------------------------------------------------

// Per axis (x, y) over a stretch of frames. A reversal is a change of the sign
// of the axis's motion (frames without motion on the axis are skipped). A
// decision is a frame in which, on either axis, the frame-to-frame change of
// motion starts (from none) or changes its sign (changes under MOUSE_ROUNDING
// count as none); a hand that holds its
// decisions shows them at least that many frames apart.
struct HandFigures {
    int64_t frames = 0;
    double seconds = 0;
    double reversals_mean[2] = {0, 0}; // per second over the stretch
    int reversals_peak[2] = {0, 0};    // most in any one second of frames
    float max_motion = 0;              // raw pixels, either axis
    float max_change = 0;              // raw pixels from one frame to the next (from rest before the first)
    int64_t shortest_hold = -1;        // frames between decisions; -1 with fewer than two
    bool keys = false;                 // a key or button pressed in the stretch
    bool one_frame_time = true;        // every frame has the first frame's time
    float frame_time = 0;
};

// A change of mouse motion smaller than this (raw pixels) is the rounding of
// a float sum, not a decision, and the change limit is held to within it.
constexpr double MOUSE_ROUNDING = 1e-3;

// `window` is the frames of one second.
HandFigures hand_figures(const std::vector<FrameInput> &frames, int window);

bool change_within_limit(float change, const HandLimits &limits);

// Each limit of `limits` (and the proof sensitivity) the figures break; keys are the caller's.
std::vector<std::string> hand_failures(const HandFigures &hand, const HandLimits &limits, float sensitivity);

// Every frame of the replay, spans unrolled.
std::vector<FrameInput> replay_frames(const Replay &replay);

//----------------------------------------------------------------------------------
// A proof: a replay that passes a level
//----------------------------------------------------------------------------------

struct Warning {
    HazardRef hazard;
    float distance = 0;        // at the closest approach
    int64_t closest_frame = 0; // frames into the run
    int64_t first_seen = -1;   // frames into the run; -1: not seen before the closest approach
    double seconds = 0;        // from the first frame in view to the closest approach
};

struct ProofFigures {
    int level = 0;
    bool limits_known = false; // the frame time is 1/60 or 1/144
    HandLimits limits;
    float sensitivity = 0;
    bool starts_level = false;             // `start level` of this level
    Outcome outcome = Outcome::unfinished; // the first run
    double run_seconds = 0;
    double pass_time = 0;
    double share = 0;                            // run_seconds / pass_time
    HandFigures hand;                            // over the first run's frames
    float rise = 0;                              // the largest rise of the body above an earlier low point in the run
    std::vector<Warning> warnings;               // hazards within WARNING_DISTANCE of the route, in level order
    Outcome still_outcome = Outcome::unfinished; // the mouse still after STILL_HAND_AFTER
    bool still_passes = false;
    // The drawn body against the spikes: the deepest the body's circle reaches
    // into a spike triangle in the run (0 when it stays clear), which spike and when.
    float spike_overlap = 0;
    int spike_index = -1;
    int64_t spike_frame = 0;
    // The mouse still after each whole second of the run: the first such
    // second after which the body leaves the box of the level's colliders
    // (0 when it never does), and where it left.
    int escape_after = 0;
    Vector2 escape_at{0, 0};
    // Along the way: how far from the body's path the farthest hazard (a
    // spike's tip, the nearest of a lava rectangle's sampled points) and the
    // farthest collider lie, and which they are.
    float far_hazard = 0;
    HazardRef far_hazard_ref;
    float far_collider = 0;
    int far_collider_index = -1;
};

// The levels carry nothing dumped out of the way to make up a count: every
// hazard lies within ALONG_HAZARD of the body's path, every collider within
// ALONG_COLLIDER.
constexpr float ALONG_HAZARD = 600.0f;
constexpr float ALONG_COLLIDER = 1500.0f;

ProofFigures check_proof(int level, const Replay &replay);

// The rules, for telling their failures apart.
enum class Rule {
    FAIR_START,  // no hazard near the start
    IDLE,        // a player who does nothing lives
    PASS,        // the proof passes its level within its share of the pass time
    HAND,        // the proof's input keeps the hand's limits, and no key inside the run
    WARNING,     // hazards near the route are seen in time
    NEEDS_HAND,  // the level does not pass with the mouse still
    SPIKE_CLEAR, // the body's circle stays clear of every spike triangle
    IN_WORLD,    // with the mouse still after any second, the body stays within the colliders' box
    ALONG,       // every hazard and collider lies near the body's path
};

struct RuleFailure {
    Rule rule;
    std::string text; // a sentence with the figures
};

// The rules the proof breaks; empty when it keeps them all.
std::vector<RuleFailure> proof_failures(const ProofFigures &proof);

struct LevelFigures {
    int level = 0;
    NearestHazard start_hazard;
    std::vector<IdleRun> idle_60, idle_144;
};

LevelFigures check_level(int level);

std::vector<RuleFailure> level_failures(const LevelFigures &figures);

// "fresh" or "aim 300 at 45°".
std::string idle_name(const IdleRun &run);
