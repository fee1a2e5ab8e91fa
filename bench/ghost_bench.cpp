// Ghosts: preparing one (reading its replay and playing its run into a path)
// for the longest proofs, and the work a ghost adds to a frame.
//
// Goals: a ghost prepared in at most 20 ms for the longest run (level 8 at
// 144 fps, about 48 s and 6,900 frames; a kept best is never longer than its
// level's pass time); the ghost's pose and drawing at most 2 % of a frame
// (the real renderer's share is measured by brenk_frame_time, which races a
// ghost on level 8 against the same level without).
#include <benchmark/benchmark.h>

#include <string>

#include "ghost.hpp"
#include "ghosts.hpp"
#include "headless.hpp"
#include "menus.hpp"
#include "shell.hpp"

namespace {

std::string proof_path(const char *name) { return std::string(BRENK_SOURCE_DIR) + "/tests/replays/" + name; }

void BM_PrepareGhost(benchmark::State &state, const char *name) {
    const std::string path = proof_path(name);
    size_t samples = 0;
    for (auto _ : state) {
        Replay replay;
        ReplayError error;
        PreparedGhost ghost;
        std::string why;
        if (!load_replay(path, replay, error) || !prepare_ghost(replay, ghost, why)) {
            state.SkipWithError((name + std::string(": ") + error.message + why).c_str());
            return;
        }
        samples = ghost.ghost.path.size();
        benchmark::DoNotOptimize(ghost.ghost.path.data());
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["bytes"] = static_cast<double>(samples * sizeof(GhostSample));
}
BENCHMARK_CAPTURE(BM_PrepareGhost, level_8_144, "level_8_144.replay")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareGhost, level_6_144, "level_6_144.replay")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareGhost, level_0, "level_0.replay")->Unit(benchmark::kMillisecond);

// A headless frame of level 8, with the level 8 proof's ghost (`raced`) or without.
void BM_FrameOfLevel8(benchmark::State &state, bool raced) {
    Replay replay;
    ReplayError error;
    PreparedGhost ghost;
    std::string why;
    if (!load_replay(proof_path("level_8_144.replay"), replay, error) || !prepare_ghost(replay, ghost, why)) {
        state.SkipWithError("the level 8 proof");
        return;
    }
    headless::reset();
    headless::keep_files_in_memory();
    headless::set_recording(false);
    cursor_captured = false;
    static Game game;
    game = Game{};
    start_up(game);
    start_level(game, level_table()[8]);
    if (raced) game.ghost = ghost.ghost;
    int64_t frame = 0;
    for (auto _ : state) {
        Input input;
        input.mouse_delta = Vector2{frame % 60 < 30 ? -20.0f : 20.0f, 0};
        if (++frame % 600 == 0) press(input, BUTTON_R); // back to the start, where the ghost is in view
        headless::next_frame(input, 1.0f / 144.0f);
        run_frame(game);
        game.screen = PLAYING;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FrameOfLevel8, without_ghost, false)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameOfLevel8, with_ghost, true)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace
