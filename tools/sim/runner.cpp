// runner.cpp: replays through the real run_frame on the headless backend.
#include "runner.hpp"

#include <string>

#include "gameplay.hpp"
#include "headless.hpp"

bool sim_begin(Simulation &sim, const Replay &replay) {
    headless::reset();
    // The save lives in memory: nothing on disk to leave behind, even when the
    // process is killed.
    headless::keep_files_in_memory();
    cursor_captured = false;
    sim.game = Game{};
    if (!start_up(sim.game)) return false;
    apply_replay_start(sim.game, sim, replay);
    return true;
}

void sim_step(Simulation &sim, const FrameInput &frame) {
    Input input;
    input.pressed = frame.pressed;
    input.mouse_delta = frame.mouse;
    input.wheel = frame.wheel;
    headless::next_frame(input, frame.dt);
    if (frame.has_clock) headless::set_clock_ns(frame.clock_ns);
    run_frame(sim.game);
    log_frame(sim, sim.game);
}

void sim_end(Simulation &sim) { end_run_log(sim); }

PlayResult play_replay(const Replay &replay) {
    PlayResult result;
    Simulation sim;
    result.started = sim_begin(sim, replay);
    if (!result.started) return result;
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count; ++i) sim_step(sim, span.input);
    sim_end(sim);
    take_runs(result, sim);
    result.progress_code = sim.game.save.progress_code;
    result.frames = sim.frames_played;
    result.player = sim.game.player;
    return result;
}
