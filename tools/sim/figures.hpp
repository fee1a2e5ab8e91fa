// figures.hpp: the table of the proofs' figures in docs/levels.md, one row a
// timed level. `brenk-sim check` prints a level's row, scripts/reprove.sh
// writes the rows between the docs' markers, and a test holds the docs to the
// rows the proofs give today, so the figures there cannot go stale.
#pragma once

#include <string>
#include <vector>

#include "check.hpp"

// The lines around the table in docs/levels.md.
constexpr const char *FIGURES_BEGIN = "<!-- figures: begin -->";
constexpr const char *FIGURES_END = "<!-- figures: end -->";

// The table's heading: its title row and the row under it, each ending in a newline.
std::string figures_heading();

// One level's row, ending in a newline, from the first of `proofs` at 60 fps
// and the first at 144 (by their frame time); a rate without one shows "—".
std::string figures_row(const LevelFigures &level, const std::vector<const ProofFigures *> &proofs);

// The text between the markers in `document`; false when either marker is missing.
bool figures_in_document(const std::string &document, std::string &table);
