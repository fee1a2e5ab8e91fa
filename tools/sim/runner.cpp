// runner.cpp: replays through the real run_frame on the headless backend.
#include "runner.hpp"

#include <cstdlib>
#include <random>
#include <string>

#include "headless.hpp"

namespace {

// A new directory of our own under the temporary directory (mkdtemp is not on every system).
std::filesystem::path fresh_directory() {
    static std::mt19937_64 rng(std::random_device{}());
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("brenk_sim_" + std::to_string(rng()));
        if (std::filesystem::create_directory(candidate, error)) return candidate;
        if (error) return {};
    }
    return {};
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
    result.runs = sim.runs;
    result.progress_code = sim.game.save.DO_NOT_CHANGE;
    result.frames = sim.frames_played;
    result.player = sim.game.player;
    return result;
}
