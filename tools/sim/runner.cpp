// runner.cpp: replays through the real run_frame on the headless backend.
#include "runner.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "headless.hpp"
#include "menus.hpp"

namespace {

std::filesystem::path fresh_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenk_sim_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

int table_row_of(const LevelEntry &entry) {
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (level_table()[i].document.data() == entry.document.data()) return i;
    return -1;
}

void close_run(Simulation &sim, Outcome outcome, int64_t run_time_ns) {
    sim.current.outcome = outcome;
    sim.current.run_time_ns = run_time_ns;
    sim.current.frames = sim.frames_played - sim.current.first_frame;
    sim.runs.push_back(sim.current);
    sim.in_run = false;
}

// After a frame (or the start): which run began, which ended and how.
void track_runs(Simulation &sim) {
    const Game &game = sim.game;
    const int64_t now = plat_now_ns();
    if (game.timer.resets != sim.resets_seen) {
        sim.resets_seen = game.timer.resets;
        if (sim.in_run) close_run(sim, Outcome::unfinished, now - sim.run_start_ns);
        if (game.screen == PLAYING && !game.current_level.document.empty()) {
            sim.in_run = true;
            sim.current = RunRecord{};
            sim.current.level = table_row_of(game.current_level);
            sim.current.first_frame = sim.frames_played;
            sim.run_start_ns = game.timer.run_start;
        }
    }
    if (!sim.in_run) return;
    if (game.screen != PLAYING) {
        close_run(sim, Outcome::unfinished, now - sim.run_start_ns);
    } else if (game.player.dead) {
        close_run(sim, Outcome::died, now - sim.run_start_ns);
    } else if (game.player.finished) {
        // The world pass judged the run in this frame; should it not have, the
        // time is the one it would have taken (the clock stands still in a frame).
        int64_t time = game.timer.timer_running ? now - game.timer.run_start : game.timer.run_time;
        Outcome outcome = is_final_level(game.current_level)     ? Outcome::finished
                          : run_passes(game.current_level, time) ? Outcome::passed
                                                                 : Outcome::failed;
        close_run(sim, outcome, time);
    }
}

} // namespace

Simulation::~Simulation() {
    if (save_dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(save_dir, ignored);
}

bool sim_begin(Simulation &sim, const Replay &replay) {
    headless::reset();
    sim.save_dir = fresh_directory();
    headless::set_save_dir(sim.save_dir.string());
    cursor_captured = false;
    sim.game = Game{};
    if (!start_up(sim.game)) return false;
    sim.game.save.mouse_sense = replay.sensitivity;
    sim.resets_seen = sim.game.timer.resets;
    if (replay.start.kind != StartKind::title) {
        // As the level list does it: the entry, its document, reset_run, PLAYING.
        sim.game.screen = LEVEL_SELECT;
        start_level(sim.game, replay_level_entry(replay));
        track_runs(sim);
    }
    // An aim carried in from earlier play; the start above leaves the offset as it was.
    if (replay.carry_aim) sim.game.player.aim_offset = replay.aim_offset;
    return true;
}

void sim_step(Simulation &sim, const FrameInput &frame) {
    Input input;
    input.pressed = frame.pressed;
    input.mouse_delta = frame.mouse;
    input.wheel = frame.wheel;
    headless::next_frame(input, frame.dt);
    run_frame(sim.game);
    sim.frames_played++;
    track_runs(sim);
}

void sim_end(Simulation &sim) {
    if (sim.in_run) close_run(sim, Outcome::unfinished, plat_now_ns() - sim.run_start_ns);
}

PlayResult play_replay(const Replay &replay) {
    PlayResult result;
    Simulation sim;
    result.started = sim_begin(sim, replay);
    if (!result.started) return result;
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count; ++i) sim_step(sim, span.input);
    sim_end(sim);
    result.runs = sim.runs;
    result.progress_code = sim.game.save.DO_NOT_CHANGE;
    result.frames = sim.frames_played;
    result.player = sim.game.player;
    return result;
}

std::vector<std::string> expectation_failures(const Replay &replay, const PlayResult &result) {
    std::vector<std::string> failures;
    const Expectation &e = replay.expect;
    if (!result.started) failures.push_back("the game did not start");
    if (e.check_runs) {
        if (e.runs.size() != result.runs.size())
            failures.push_back("expected " + std::to_string(e.runs.size()) + " runs, played " +
                               std::to_string(result.runs.size()));
        for (size_t i = 0; i < e.runs.size() && i < result.runs.size(); ++i) {
            const ExpectedRun &want = e.runs[i];
            const RunRecord &got = result.runs[i];
            if (want.outcome != got.outcome || (want.frames >= 0 && want.frames != got.frames)) {
                std::string w = outcome_name(want.outcome);
                if (want.frames >= 0) w += "@" + std::to_string(want.frames);
                failures.push_back("run " + std::to_string(i + 1) + ": expected " + w + ", got " +
                                   outcome_name(got.outcome) + "@" + std::to_string(got.frames));
            }
        }
    }
    if (e.check_progress && e.progress_code != result.progress_code)
        failures.push_back("expected progress code " + std::to_string(e.progress_code) + ", stored " +
                           std::to_string(result.progress_code));
    return failures;
}

std::string describe_run(int number, const RunRecord &run) {
    char text[200];
    std::string level = run.level >= 0 ? "level " + std::to_string(run.level) : std::string("level file");
    std::snprintf(text, sizeof text, "run %d: %s, %s, %.9f s, %" PRId64 " frames", number, level.c_str(),
                  outcome_name(run.outcome), run_seconds(run.run_time_ns), run.frames);
    return text;
}
