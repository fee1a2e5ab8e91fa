// replay_cost: what brenk --replay costs per frame against normal play, on
// the real backend. Normal: run_frame with input from the devices. Replay:
// the frame handed over by play_frame (the frame source a replay uses), then
// run_frame, then the runs bookkeeping, as brenk --replay does it. Both on
// LEVEL 0's view, in one window, in alternating blocks, each frame from the
// same standing figure.
//
// Run under Xvfb for Mesa's software OpenGL:
//   tests/e2e/with_display.sh build-test/brenk_replay_cost [blocks]
// Prints the median milliseconds per frame of each. The replay's frames are
// 1/60 s: a machine that renders faster than that waits for the pace, which
// is the point of the pace, not a cost; the figure is only the cost where a
// frame takes longer than 1/60 s to draw.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame_source.hpp"
#include "menus.hpp"
#include "runs.hpp"
#include "shell.hpp"

namespace {

constexpr int BLOCK_FRAMES = 10;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char **argv) {
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("replay_cost needs a display (Xvfb will do)\n");
        return 2;
    }
    static Game game;
    if (!start_up(game)) return 1;
    plat_set_target_fps(0); // normal play unpaced too: measure the work, not the cap
    game.screen = LEVEL_SELECT;
    start_level(game, level_table()[0]);
    const Player standing = game.player;
    const RunTimer timer = game.timer;
    RunLog log;
    begin_run_log(log, game);
    frame_source::FrameReading reading;
    reading.dt = 1.0f / 60.0f;

    std::vector<double> normal_ms, replay_ms, own_ms; // own: the frame source and the bookkeeping alone
    for (int b = 0; b <= blocks; ++b) {
        const bool keep = b > 0; // the first round warms up
        frame_source::start_devices();
        for (int i = 0; i < BLOCK_FRAMES; ++i) {
            game.player = standing;
            game.timer = timer;
            const auto t0 = std::chrono::steady_clock::now();
            run_frame(game);
            if (keep) normal_ms.push_back(ms_since(t0));
        }
        frame_source::start_script();
        for (int i = 0; i < BLOCK_FRAMES; ++i) {
            game.player = standing;
            game.timer = timer;
            const auto t0 = std::chrono::steady_clock::now();
            frame_source::play_frame(reading);
            const double source_ms = ms_since(t0);
            run_frame(game);
            const auto t1 = std::chrono::steady_clock::now();
            log_frame(log, game);
            if (keep) replay_ms.push_back(ms_since(t0));
            if (keep) own_ms.push_back(source_ms + ms_since(t1));
        }
    }
    const double normal = median(normal_ms), replay = median(replay_ms);
    std::printf("LEVEL 0, %zu frames each, window %d x %d\n", normal_ms.size(), plat_screen_width(),
                plat_screen_height());
    std::printf("normal play:   median %8.3f ms per frame\n", normal);
    std::printf("--replay:      median %8.3f ms per frame (%+.3f ms, %.3f x)\n", replay, replay - normal,
                replay / normal);
    std::printf("  of which the frame source and the runs bookkeeping: median %.2f us per frame\n",
                1000 * median(own_ms));
    shut_down(game);
    return 0;
}
