// levels.hpp: the level record, its JSON document form and the level table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets.hpp"
#include "raylib.h"

//----------------------------------------------------------------------------------
// Types
//----------------------------------------------------------------------------------

// A triangular hazard; vertices in document order (apex first in our levels).
struct Spike {
    Vector2 p1;
    Vector2 p2;
    Vector2 p3;
};

// The smallest box holding a spike's three corners.
struct SpikeBounds {
    float left, top, right, bottom;
};
inline SpikeBounds spike_bounds(const Spike &s) {
    return {std::min({s.p1.x, s.p2.x, s.p3.x}), std::min({s.p1.y, s.p2.y, s.p3.y}), std::max({s.p1.x, s.p2.x, s.p3.x}),
            std::max({s.p1.y, s.p2.y, s.p3.y})};
}

// One level. Arrays are always walked first to last.
struct Level {
    std::vector<Spike> spikes;
    std::vector<Rectangle> lava;
    std::vector<Rectangle> colliders;
    Rectangle finish{0, 0, 0, 0};
    Vector2 start{0, 0};
};

// The kinds of hazard, each one of a level's lists (spikes, lava); a body that
// touches any hazard dies. Tools walk every kind through HAZARD_KINDS, and a
// switch over the kinds names each (a kind left out fails to compile).
enum class HazardKind { spike, lava };
constexpr HazardKind HAZARD_KINDS[] = {HazardKind::spike, HazardKind::lava}; // every kind, spikes first

// How many hazards of `kind` the level holds.
size_t hazard_count(const Level &level, HazardKind kind);

// One row of the level table.
struct LevelEntry {
    std::string_view document; // embedded JSON
    int32_t unlock_code = 0;   // progress code of the level's own index
    int32_t reward_code = 0;   // progress code stored when the level is passed
    double pass_time = 0;      // seconds; 0 for the final level
};

constexpr int LEVEL_COUNT = LEVEL_ASSET_COUNT; // one for each level document of asset_list.inc
constexpr int FINAL_LEVEL_INDEX = LEVEL_COUNT - 1;

//----------------------------------------------------------------------------------
// Procedures
//----------------------------------------------------------------------------------

// The levels with their codes and pass times, LEVEL_COUNT rows.
const LevelEntry *level_table();

// What the game simulates before any level is started.
Level default_level();

// True for the entry of "THE END".
bool is_final_level(const LevelEntry &entry);

// What a level document may hold. The built-in levels have at most 808
// shapes, and no point of them lies in the bounding boxes of more than 3; a
// document beyond either limit is refused. The first bounds the work of every
// frame's tests and draws, the second how often one pixel can be filled in a
// frame (each shape is drawn whole, and a software renderer pays for every
// pixel of it).
constexpr size_t MAX_LEVEL_SHAPES = 4096;     // spikes, lava and colliders together
constexpr int MAX_SHAPES_OVER_ONE_POINT = 32; // bounding boxes, each holding its left and top edges

// How many shapes' bounding boxes the most covered point of the level lies in.
int deepest_overlap(const Level &level);

// Why the level is beyond what a level may hold, or "" when it is not.
std::string level_refusal(const Level &level);

// Replaces `level` with the document's content. A document that is not valid
// JSON, or lacks one of the five members in their form, or holds more than a
// level may (level_refusal), changes nothing and returns false; `why` then
// says so in words when the document was read but refused ("" otherwise).
bool parse_level(std::string_view document, Level &level, std::string &why);
bool parse_level(std::string_view document, Level &level);

// The exact embedded text of a level: CR LF, tabs, 8 decimals, no final newline.
std::string write_level(const Level &level);
