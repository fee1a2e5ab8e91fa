// level_sources.hpp: the levels as authored; make_levels writes them out as
// the embedded documents.
//
// Every level but the last is written in a small line-based source form (one
// file per level under tools/levels/, described in docs/levels.md); the last,
// "THE END", is given rectangle by rectangle in level_sources.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "levels.hpp"

// A level as its source describes it: the level itself and the route the
// body is meant to take, start to finish (the solver follows it).
struct LevelSource {
    Level level;
    std::vector<Vector2> route;
};

// Reads the source form. On a malformed line returns false and says which
// line and why in `error`; `source` is then incomplete.
bool read_level_source(std::string_view text, LevelSource &source, std::string &error);

// The authored content of level `index` (0 to LEVEL_COUNT - 1).
Level authored_level(int index);

// The authored route of level `index` (0 to LEVEL_COUNT - 1), start to finish.
std::vector<Vector2> authored_route(int index);
