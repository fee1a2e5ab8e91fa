// figures.cpp: the rows of the figures table of figures.hpp.
#include "figures.hpp"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char *MISSING = "—";

// Whole units with a comma between thousands: "3,621".
std::string grouped(double value) {
    // The cast truncates toward zero, so the half added takes the value's sign: 3620.6 becomes
    // 3621 and -2.5 becomes -3. The value must be finite and fit a long long.
    const std::string digits = std::to_string(static_cast<long long>(value + (value < 0 ? -0.5 : 0.5)));
    const size_t first = digits[0] == '-' ? 1 : 0;
    // Built by appends: an insert into the middle trips GCC 12's -Wrestrict in release builds.
    std::string out = digits.substr(0, first);
    for (size_t i = first; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: "123456" gets one before
        // the 4. The first test keeps it from also starting with one, as six digits are left
        // there.
        if (i > first && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string printed(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The least time any hazard near the route was in view before the body passed it.
std::string least_warning(const ProofFigures &proof) {
    if (proof.warnings.empty()) return "none near";
    double least = proof.warnings[0].first_seen >= 0 ? proof.warnings[0].seconds : 0;
    // A hazard not seen before the closest approach counts as 0 s, so a single one brings the
    // whole figure down to "0.000 s".
    for (const Warning &w : proof.warnings) least = std::min(least, w.first_seen >= 0 ? w.seconds : 0);
    return printed("%.3f s", least);
}

// "a / b" of one figure of the two proofs.
template <typename Figure> std::string both(const ProofFigures *at_60, const ProofFigures *at_144, Figure figure) {
    return (at_60 ? figure(*at_60) : MISSING) + std::string(" / ") + (at_144 ? figure(*at_144) : MISSING);
}

} // namespace

std::string figures_heading() {
    // The columns must stay in the order in which figures_row appends its cells.
    return "| Level | Run, 60 / 144 fps | Share of the pass time, 60 / 144 fps | Nearest hazard to the start | "
           "Least warning, 60 / 144 fps | Biggest rise, 60 / 144 fps | Most reversals in a second |\n"
           "|---|---|---|---|---|---|---|\n";
}

std::string figures_row(const LevelFigures &level, const std::vector<const ProofFigures *> &proofs) {
    const ProofFigures *at_60 = nullptr, *at_144 = nullptr;
    for (const ProofFigures *proof : proofs) {
        if (!proof->limits_known) continue;
        // A reference to the pointer itself, so the assignment below fills the slot of the proof's
        // rate, and later proofs at that rate are passed over.
        const ProofFigures *&first = proof->limits.frame_time == SLOW_HAND_144.frame_time ? at_144 : at_60;
        if (!first) first = proof;
    }
    std::string hazard = hazard_name(level.start_hazard.hazard);
    // "spike 12" becomes "spike"; "none" has no space, so find gives npos and the name stays
    // whole.
    hazard = hazard.substr(0, hazard.find(' ')); // the kind, without the index
    std::string nearest = hazard == "none" ? "none" : grouped(level.start_hazard.distance) + " (" + hazard + ")";
    // -1 stands for no proof at either rate, which keeps a true peak of 0 apart from a missing
    // one.
    int reversals = -1;
    for (const ProofFigures *proof : {at_60, at_144})
        if (proof) reversals = std::max({reversals, proof->hand.reversals_peak[0], proof->hand.reversals_peak[1]});
    std::string row = "| " + std::to_string(level.level);
    row += " | " + both(at_60, at_144, [](const ProofFigures &p) { return printed("%.2f s", p.run_seconds); });
    row += " | " + both(at_60, at_144, [](const ProofFigures &p) { return printed("%.1f %%", 100 * p.share); });
    row += " | " + nearest;
    row += " | " + both(at_60, at_144, least_warning);
    row += " | " + both(at_60, at_144, [](const ProofFigures &p) { return grouped(p.rise); });
    row += " | " + (reversals < 0 ? std::string(MISSING) : std::to_string(reversals)) + " |\n";
    return row;
}

bool figures_in_document(const std::string &document, std::string &table) {
    size_t begin = document.find(FIGURES_BEGIN);
    if (begin == std::string::npos) return false;
    begin += std::string(FIGURES_BEGIN).size();
    // Searching from behind the opening marker skips a closing marker that stands before it.
    size_t end = document.find(FIGURES_END, begin);
    if (end == std::string::npos) return false;
    while (begin < end && document[begin] == '\n') ++begin;
    while (end > begin && document[end - 1] == '\n') --end;
    // The newlines trimmed at the end come back as exactly one, so blank lines next to the markers
    // make no difference; an empty table stays empty.
    table = document.substr(begin, end - begin) + (end > begin ? "\n" : "");
    return true;
}
