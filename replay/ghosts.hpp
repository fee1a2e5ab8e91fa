// ghosts.hpp: ghosts from replays. A replay's first run is prepared
// as the ghost of the level it plays (game/ghost.hpp simulates it); the best
// passed run of each timed level is kept as an ordinary replay in
// brenk_ghosts/level_N.replay and raced whenever that level is played. The
// game's entry calls these between frames; they never change the run played.
#pragma once

#include <cstdint>
#include <string>

#include "ghost.hpp"
#include "replay.hpp"
#include "state.hpp"

// The folder of the kept bests, beside the save.
constexpr const char *GHOSTS_FOLDER = "brenk_ghosts";

// The kept best of a table row: "level_N.replay".
std::string kept_best_name(int level);

// A ghost ready to race, and the level it is for.
struct PreparedGhost {
    bool ready = false;
    int level = -1;       // the table row; -1 for a level document of the replay's own
    std::string document; // that document (level -1)
    double pass_time = 0; // its pass time (level -1)
    Ghost ghost;
    int64_t frames = 0; // of its run
};

// How the replay's run begins, for the ghost's simulation.
GhostStart ghost_start_of(const Replay &replay);

// The replay's first run, simulated into a ghost. False, with the reason,
// when the replay does not start on a timed level, was made on another
// version of its level (its `document` line), or its first run is not a pass.
bool prepare_ghost(const Replay &replay, PreparedGhost &ghost, std::string &why);

// The frames of the run under way, gathered for keeping.
struct RunFrames {
    bool gathering = false;
    int level = -1; // the table row
    GhostStart start;
    std::vector<FrameSpan> frames;
    int64_t count = 0;
};

// The best kept of a level, looked at once.
struct KeptBest {
    bool looked = false;
    bool usable = false; // a passed run of the level as it is now
    Ghost ghost;
};

// Everything the ghosts keep beside the Game.
struct GhostKeeper {
    bool keep_bests = false;            // --ghosts: keep and race the bests
    std::string folder = GHOSTS_FOLDER; // where they are kept
    PreparedGhost file_ghost;           // --ghost FILE, when it can be raced
    KeptBest kept[LEVEL_COUNT];
    int bests_written = 0; // kept bests written so far (the page stores its files after each)

    // The last frame as it ended: a reset shows as a new run start.
    int64_t seen_run_start = 0;
    Screen screen = TITLE;
    Player player;
    RunFrames run;
};

// What the options ask for: --ghosts, and --ghost FILE (empty: none). A FILE
// that cannot be raced is said in one line on the error stream, and the game
// plays without it.
void begin_ghosts(GhostKeeper &keeper, Game &game, bool keep_bests, const std::string &race_file);

// After each frame, with the input and frame time it played (and the clock
// where it gave one): the run's frames gathered; a passed run that beats the
// kept best (or is the first) kept; at a run's start the ghost to race put
// into the Game.
void ghosts_after_frame(GhostKeeper &keeper, Game &game, const FrameInput &frame);

// The best of `level` as the keeper knows it, looked at on first ask; null when none.
const KeptBest &kept_best(GhostKeeper &keeper, int level);
