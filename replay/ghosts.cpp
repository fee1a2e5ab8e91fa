// ghosts.cpp: ghosts prepared from replays, and the best runs kept.
#include "ghosts.hpp"

#include <cmath>
#include <cstdio>

#include "gameplay.hpp"
#include "kept_files.hpp"
#include "runs.hpp"

namespace {

// The documents are matched by address, not by text: an entry whose document holds the same words
// in other memory gives -1, which the callers take to mean "not a level of the table".
int table_row_of(const LevelEntry &entry) {
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (level_table()[i].document.data() == entry.document.data()) return i;
    return -1;
}

// The range test comes first, so the -1 of table_row_of can be passed in and nothing is read
// outside the table.
bool timed_row(int level) { return level >= 0 && level < LEVEL_COUNT && !is_final_level(level_table()[level]); }

// A simulation still running when its replay has no more frames is reported as "unfinished" too.
const char *end_name(GhostEnd end) {
    switch (end) {
    case GhostEnd::passed: return "passed";
    case GhostEnd::failed: return "failed";
    case GhostEnd::died: return "died";
    case GhostEnd::running:
    case GhostEnd::unfinished: break;
    }
    return "unfinished";
}

void say(const std::string &line) { plat_print_error(line.c_str()); }

// Used for messages only: reading and writing pass the folder and the name separately.
std::string kept_path(const GhostKeeper &keeper, int level) { return keeper.folder + "/" + kept_best_name(level); }

// Whether the ghost is for the level now in play.
bool ghost_fits(const PreparedGhost &ghost, const LevelEntry &level) {
    if (!ghost.ready) return false;
    // A ghost of a table level fits by row number alone; one from a level document, whose level is
    // -1, must match both the document and the pass time.
    if (ghost.level >= 0) return table_row_of(level) == ghost.level;
    return table_row_of(level) < 0 && level.document == ghost.document && level.pass_time == ghost.pass_time;
}

// The kept best read and prepared; one line on the error stream when it is bad.
void look_at_kept(GhostKeeper &keeper, int level) {
    KeptBest &best = keeper.kept[level];
    // Set before the file is read, so every early return below also counts as looked: a bad file
    // gives its message once and is not read again at each restart.
    best.looked = true;
    const std::string path = kept_path(keeper, level);
    std::string text;
    switch (read_kept_file(keeper.folder, kept_best_name(level), MAX_REPLAY_BYTES, text)) {
    case KeptRead::ok: break;
    case KeptRead::missing: return; // no best yet
    case KeptRead::not_regular: say("no ghost from " + echo_path(path) + ": not a regular file"); return;
    case KeptRead::too_large:
        say("no ghost from " + echo_path(path) + ": larger than a replay may be (" +
            std::to_string(MAX_REPLAY_BYTES >> 20) + " MiB)");
        return;
    case KeptRead::cannot_read: say("no ghost from " + echo_path(path) + ": cannot read the replay file"); return;
    }
    Replay replay;
    ReplayError error;
    if (!parse_replay(text, replay, error)) {
        say("no ghost from " + replay_error_text(path, error));
        return;
    }
    // A sound replay under another level's file name is refused here, since the name alone does
    // not prove which level it plays.
    if (replay.start.kind != StartKind::level || replay.start.level != level) {
        say("no ghost from " + echo_path(path) + ": not a run of level " + std::to_string(level));
        return;
    }
    PreparedGhost prepared;
    std::string why;
    if (!prepare_ghost(replay, prepared, why)) {
        say("no ghost from " + echo_path(path) + ": " + why);
        return;
    }
    best.usable = true;
    best.ghost = std::move(prepared.ghost);
}

// The ghost raced on the level now in play: FILE's for its level, else the kept best.
void choose_ghost(GhostKeeper &keeper, Game &game) {
    // Starts empty and is handed over even when nothing fits, so the ghost of the level played
    // before does not stay in the game.
    Ghost chosen;
    if (ghost_fits(keeper.file_ghost, game.current_level)) {
        // Copied, not moved: the file's ghost is needed again at the next restart of its level.
        chosen = keeper.file_ghost.ghost;
    } else if (keeper.keep_bests) {
        const int level = table_row_of(game.current_level);
        if (timed_row(level)) {
            const KeptBest &best = kept_best(keeper, level);
            if (best.usable) chosen = best.ghost;
        }
    }
    game.ghost = std::move(chosen);
}

// The run now begun: its start, and whether this frame already played in it
// (a restart key in the gameplay step) or it begins with the next frame (a
// level started from the list, a failed verdict confirmed).
void begin_run(GhostKeeper &keeper, const Game &game, const FrameInput *frame) {
    RunFrames &run = keeper.run;
    // Cleared before the early return, so a level that is not timed leaves no frames of the run
    // before it.
    run = RunFrames{};
    const int level = table_row_of(game.current_level);
    if (!keeper.keep_bests || !timed_row(level)) return;
    Input input;
    if (frame != nullptr) input.pressed = frame->pressed;
    // The keeper still holds the screen and player from the end of the previous frame, which is
    // what the gameplay step saw when it met the key; the game itself already shows the state
    // after the restart.
    const bool in_step = frame != nullptr && keeper.screen == PLAYING && !is_pressed(input, BUTTON_ESCAPE) &&
                         !keeper.player.finished && restart_pressed(input);
    // The avatar as the reset left it, with what it carried in.
    const Player &before = in_step ? keeper.player : game.player;
    const Player initial;
    // An aim offset that is not finite is replaced by that of a fresh Player, so the start written
    // to the replay has usable numbers.
    run.start.sensitivity = game.save.sensitivity;
    run.start.aim_offset = std::isfinite(before.aim_offset.x) && std::isfinite(before.aim_offset.y)
                               ? before.aim_offset
                               : initial.aim_offset;
    run.start.hand_landed = before.hand_landed;
    run.level = level;
    run.gathering = true;
    if (in_step) {
        FrameSpan first{1, *frame};
        first.input.has_clock = true; // the reset read the clock in this frame
        // Clock readings in a gathered run count from its own start, so the frame that began it
        // reads 0.
        first.input.clock_ns = 0;
        run.frames.push_back(first);
        run.count = 1;
    }
}

// Turns the clock reading into time since the run began: a reading of 5300 with a start at 5000
// becomes 300. A reading from before the start is dropped. The input is a copy, so the caller's
// frame keeps its own clock.
void gather(RunFrames &run, FrameInput input, int64_t run_start_ns) {
    if (input.has_clock) {
        input.clock_ns -= run_start_ns;
        if (input.clock_ns < 0) input.has_clock = false;
    }
    // Equal neighbouring inputs share one span: frames A, A, B give spans of 2 and 1, while
    // run.count says 3.
    if (!run.frames.empty() && run.frames.back().input == input)
        run.frames.back().count++;
    else
        run.frames.push_back(FrameSpan{1, input});
    run.count++;
}

// The gathered run as a replay text.
std::string kept_text(const RunFrames &run, const Game &game, int64_t run_time_ns) {
    Replay replay;
    replay.start.kind = StartKind::level;
    replay.start.level = run.level;
    replay.save.sensitivity = run.start.sensitivity;
    replay.carry_aim = true;
    replay.aim_offset = run.start.aim_offset;
    replay.hand_landed = run.start.hand_landed;
    // Lets prepare_ghost refuse the file later if the level's document has changed since the run.
    replay.has_document_hash = true;
    replay.document_hash = level_document_hash(game.current_level.document);
    replay.expect.check_runs = true;
    replay.expect.runs.push_back(ExpectedRun{Outcome::passed, run.count});
    replay.frames = run.frames;
    char heading[160];
    std::snprintf(heading, sizeof heading, "# The best run of level %d, kept by brenk --ghosts: %.9f s.\n", run.level,
                  run_seconds(run_time_ns));
    return heading + write_replay(replay);
}

// A passed run: kept when it beats the kept best (or is the first), once its
// text is seen to play the very same run again.
void keep_if_best(GhostKeeper &keeper, const Game &game) {
    RunFrames &run = keeper.run;
    const int64_t run_time = game.timer.run_time;
    const KeptBest &best = kept_best(keeper, run.level);
    // A kept file that was refused is not usable and so counts as no best: the first pass replaces
    // it.
    if (best.usable && run_time >= best.ghost.run_time_ns) return; // as fast is not better
    // The verdict read the clock in its frame.
    FrameSpan &last = run.frames.back();
    // The clock reading belongs to the last frame alone, so that frame is split from its span: 5
    // equal frames become 4 and 1. The push may move the vector's storage and leave `last`
    // dangling, which is why the lines below call back() again.
    if (last.count > 1) {
        last.count--;
        run.frames.push_back(FrameSpan{1, last.input});
    }
    run.frames.back().input.has_clock = true;
    run.frames.back().input.clock_ns = run_time;
    const std::string text = kept_text(run, game, run_time);
    const std::string path = kept_path(keeper, run.level);

    Replay replay;
    ReplayError error;
    PreparedGhost again;
    std::string why;
    // The order matters: `again` is filled only once parsing and preparing have succeeded. Time,
    // frame count and the bits of the final position must all agree, so even a drift in the last
    // bit of a float keeps the run from being written.
    const bool same = parse_replay(text, replay, error) && prepare_ghost(replay, again, why) &&
                      again.ghost.run_time_ns == run_time && again.frames == run.count &&
                      float_bits(again.ghost.path.back().pos.x) == float_bits(game.player.pos.x) &&
                      float_bits(again.ghost.path.back().pos.y) == float_bits(game.player.pos.y);
    if (!same) {
        say("brenk: the run of level " + std::to_string(run.level) + " is not kept: its replay does not play it again");
        return;
    }
    std::string reason;
    // The folder is made before the file is written into it. If either step fails, the best in
    // memory stays as it was, and a later pass is measured against that one.
    if (!make_kept_folder(keeper.folder, reason) ||
        !write_kept_file(keeper.folder, kept_best_name(run.level), text, reason)) {
        say("brenk: the best run of level " + std::to_string(run.level) + " could not be kept in \"" + echo_path(path) +
            "\": " + reason);
        return;
    }
    keeper.bests_written++;
    // Changed only after the file is written, so memory does not claim a best that the folder
    // lacks. The ghost raced next is the one prepared from the text, not a second recording.
    KeptBest &kept = keeper.kept[run.level];
    kept.usable = true;
    kept.ghost = std::move(again.ghost);
}

// Keeps what the next frame is compared with: a changed run_start means a reset, and screen and
// player are the state before that frame's step.
void note_frame_end(GhostKeeper &keeper, const Game &game) {
    keeper.seen_run_start = game.timer.run_start;
    keeper.screen = game.screen;
    keeper.player = game.player;
}

} // namespace

std::string kept_best_name(int level) { return "level_" + std::to_string(level) + ".replay"; }

GhostStart ghost_start_of(const Replay &replay) {
    GhostStart start;
    start.sensitivity = replay.save.sensitivity;
    // Without a carried aim the default of GhostStart stands.
    if (replay.carry_aim) start.aim_offset = replay.aim_offset;
    start.hand_landed = replay.hand_landed;
    return start;
}

bool prepare_ghost(const Replay &replay, PreparedGhost &ghost, std::string &why) {
    // Emptied first, so after any failure the ghost is not ready and ghost_fits turns it down.
    ghost = PreparedGhost{};
    if (replay.start.kind == StartKind::title) {
        why = "a ghost is the run of one level (\"start level N\" or \"start file\"), not a session from the title";
        return false;
    }
    const LevelEntry entry = replay_level_entry(replay);
    if (replay.start.kind == StartKind::level && !timed_row(replay.start.level)) {
        why = "level " + std::to_string(replay.start.level) + " has no pass time to race";
        return false;
    }
    // Checked before simulating, so a changed level is named as the cause rather than a run that
    // fails for no clear reason.
    if (replay.has_document_hash && replay.document_hash != level_document_hash(entry.document)) {
        why = replay.start.kind == StartKind::level
                  ? "made on another version of level " + std::to_string(replay.start.level)
                  : "made on another version of its level document";
        return false;
    }
    GhostSim sim;
    if (!begin_ghost_sim(sim, entry, ghost_start_of(replay))) {
        why = "its level document is not a level";
        return false;
    }
    Input input;
    // Only the first run counts: the break below leaves just the current span, and the test of
    // sim.end here stops the rest, so frames after the verdict are ignored.
    for (size_t i = 0; i < replay.frames.size() && sim.end == GhostEnd::running; ++i) {
        const FrameInput &in = replay.frames[i].input;
        input.pressed = in.pressed;
        input.mouse_delta = in.mouse;
        input.wheel = in.wheel;
        for (int64_t n = 0; n < replay.frames[i].count; ++n)
            if (!ghost_sim_frame(sim, input, in.dt, in.has_clock, in.clock_ns)) break;
    }
    if (sim.end != GhostEnd::passed) {
        why = std::string("its first run does not pass its level (") + end_name(sim.end) + ")";
        return false;
    }
    ghost.ready = true;
    ghost.level = replay.start.kind == StartKind::level ? replay.start.level : -1;
    if (ghost.level < 0) {
        ghost.document = replay.start.document;
        ghost.pass_time = replay.start.pass_time;
    }
    ghost.frames = sim.frames;
    ghost.ghost = std::move(sim.ghost);
    return true;
}

const KeptBest &kept_best(GhostKeeper &keeper, int level) {
    // Read on first need. The level is not checked here; callers pass only rows that timed_row has
    // accepted.
    if (!keeper.kept[level].looked) look_at_kept(keeper, level);
    return keeper.kept[level];
}

void begin_ghosts(GhostKeeper &keeper, Game &game, bool keep_bests, const std::string &race_file) {
    keeper.keep_bests = keep_bests;
    if (!race_file.empty()) {
        Replay replay;
        ReplayError error;
        std::string why;
        if (!load_replay(race_file, replay, error))
            say("no ghost from " + replay_error_text(race_file, error));
        else if (!prepare_ghost(replay, keeper.file_ghost, why))
            say("no ghost from " + echo_path(race_file) + ": " + why);
    }
    // Notes the present run_start, so the first frame is not mistaken for a reset.
    note_frame_end(keeper, game);
    // A replay's start may already have put the game on its level.
    if (game.screen == PLAYING && !game.current_level.document.empty()) {
        // No frame has been played yet, so gathering begins with the next one.
        begin_run(keeper, game, nullptr);
        choose_ghost(keeper, game);
    }
}

void ghosts_after_frame(GhostKeeper &keeper, Game &game, const FrameInput &frame) {
    RunFrames &run = keeper.run;
    const bool reset = game.timer.run_start != keeper.seen_run_start;
    if (run.gathering) {
        // Leaving the playing screen drops the run for good: coming back to it without a reset
        // gathers nothing.
        if (reset || game.screen != PLAYING || game.player.dead) {
            run = RunFrames{}; // not a pass
        } else {
            // Gathered before the verdict is looked at, so the deciding frame is part of the kept
            // run.
            gather(run, frame, game.timer.run_start);
            if (game.player.finished) { // the verdict, judged in this frame
                if (run_passes(game.current_level, game.timer.run_time)) keep_if_best(keeper, game);
                run = RunFrames{};
            } else if (run.count >= MAX_GHOST_FRAMES) {
                run = RunFrames{}; // longer than any ghost may be
            }
        }
    }
    // Comes after the old run is dealt with, as begin_run overwrites it. The ghost is chosen anew
    // at each reset, so a best kept a moment ago is raced on the next try.
    if (reset && game.screen == PLAYING && !game.current_level.document.empty()) {
        begin_run(keeper, game, &frame);
        choose_ghost(keeper, game);
    }
    // Must stay last: begin_run above still needs the screen and player of the previous frame.
    note_frame_end(keeper, game);
}
