// map.hpp: a picture of a whole level, drawn without a window.
#pragma once

#include <string>
#include <vector>

#include "levels.hpp"

// Draws the level (colliders, lava, spikes, start, finish) and the body's
// paths over it into a PNG file at `path`. Returns false when it cannot be written.
bool write_level_map(const Level &level, const std::vector<std::vector<Vector2>> &paths, const std::string &path);
