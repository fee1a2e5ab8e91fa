// solve.hpp: finds an input sequence that carries the body through a level
// along its authored route, and writes it as a replay.
//
// The search is a beam search over strokes of a person's hand (hand.hpp), run
// on the real gameplay step: every candidate holds one decision for the
// limits' hold frames, in which the mouse motion moves toward a target per
// axis, by at most the change limit from one frame to the next and never
// beyond the motion limit, at the default sensitivity. A candidate that would
// reverse an axis more often than the limit allows in any one second is
// dropped, as are dead ones and those whose body's circle overlaps a spike
// (the game tests a few points of it; the player sees all of it). Candidates are ranked by how far along the route
// they have come, counting their speed along it. The search is deterministic:
// the same level and settings give the same replay.
#pragma once

#include <cstdint>
#include <vector>

#include "hand.hpp"
#include "replay.hpp"
#include "state.hpp"

//----------------------------------------------------------------------------------
// The route and the hand, shared with the playtester
//----------------------------------------------------------------------------------

struct Route {
    std::vector<Vector2> points;
    std::vector<float> at; // route length at each point
};

Route make_route(std::vector<Vector2> points);

struct Standing {
    int segment = 0;
    float progress = 0; // route length up to the nearest point
    float lateral = 0;  // distance from it
    Vector2 direction{1, 0};
};

// Where `pos` stands on the route, looking only at the segment reached so far
// and the `ahead` after it, so that the route cannot be cut through a wall.
Standing stand(const Route &route, int segment, Vector2 pos, int ahead = 2);

// How far along the route a body has come: its progress, less a cost for its
// distance from the route, plus its speed along the route over `lookahead_seconds`.
float route_score(const Standing &standing, const Player &player, float lookahead_seconds);

// The body's circle (not only the points the game tests) clear of every spike triangle.
bool body_clear_of_spikes(const Level &level, Vector2 pos);

// The hand's recent history, enough to keep its reversals within the limit.
struct Stroke {
    Vector2 mouse{0, 0};            // the last frame's mouse motion
    int8_t sign[2] = {0, 0};        // the last non-zero direction per axis
    int64_t reversals[2][8] = {};   // frames of the latest reversals per axis, newest last
    int reversal_count[2] = {0, 0}; // how many of them are recorded (at most 8)
    int64_t frame = 0;              // frames played so far
};

// Moves the stroke on by one frame of `mouse`; false when an axis would
// reverse more often than `limits` allow in one second.
bool advance_stroke(Stroke &stroke, Vector2 mouse, const HandLimits &limits);

// The next frame's motion on one axis: toward `target` by at most the change limit.
float toward(float from, float target, const HandLimits &limits);

struct SolveSettings {
    HandLimits hand = SLOW_HAND_60;  // the input the search may use, and its frame time
    int beam_width = 150;            // candidates kept after each decision
    int per_place = 6;               // candidates kept per 32 x 32 cell of body positions, when capped
    float lookahead_seconds = 0.25f; // speed along the route counts for this much travel
    double frame_budget_share = 0.8; // a run may last this share of the pass time (levels with one):
                                     // aim below the hand's limit, for a margin
    int64_t frame_limit = 0;         // 0: from the pass time (or one minute for the final level)
    bool verbose = false;            // the best candidate of each generation on the error stream
};

struct SolveResult {
    bool found = false;
    Replay replay;            // the run, expecting its outcome; the final level adds a confirm
    int64_t frames = 0;       // frames of the run to the finish
    double best_progress = 0; // route units reached by the best candidate
    double route_length = 0;
};

// Searches level `level` (a table row) for a run to its finish. A few settings
// are tried in a fixed order and the first run found is kept: no cap on
// candidates per cell, then `per_place`, then both with a beam three times
// as wide.
SolveResult solve_level(int level, const SolveSettings &settings);

// The whole game from the title with a fresh save: the menus walked with
// keys, every level in table order searched from the state the game is in when
// it starts and confirmed, and back to the title.
SolveResult solve_whole_game(const SolveSettings &settings);

// The body's centre in every frame of the replay's runs (one polyline per
// run), as played by the real game.
std::vector<std::vector<Vector2>> body_paths(const Replay &replay);

// The distance from `point` to the nearest point of the polylines.
float distance_to_paths(Vector2 point, const std::vector<std::vector<Vector2>> &paths);
// A rectangle's distance from the paths: that of its centre or of the nearest
// of the points every eighth of each side.
float distance_to_paths(const Rectangle &r, const std::vector<std::vector<Vector2>> &paths);
