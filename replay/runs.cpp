// runs.cpp: telling runs apart, the expectation, and the texts of play and trace.
#include "runs.hpp"

#include <cinttypes>
#include <cstdio>

#include "gameplay.hpp"
#include "menus.hpp"

namespace {

int table_row_of(const LevelEntry &entry) {
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (level_table()[i].document.data() == entry.document.data()) return i;
    return -1;
}

// The run is held to the expected one in its place, and kept; past the first
// runs, once the tail holds twice the last ones kept, its older half goes.
void keep_run(RunLog &log, const RunRecord &run) {
    const int64_t index = log.run_count++;
    if (log.expected != nullptr && static_cast<uint64_t>(index) < log.expected->size()) {
        const ExpectedRun &want = (*log.expected)[static_cast<size_t>(index)];
        if (want.outcome != run.outcome || (want.frames >= 0 && want.frames != run.frames)) {
            if (log.differing.size() < DIFFERING_RUNS_KEPT) log.differing.push_back(DifferingRun{index, want, run});
            log.differing_count++;
        }
    }
    log.runs.push_back(run);
    if (log.runs.size() == FIRST_RUNS_KEPT + 2 * LAST_RUNS_KEPT) {
        const auto tail = log.runs.begin() + FIRST_RUNS_KEPT;
        log.runs.erase(tail, tail + LAST_RUNS_KEPT);
    }
}

void close_run(RunLog &log, Outcome outcome, int64_t run_time_ns) {
    log.current.outcome = outcome;
    log.current.run_time_ns = run_time_ns;
    log.current.frames = log.frames_played - log.current.first_frame;
    keep_run(log, log.current);
    log.in_run = false;
}

std::string expected_text(const ExpectedRun &run) {
    std::string text = outcome_name(run.outcome);
    if (run.frames >= 0) {
        text += '@';
        text += std::to_string(run.frames);
    }
    return text;
}

// After a frame (or the start): which run began, which ended and how. The clock
// is read only at an end, so a recording holds it only for the frames that need it.
//
// A reset shows as a run start not seen before. The clock stands still within a
// frame, so two resets in one frame, or in frames that take no time, are one.
void track_runs(RunLog &log, const Game &game) {
    if (log.run_start_seen != game.timer.run_start) {
        log.run_start_seen = game.timer.run_start;
        if (log.in_run) close_run(log, Outcome::unfinished, plat_now_ns() - log.run_start_ns);
        if (game.screen == PLAYING && !game.current_level.document.empty()) {
            log.in_run = true;
            log.current = RunRecord{};
            log.current.level = table_row_of(game.current_level);
            log.current.first_frame = log.frames_played;
            log.run_start_ns = game.timer.run_start;
        }
    }
    if (!log.in_run) return;
    if (game.screen != PLAYING) {
        close_run(log, Outcome::unfinished, plat_now_ns() - log.run_start_ns);
    } else if (game.player.dead) {
        close_run(log, Outcome::died, plat_now_ns() - log.run_start_ns);
    } else if (game.player.finished) {
        // The world pass judged the run in this frame; should it not have, the
        // time is the one it would have taken (the clock stands still in a frame).
        int64_t time = game.timer.timer_running ? plat_now_ns() - game.timer.run_start : game.timer.run_time;
        Outcome outcome = is_final_level(game.current_level)     ? Outcome::finished
                          : run_passes(game.current_level, time) ? Outcome::passed
                                                                 : Outcome::failed;
        close_run(log, outcome, time);
    }
}

} // namespace

void begin_run_log(RunLog &log, const Game &game) {
    log = RunLog{};
    log.run_start_seen = game.timer.run_start;
}

void apply_replay_start(Game &game, RunLog &log, const Replay &replay) {
    if (replay.save_given) {
        game.save = replay.save;
        plat_set_master_volume(applied_volume(game.save.volume));
    } else {
        game.save.sensitivity = replay.save.sensitivity;
    }
    begin_run_log(log, game);
    if (replay.expect.check_runs) log.expected = &replay.expect.runs;
    if (replay.start.kind != StartKind::title) {
        // As the level list does it: the entry, its document, reset_run, PLAYING.
        game.screen = LEVEL_SELECT;
        start_level(game, replay_level_entry(replay));
        log.run_start_seen.reset(); // a reset, though the clock may not have moved since start-up
        track_runs(log, game);
    }
    // An aim carried in from earlier play; the start above leaves the offset as it was.
    if (replay.carry_aim) game.player.aim_offset = replay.aim_offset;
    if (replay.hand_landed) game.player.hand_landed = true;
}

void log_frame(RunLog &log, const Game &game) {
    log.frames_played++;
    track_runs(log, game);
}

void end_run_log(RunLog &log) {
    if (log.in_run) close_run(log, Outcome::unfinished, plat_now_ns() - log.run_start_ns);
}

void take_runs(PlayResult &result, const RunLog &log) {
    result.run_count = log.run_count;
    result.runs = log.runs;
    result.differing = log.differing;
    result.differing_count = log.differing_count;
}

const RunRecord *kept_run(const std::vector<RunRecord> &runs, int64_t run_count, int64_t index) {
    if (index < 0 || index >= run_count) return nullptr;
    const auto kept = static_cast<int64_t>(runs.size());
    if (kept == run_count || index < static_cast<int64_t>(FIRST_RUNS_KEPT)) return &runs[static_cast<size_t>(index)];
    const int64_t tail_from = run_count - (kept - static_cast<int64_t>(FIRST_RUNS_KEPT)); // the tail's first run
    if (index < tail_from) return nullptr;
    return &runs[static_cast<size_t>(static_cast<int64_t>(FIRST_RUNS_KEPT) + index - tail_from)];
}

std::vector<std::string> run_lines(const std::vector<RunRecord> &runs, int64_t run_count) {
    std::vector<std::string> lines;
    const auto first = static_cast<int64_t>(FIRST_RUNS_KEPT), last = static_cast<int64_t>(LAST_RUNS_KEPT);
    const bool all = run_count <= first + last;
    for (int64_t i = 0; i < run_count; ++i) {
        if (!all && i == first) {
            const int64_t skipped = run_count - first - last;
            lines.push_back("runs " + std::to_string(first + 1) + " to " + std::to_string(first + skipped) + ": " +
                            std::to_string(skipped) + " runs, not shown");
            i = run_count - last;
        }
        const RunRecord *run = kept_run(runs, run_count, i);
        if (run != nullptr) lines.push_back(describe_run(static_cast<int>(i + 1), *run));
    }
    return lines;
}

std::vector<std::string> expectation_failures(const Replay &replay, const PlayResult &result) {
    std::vector<std::string> failures;
    const Expectation &e = replay.expect;
    if (!result.started) failures.push_back("the game did not start");
    const int64_t due = total_frames(replay);
    if (result.started && result.frames < due)
        failures.push_back("stopped after " + std::to_string(result.frames) + " of " + std::to_string(due) + " frames");
    if (e.check_runs) {
        if (static_cast<int64_t>(e.runs.size()) != result.run_count)
            failures.push_back("expected " + std::to_string(e.runs.size()) + " runs, played " +
                               std::to_string(result.run_count));
        for (const DifferingRun &d : result.differing)
            failures.push_back("run " + std::to_string(d.index + 1) + ": expected " + expected_text(d.expected) +
                               ", got " + outcome_name(d.got.outcome) + "@" + std::to_string(d.got.frames));
        if (result.differing_count > static_cast<int64_t>(result.differing.size()))
            failures.push_back(std::to_string(result.differing_count - static_cast<int64_t>(result.differing.size())) +
                               " more runs differ from the expected ones");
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

std::string play_report(const std::string &path, const Replay &replay, const PlayResult &result) {
    std::string out = echo_path(path) + "\n";
    for (const std::string &line : run_lines(result.runs, result.run_count)) out += "  " + line + "\n";
    out +=
        "  " + std::to_string(result.frames) + " frames, progress code " + std::to_string(result.progress_code) + "\n";
    std::vector<std::string> failures = expectation_failures(replay, result);
    for (const std::string &f : failures) out += "  FAILS: " + f + "\n";
    if (failures.empty()) out += "  expectation holds\n";
    return out;
}

std::string replay_error_text(const std::string &path, const ReplayError &error) {
    if (error.line > 0) return echo_path(path) + ":" + std::to_string(error.line) + ": " + error.message;
    return echo_path(path) + ": " + error.message;
}

std::string replay_cut_note(const std::string &path, const Replay &replay) {
    if (replay.cut_line == 0) return "";
    return echo_path(path) + ":" + std::to_string(replay.cut_line) +
           ": the last line has no line feed (a recording cut short?): it is left out";
}

std::string trace_heading() { return "frame pos_x pos_y vel_x vel_y hand_x hand_y aim_x aim_y flags"; }

std::string trace_line(int64_t frame, const Player &p) {
    char text[400];
    std::snprintf(text, sizeof text, "%lld %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %s%s%s%s",
                  static_cast<long long>(frame), p.pos.x, p.pos.y, p.vel_x, p.vel_y, p.hand.x, p.hand.y, p.aim.x,
                  p.aim.y, p.hand_landed ? "L" : "-", p.prev_side ? "S" : "-", p.prev_ceiling ? "C" : "-",
                  p.dead ? "D" : (p.finished ? "F" : "-"));
    return text;
}
