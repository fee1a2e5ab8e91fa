// level_sources.hpp: the levels as authored; make_levels writes them out as
// the embedded documents.
#pragma once

#include "levels.hpp"

// The authored content of level `index` (0 to 9).
Level authored_level(int index);
