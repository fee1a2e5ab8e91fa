// The timed levels against their player: every level is played from its
// start by a player who does nothing, and through its two proofs (60 and 144
// frames a second) and the others the playtester learns from besides
// (tools/levels/proofs), and held to the rules of check.hpp. A failure names the
// level, the proof and the rule's figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "check.hpp"
#include "figures.hpp"

namespace {

struct ProofFile {
    const char *dir;    // from the source directory
    const char *suffix; // level_N<suffix>.replay
    HandLimits limits;
};

constexpr ProofFile PROOF_FILES[] = {
    {"tests/replays", "", SLOW_HAND_60},         {"tests/replays", "_144", SLOW_HAND_144},
    {"tools/levels/proofs/2", "", SLOW_HAND_60}, {"tools/levels/proofs/2", "_144", SLOW_HAND_144},
    {"tools/levels/proofs/3", "", SLOW_HAND_60}, {"tools/levels/proofs/3", "_144", SLOW_HAND_144}};

struct CheckedProof {
    std::string name; // the file name
    const ProofFile *file = nullptr;
    std::string unreadable; // why the file could not be read; empty when it was
    std::optional<ProofFigures> figures;
};

struct CheckedLevel {
    LevelFigures level;
    std::vector<CheckedProof> proofs;
};

// Measured once for all the tests below: the levels and proofs take seconds to play.
const std::vector<CheckedLevel> &checked_levels() {
    static const std::vector<CheckedLevel> levels = [] {
        std::vector<CheckedLevel> all;
        for (int i = 0; i < FINAL_LEVEL_INDEX; ++i) {
            CheckedLevel checked;
            checked.level = check_level(i);
            for (const ProofFile &file : PROOF_FILES) {
                CheckedProof proof;
                proof.file = &file;
                proof.name = std::string(file.dir) + "/level_" + std::to_string(i) + file.suffix + ".replay";
                Replay replay;
                ReplayError error;
                if (load_replay(std::string(BRENK_SOURCE_DIR) + "/" + proof.name, replay, error))
                    proof.figures = check_proof(i, replay);
                else
                    proof.unreadable =
                        (error.line > 0 ? "line " + std::to_string(error.line) + ": " : "") + error.message;
                checked.proofs.push_back(proof);
            }
            all.push_back(checked);
        }
        return all;
    }();
    return levels;
}

void expect_level_keeps(Rule rule) {
    for (const CheckedLevel &checked : checked_levels())
        for (const RuleFailure &f : level_failures(checked.level))
            if (f.rule == rule) ADD_FAILURE() << "level " << checked.level.level << ": " << f.text;
}

void expect_proofs_keep(Rule rule) {
    for (const CheckedLevel &checked : checked_levels())
        for (const CheckedProof &proof : checked.proofs) {
            if (!proof.figures) continue; // reported once, by the pass test
            for (const RuleFailure &f : proof_failures(*proof.figures))
                if (f.rule == rule)
                    ADD_FAILURE() << "level " << checked.level.level << ", " << proof.name << ": " << f.text;
        }
}

TEST(LevelRules, NoHazardNearTheStart) { expect_level_keeps(Rule::FAIR_START); }

// A fresh start, and aims carried in from other levels, at both frame caps.
TEST(LevelRules, APlayerWhoDoesNothingLives) { expect_level_keeps(Rule::IDLE); }

TEST(LevelProofs, PassWithinTheirShareOfThePassTime) {
    for (const CheckedLevel &checked : checked_levels())
        for (const CheckedProof &proof : checked.proofs)
            if (!proof.figures)
                ADD_FAILURE() << "level " << checked.level.level << ": " << proof.name
                              << " cannot be read: " << proof.unreadable;
    expect_proofs_keep(Rule::PASS);
}

TEST(LevelProofs, KeepTheSlowHandOfTheirFrameRate) {
    for (const CheckedLevel &checked : checked_levels())
        for (const CheckedProof &proof : checked.proofs)
            if (proof.figures && proof.figures->limits.frame_time != proof.file->limits.frame_time)
                ADD_FAILURE() << "level " << checked.level.level << ", " << proof.name << ": frame time "
                              << format_replay_float(proof.figures->limits.frame_time) << ", not "
                              << format_replay_float(proof.file->limits.frame_time);
    expect_proofs_keep(Rule::HAND);
}

TEST(LevelProofs, SeeEveryHazardNearTheRouteInTime) { expect_proofs_keep(Rule::WARNING); }

TEST(LevelProofs, NeedTheHand) { expect_proofs_keep(Rule::NEEDS_HAND); }

// The game tests a few points of the body; the player sees all of it.
TEST(LevelProofs, KeepTheDrawnBodyClearOfTheSpikes) { expect_proofs_keep(Rule::SPIKE_CLEAR); }

// A player who lets go of the mouse at any second never falls out of the world.
TEST(LevelProofs, StayInTheWorldWithTheMouseStill) { expect_proofs_keep(Rule::IN_WORLD); }

// Every hazard and collider lies near the way each proof takes.
TEST(LevelProofs, PassNearEveryElement) { expect_proofs_keep(Rule::ALONG); }

// A level climbs when every proof of it rises that far.
TEST(LevelProofs, AtLeastThreeLevelsClimb) {
    int climbing = 0;
    std::string rises;
    for (const CheckedLevel &checked : checked_levels()) {
        float least = -1;
        for (const CheckedProof &proof : checked.proofs)
            if (proof.figures) least = least < 0 ? proof.figures->rise : std::min(least, proof.figures->rise);
        if (least >= CLIMB_RISE) climbing++;
        rises += ' ';
        rises += std::to_string(checked.level.level);
        rises += ':';
        rises += std::to_string(static_cast<int>(least));
    }
    EXPECT_GE(climbing, CLIMBING_LEVELS) << "levels whose proofs rise " << CLIMB_RISE
                                         << " units above an earlier low point; rises by level:" << rises;
}

// docs/levels.md shows the figures of the proofs as they are: scripts/reprove.sh
// writes them there from `brenk-sim check`, and a proof solved again or a
// change to the rules' measures makes this fail until it is run.
TEST(LevelProofs, FiguresInTheDocsAreTheProofsOwn) {
    std::string measured = figures_heading();
    for (const CheckedLevel &checked : checked_levels()) {
        std::vector<const ProofFigures *> proofs;
        for (const CheckedProof &proof : checked.proofs)
            if (proof.figures) proofs.push_back(&*proof.figures);
        measured += figures_row(checked.level, proofs);
    }
    std::ifstream file(std::string(BRENK_SOURCE_DIR) + "/docs/levels.md", std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string documented;
    ASSERT_TRUE(figures_in_document(document, documented))
        << "docs/levels.md has no lines " << FIGURES_BEGIN << " and " << FIGURES_END;
    EXPECT_EQ(documented, measured) << "the figures in docs/levels.md are not the proofs' own: scripts/reprove.sh "
                                       "--figures writes them";
}

} // namespace
