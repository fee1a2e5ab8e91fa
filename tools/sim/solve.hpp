// solve.hpp: finds an input sequence that carries the body through a level
// along its authored route, and writes it as a replay.
//
// The search is a beam search over strokes of a person's hand (hand.hpp), run
// on the real gameplay step: every candidate holds one decision for the
// limits' hold frames, in which the mouse motion moves toward a target per
// axis, by at most the change limit from one frame to the next and never
// beyond the motion limit, at the default sensitivity. A candidate that would
// reverse an axis more often than the limit allows in any one second is
// dropped, as are dead ones. Candidates are ranked by how far along the route
// they have come, counting their speed along it. The search is deterministic:
// the same level and settings give the same replay.
#pragma once

#include <cstdint>
#include <vector>

#include "hand.hpp"
#include "replay.hpp"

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
// keys, every level from 0 to 9 searched from the state the game is in when
// it starts and confirmed, and back to the title.
SolveResult solve_whole_game(const SolveSettings &settings);

// The body's centre in every frame of the replay's runs (one polyline per
// run), as played by the real game.
std::vector<std::vector<Vector2>> body_paths(const Replay &replay);

// The distance from `point` to the nearest point of the polylines.
float distance_to_paths(Vector2 point, const std::vector<std::vector<Vector2>> &paths);
