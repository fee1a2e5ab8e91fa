// The gameplay step and the whole headless frame on a level as crowded as
// level 8 (499 spikes, 13 lava rectangles, 296 colliders), with the hand
// pressing and dragging on a floor.
//
// Goals: update_player at most 15 microseconds per frame (median of the
// repetitions); run_frame on the level view, draw recording off, at least
// 50,000 frames per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gameplay.hpp"
#include "headless.hpp"
#include "shell.hpp"

namespace {

constexpr float DT = 1.0f / 60.0f;

// A floor under the start and, all around but out of reach, a grid of blocks,
// rows of spikes and lava pools.
Level crowded_level() {
    Level level;
    level.start = Vector2{0, 0};
    level.finish = Rectangle{50000, 50000, 300, 300};
    level.colliders.push_back(Rectangle{-2000, 100, 4000, 100});
    for (int i = 0; level.colliders.size() < 296; ++i) {
        float x = -30000.0f + static_cast<float>(i % 20) * 3000.0f;
        float y = -20000.0f + static_cast<float>(i / 20) * 2500.0f;
        if (y > -1000.0f && y < 1500.0f) y += 4000.0f; // keep the start area clear
        level.colliders.push_back(Rectangle{x, y, 600, 200});
    }
    for (int i = 0; i < 499; ++i) {
        float x = -20000.0f + static_cast<float>(i) * 80.0f;
        float y = (i % 2 == 0) ? 3000.0f : -3000.0f;
        level.spikes.push_back(Spike{{x, y}, {x - 10, y + 60}, {x + 10, y + 60}});
    }
    for (int i = 0; i < 13; ++i)
        level.lava.push_back(Rectangle{-13000.0f + static_cast<float>(i) * 2000.0f, 5000, 500, 100});
    return level;
}

struct BenchGame {
    Game game;
    std::string dir;

    BenchGame() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brenk_bench_XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string(".");
        headless::reset();
        headless::set_save_dir(dir);
        cursor_captured = false;
        start_up(game);
        game.loaded_level = crowded_level();
        game.current_level = LevelEntry{};
        reset_run(game);
        game.screen = PLAYING;
    }
    ~BenchGame() {
        std::error_code ignored;
        if (dir != ".") std::filesystem::remove_all(dir, ignored);
    }

    // The hand presses on the floor and drags to and fro: landings, side and
    // ceiling checks, pushes, all on every frame.
    Input input_of(int64_t frame) const {
        Input input;
        const int64_t phase = frame % 120;
        input.mouse_delta = Vector2{phase < 60 ? -25.0f : 25.0f, phase % 20 < 10 ? 12.0f : -6.0f};
        if (frame % 900 == 899) press(input, BUTTON_R); // back to the floor now and then
        return input;
    }
};

void BM_UpdatePlayer(benchmark::State &state) {
    BenchGame b;
    int64_t frame = 0;
    for (auto _ : state) {
        b.game.input = b.input_of(frame++);
        headless::next_frame(b.game.input, DT);
        update_player(b.game, DT);
        benchmark::DoNotOptimize(b.game.player.pos);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdatePlayer)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_RunFramePlaying(benchmark::State &state) {
    BenchGame b;
    headless::set_recording(false);
    int64_t frame = 0;
    for (auto _ : state) {
        headless::next_frame(b.input_of(frame++), DT);
        run_frame(b.game);
        if (b.game.screen != PLAYING) b.game.screen = PLAYING; // stay on the level view
    }
    state.SetItemsProcessed(state.iterations()); // frames per second
}
BENCHMARK(BM_RunFramePlaying)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace
