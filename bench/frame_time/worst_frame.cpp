// worst_frame: the longest frame a level document can cause, on the real
// backend.
//
// Each case is a level within what a document may hold (MAX_LEVEL_SHAPES
// shapes, MAX_SHAPES_OVER_ONE_POINT over one point) laid out to cost the most
// it can: shapes over every pixel of the targets as deep as allowed, in one
// layer or both, tiles of the targets as deep as allowed, thin bars across
// the view, shapes just beyond what the lens shows, small shapes all over the
// view. run_frame draws each on the PLAYING screen, as a replay's `start
// file` would, every frame from the same standing figure. A case's figure is
// the median of its frames (what the document costs; the longest, printed
// beside it, is that plus whatever else the machine did meanwhile), and the
// worst case's is the figure held against the goal.
//
// Run under Xvfb for Mesa's software OpenGL:
//   tests/e2e/with_display.sh build-test/brenk_worst_frame [shapes] [frames]
// `shapes` (default MAX_LEVEL_SHAPES) more shows what a document beyond the
// limit would cost (such cases are marked refused); WORST_FRAME_EVERY_SHAPE=1
// also times each case drawing every shape, as the game did before it left
// out the shapes beyond the view.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "levels.hpp"
#include "rendering.hpp"
#include "shell.hpp"

namespace {

constexpr double GOAL_MS = 250.0;

// The view is centred on the start: the figure stands there, alive.
constexpr Vector2 START{0, 0};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A spike over the box (x, y, w, h), counter-clockwise on screen, apex up.
Spike spike_over(float x, float y, float w, float h) { return Spike{{x + w / 2, y}, {x, y + h}, {x + w, y + h}}; }

// Far beyond the targets on every side (a target shows 3840 x 2160 units).
constexpr float HUGE_SIDE = 40000;
constexpr int DEEP = MAX_SHAPES_OVER_ONE_POINT;

struct Case {
    const char *name;
    std::function<Level(size_t)> make;
};

Level with_start() {
    Level level;
    level.start = START;
    level.finish = Rectangle{1e6f, 1e6f, 10, 10};
    return level;
}

// Small rectangles side by side in rows far right of everything else, never overlapping.
void put_aside(std::vector<Rectangle> &out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out.push_back(Rectangle{10 * HUGE_SIDE + 30.0f * static_cast<float>(i % 1000),
                                30.0f * static_cast<float>(i / 1000), 20, 20});
}

size_t count_of(const Level &l) { return l.spikes.size() + l.lava.size() + l.colliders.size(); }

const Case CASES[] = {
    {"colliders over every target, as deep as allowed",
     [](size_t n) {
         Level l = with_start();
         for (int i = 0; i < DEEP; ++i)
             l.colliders.push_back(Rectangle{-HUGE_SIDE - i, -HUGE_SIDE, 2 * HUGE_SIDE, 2 * HUGE_SIDE});
         put_aside(l.colliders, n - count_of(l));
         return l;
     }},
    {"lava over every target, as deep as allowed",
     [](size_t n) {
         Level l = with_start();
         for (int i = 0; i < DEEP; ++i)
             l.lava.push_back(Rectangle{-HUGE_SIDE - i, -HUGE_SIDE, 2 * HUGE_SIDE, 2 * HUGE_SIDE});
         put_aside(l.colliders, n - count_of(l));
         return l;
     }},
    {"spikes over every target, as deep as allowed",
     [](size_t n) {
         Level l = with_start();
         for (int i = 0; i < DEEP; ++i)
             l.spikes.push_back(spike_over(-4 * HUGE_SIDE - i, -HUGE_SIDE, 8 * HUGE_SIDE, 2 * HUGE_SIDE));
         put_aside(l.colliders, n - count_of(l));
         return l;
     }},
    {"half the depth in each layer",
     [](size_t n) {
         Level l = with_start();
         for (int i = 0; i < DEEP / 2; ++i) {
             l.colliders.push_back(Rectangle{-HUGE_SIDE - i, -HUGE_SIDE, 2 * HUGE_SIDE, 2 * HUGE_SIDE});
             l.spikes.push_back(spike_over(-4 * HUGE_SIDE - i, -HUGE_SIDE, 8 * HUGE_SIDE, 2 * HUGE_SIDE));
         }
         put_aside(l.colliders, n - count_of(l));
         return l;
     }},
    {"every shape a tile of the targets, tiles as deep as allowed",
     // The targets cut into n / DEEP tiles, each covered DEEP times.
     [](size_t n) {
         Level l = with_start();
         const size_t tiles = std::max<size_t>(1, n / DEEP);
         size_t across = 1;
         while ((across + 1) * (across + 1) <= tiles) ++across;
         // Whole units, so a tile ends exactly where the next begins.
         const float w = std::floor(3840.0f / static_cast<float>(across)),
                     h = std::floor(2160.0f / static_cast<float>(across));
         for (int d = 0; d < DEEP; ++d)
             for (size_t t = 0; t < across * across; ++t) {
                 const Rectangle r{-1920.0f + w * static_cast<float>(t % across),
                                   -1080.0f + h * static_cast<float>(t / across), w, h};
                 if (d % 2)
                     l.lava.push_back(r);
                 else
                     l.colliders.push_back(r);
             }
         put_aside(l.colliders, n - count_of(l));
         return l;
     }},
    {"thin bars across the view",
     [](size_t n) {
         Level l = with_start();
         for (size_t i = 0; i < n; ++i) {
             const float at = -600.0f + 1200.0f * static_cast<float>(i) / static_cast<float>(n);
             if (i % 2 == 0)
                 l.colliders.push_back(Rectangle{-HUGE_SIDE, at, 2 * HUGE_SIDE, 0.1f});
             else
                 l.lava.push_back(Rectangle{at, -HUGE_SIDE, 0.1f, 2 * HUGE_SIDE});
         }
         return l;
     }},
    {"shapes in the targets' corners, outside the lens",
     [](size_t n) {
         Level l = with_start();
         for (size_t i = 0; i < n; ++i) {
             const float sx = i % 2 ? 1.0f : -1.0f, sy = i % 4 < 2 ? 1.0f : -1.0f;
             const float shift = static_cast<float>(i / 4) * 0.5f; // no point under more than DEEP of them
             l.colliders.push_back(
                 Rectangle{sx > 0 ? 1400.0f + shift : -1900.0f - shift, sy > 0 ? 700.0f : -1060.0f, 1, 360});
         }
         return l;
     }},
    {"small shapes all over the view",
     [](size_t n) {
         Level l = with_start();
         uint64_t state = 0x9E3779B97F4A7C15ULL;
         auto next = [&](float low, float high) {
             state = state * 6364136223846793005ULL + 1442695040888963407ULL;
             return low + (high - low) * static_cast<float>(state >> 40) / static_cast<float>(1ULL << 24);
         };
         for (size_t i = 0; i < n; ++i) {
             const float x = next(-1100, 1100), y = next(-650, 650);
             if (i % 3 == 0)
                 l.spikes.push_back(spike_over(x, y, 20, 80));
             else if (i % 3 == 1)
                 l.lava.push_back(Rectangle{x, y, 60, 10});
             else
                 l.colliders.push_back(Rectangle{x, y, 120, 40});
         }
         return l;
     }},
};

// The longest and the median of `frames` frames from the standing figure.
void time_frames(Game &game, int frames, double &longest, double &middle) {
    reset_run(game);
    game.player.camera_focus = game.player.pos;
    const Player standing = game.player;
    const RunTimer timer = game.timer;
    std::vector<double> ms;
    for (int f = 0; f <= frames; ++f) {
        // Every frame from the standing figure: the view stays on the start.
        game.player = standing;
        game.timer = timer;
        game.screen = PLAYING;
        const auto t0 = std::chrono::steady_clock::now();
        run_frame(game);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (f > 0) ms.push_back(took); // the first warms up
    }
    longest = *std::max_element(ms.begin(), ms.end());
    middle = median(ms);
}

} // namespace

int main(int argc, char **argv) {
    const size_t shapes = argc > 1 ? static_cast<size_t>(std::max(1, std::atoi(argv[1]))) : MAX_LEVEL_SHAPES;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool also_everything = std::getenv("WORST_FRAME_EVERY_SHAPE") != nullptr;
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("worst_frame needs a display (Xvfb will do)\n");
        return 2;
    }
    static Game game;
    if (!start_up(game)) return 1;
    plat_set_target_fps(0); // no pacing: measure the work, not the cap
    game.current_level = level_table()[0];
    game.screen = PLAYING;

    std::printf("%zu shapes a level (at most %zu, at most %d over one point), %d frames a case\n", shapes,
                MAX_LEVEL_SHAPES, MAX_SHAPES_OVER_ONE_POINT, frames);
    // One round untimed first: the driver builds its code for each kind of draw on first use.
    for (const Case &c : CASES) {
        game.loaded_level = c.make(shapes);
        double longest = 0, middle = 0;
        time_frames(game, 1, longest, middle);
    }
    double worst = 0;
    bool all_allowed = true;
    for (const Case &c : CASES) {
        game.loaded_level = c.make(shapes);
        const std::string refusal = level_refusal(game.loaded_level);
        const bool allowed = refusal.empty();
        all_allowed = all_allowed && allowed;
        double longest = 0, middle = 0;
        game.draw_all_shapes = false;
        time_frames(game, frames, longest, middle);
        if (allowed) worst = std::max(worst, middle);
        std::printf("%-62s longest %8.2f ms, median %8.2f ms%s\n", c.name, longest, middle,
                    allowed ? "" : ("  (refused: " + refusal + ")").c_str());
        if (also_everything) {
            game.draw_all_shapes = true;
            time_frames(game, frames, longest, middle);
            std::printf("%-62s longest %8.2f ms, median %8.2f ms\n", "    drawing every shape, as before:", longest,
                        middle);
        }
    }
    const bool met = worst <= GOAL_MS;
    std::printf("worst frame of a level a document may hold (the worst case's median): %.2f ms, goal at most %.0f "
                "ms: %s\n",
                worst, GOAL_MS, met ? "met" : "MISSED");
    if (!all_allowed && shapes <= MAX_LEVEL_SHAPES) std::printf("a case is refused: it does not show the worst\n");
    shut_down(game);
    return met && (all_allowed || shapes > MAX_LEVEL_SHAPES) ? 0 : 1;
}
