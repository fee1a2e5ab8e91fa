// figures.hpp: the table of the proofs' figures in docs/levels.md, one row a
// timed level. `brenk-sim check` prints a level's row, scripts/reprove.sh
// writes the rows between the docs' markers, and a test holds the docs to the
// rows the proofs give today, so the figures there cannot go stale.
#pragma once

#include <string>

#include "check.hpp"

// The lines around the table in docs/levels.md.
constexpr const char *FIGURES_BEGIN = "<!-- figures: begin -->";
constexpr const char *FIGURES_END = "<!-- figures: end -->";

// The table's heading: its title row and the row under it, each ending in a newline.
std::string figures_heading();

// One level's row, ending in a newline. A missing proof (nullptr) shows as "—".
std::string figures_row(const LevelFigures &level, const ProofFigures *at_60, const ProofFigures *at_144);

// The text between the markers in `document`; false when either marker is missing.
bool figures_in_document(const std::string &document, std::string &table);
