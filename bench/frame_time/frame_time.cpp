// frame_time: what a PLAYING frame costs on the real backend, against the
// floor every frame pays anyway.
//
// The floor: a minimal raylib frame with the same five 1920 x 1080 passes (two
// through the lens) and the same composition into the window, with nothing
// drawn in the layers. The game: run_frame on the PLAYING screen of two levels
// of the densest size (499 spikes, 13 lava pools, 296 colliders): a synthetic
// one with every shape inside the targets around the start, the worst a view
// can hold, and the built-in level 8 at its start. All run in one window, in
// alternating blocks, so drift in the machine hits them alike.
//
// Run under Xvfb for Mesa's software OpenGL:
//   Xvfb :99 -screen 0 1920x1200x24 &  DISPLAY=:99 ./brenk_frame_time [blocks]
// Prints the median milliseconds per frame of each and the game's ratios to
// the floor (goal: at most 1.15). Level 8 is also played racing a ghost of
// 100 s at 144 fps circling the start in view: what drawing a ghost costs,
// against the same level without, block by block (goal: at most 2 % of its
// frame). `blocks` (default 30) rounds of 10-frame blocks are timed after one
// round of warm-up; FRAME_TIME_BLOCKS=1 prints each block's median too. The
// frame cost is almost all fill in the software rasteriser, so the ratio
// follows how much of the targets the shapes cover, which is printed with it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ghost.hpp"
#include "raylib.h"
#include "rendering.hpp"
#include "shell.hpp"

namespace {

constexpr int BLOCK_FRAMES = 10;
constexpr double GOAL = 1.15;
constexpr double GHOST_GOAL = 0.02; // of the frame without a ghost

// A small deterministic generator, so every run draws the same level.
struct Lcg {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    float next(float low, float high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const float unit = static_cast<float>(state >> 40) / static_cast<float>(1ULL << 24);
        return low + (high - low) * unit;
    }
};

// Shapes fill the targets around the start but keep clear of a box about it,
// so the figure rests on its floor, alive, among them for the whole run.
constexpr float CLEAR = 320; // world units either side of the start

bool clear_of_start(Rectangle bounds, Vector2 start) {
    return bounds.x + bounds.width < start.x - CLEAR || bounds.x > start.x + CLEAR ||
           bounds.y + bounds.height < start.y - CLEAR || bounds.y > start.y + CLEAR;
}

Vector2 spot(Lcg &rng, Vector2 start) {
    return Vector2{start.x + rng.next(-1800, 1800), start.y + rng.next(-1000, 1000)};
}

Level dense_level() {
    Level level;
    level.start = Vector2{960, 540};
    level.finish = Rectangle{100000, 100000, 10, 10};
    Lcg rng;
    level.colliders.push_back(Rectangle{560, 620, 800, 100}); // the floor under the start
    while (level.colliders.size() < 296) {
        const Vector2 p = spot(rng, level.start);
        const Rectangle r{p.x, p.y, rng.next(80, 400), rng.next(40, 120)};
        if (clear_of_start(r, level.start)) level.colliders.push_back(r);
    }
    while (level.spikes.size() < 499) {
        const Vector2 p = spot(rng, level.start);
        const float half = rng.next(20, 40), height = rng.next(40, 80);
        // Apex first, counter-clockwise on screen.
        if (clear_of_start(Rectangle{p.x - half, p.y - height, 2 * half, height}, level.start))
            level.spikes.push_back(Spike{{p.x, p.y - height}, {p.x - half, p.y}, {p.x + half, p.y}});
    }
    while (level.lava.size() < 13) {
        const Vector2 p = spot(rng, level.start);
        const Rectangle r{p.x, p.y, rng.next(200, 600), rng.next(40, 100)};
        if (clear_of_start(r, level.start)) level.lava.push_back(r);
    }
    return level;
}

// The floor: the five passes and the composition, nothing in the layers.
struct Floor {
    Shader lens;
    RenderTexture2D world, world_lens, background, hazard, hazard_lens;
    Camera2D camera{};

    void load() {
        lens = LoadShaderFromMemory(nullptr, fisheye_shader_source());
        world = LoadRenderTexture(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
        world_lens = LoadRenderTexture(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
        background = LoadRenderTexture(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
        hazard = LoadRenderTexture(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
        hazard_lens = LoadRenderTexture(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
        camera.offset = Vector2{960, 540};
        camera.target = Vector2{960, 540};
        camera.zoom = 0.5f;
    }

    void empty_layer(RenderTexture2D target) {
        BeginTextureMode(target);
        ClearBackground(Color{0, 0, 0, 0});
        BeginMode2D(camera);
        EndMode2D();
        EndTextureMode();
    }

    void through_lens(RenderTexture2D source, RenderTexture2D destination) {
        BeginTextureMode(destination);
        BeginShaderMode(lens);
        ClearBackground(Color{0, 0, 0, 0});
        DrawTextureV(source.texture, Vector2{0, 0}, WHITE);
        EndShaderMode();
        EndTextureMode();
    }

    void frame() {
        empty_layer(world);
        through_lens(world, world_lens);
        BeginTextureMode(background);
        ClearBackground(Color{255, 24, 31, 255});
        EndTextureMode();
        empty_layer(hazard);
        through_lens(hazard, hazard_lens);

        BeginDrawing();
        ClearBackground(BLACK);
        const float s = std::min(GetScreenWidth() / 1920.0f, GetScreenHeight() / 1080.0f);
        const Rectangle dest{(GetScreenWidth() - 1920 * s) / 2, (GetScreenHeight() - 1080 * s) / 2, 1920 * s, 1080 * s};
        DrawTexturePro(background.texture, Rectangle{0, 0, 1920, -1080}, dest, Vector2{0, 0}, 0, WHITE);
        DrawTexturePro(hazard_lens.texture, Rectangle{0, 0, 1920, 1080}, dest, Vector2{0, 0}, 0, WHITE);
        DrawTexturePro(world_lens.texture, Rectangle{0, 0, 1920, 1080}, dest, Vector2{0, 0}, 0, WHITE);
        EndDrawing();
    }
};

// Pixels the shapes fill in their targets around `focus` (zoom 0.5: a quarter
// of their area in units), as a fraction of one 1920 x 1080 target; overlaps
// count twice, spikes count whole when their apex is in view.
double fill_fraction(const Level &level, Vector2 focus) {
    const Rectangle view{focus.x - VIRTUAL_WIDTH, focus.y - VIRTUAL_HEIGHT, 2.0f * VIRTUAL_WIDTH,
                         2.0f * VIRTUAL_HEIGHT};
    auto clipped = [&](Rectangle r) {
        const double w = std::min(r.x + r.width, view.x + view.width) - std::max(r.x, view.x);
        const double h = std::min(r.y + r.height, view.y + view.height) - std::max(r.y, view.y);
        return w > 0 && h > 0 ? w * h : 0.0;
    };
    double area = 0;
    for (const Rectangle &r : level.colliders) area += clipped(r);
    for (const Rectangle &r : level.lava) area += clipped(r);
    for (const Spike &t : level.spikes)
        if (CheckCollisionPointRec(t.p1, view))
            area += std::abs((t.p2.x - t.p1.x) * (t.p3.y - t.p1.y) - (t.p3.x - t.p1.x) * (t.p2.y - t.p1.y)) / 2.0;
    return area / 4.0 / (static_cast<double>(VIRTUAL_WIDTH) * VIRTUAL_HEIGHT);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times `frame` BLOCK_FRAMES times; `before` runs untimed ahead of each.
template <typename B, typename F> void time_block(B &&before, F &&frame, std::vector<double> &ms, bool keep) {
    for (int i = 0; i < BLOCK_FRAMES; ++i) {
        before();
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const auto t1 = std::chrono::steady_clock::now();
        if (keep) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
}

} // namespace

// A level to play in the measurement, and the figure each of its frames starts from.
struct Variant {
    const char *name;
    Level level;
    Player standing;
    RunTimer timer;
    std::vector<double> ms, block_ratios;
    Ghost ghost; // none but in the ghost's variant
};

// 100 s of a run at 144 fps, circling `start` at 300 units: always in view.
Ghost circling_ghost(Vector2 start) {
    Ghost ghost;
    const int64_t frame_ns = 6'944'444;
    for (int64_t i = 0; i <= 14'400; ++i) {
        const float a = static_cast<float>(i) * 0.02f;
        const Vector2 pos{start.x + 300.0f * std::cos(a), start.y + 300.0f * std::sin(a)};
        ghost.path.push_back(GhostSample{i * frame_ns, pos, Vector2{pos.x + 60.0f, pos.y - 40.0f}});
    }
    ghost.run_time_ns = ghost.path.back().run_ns;
    return ghost;
}

int main(int argc, char **argv) {
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("frame_time needs a display (Xvfb will do)\n");
        return 2;
    }

    Game game;
    if (!start_up(game)) return 1;
    plat_set_target_fps(0); // no pacing: measure the work, not the cap

    // The synthetic level: every shape in the targets at once. The built-in
    // level 8 at its start: what the densest level really puts in view.
    Level built_in;
    parse_level(level_table()[8].document, built_in);
    std::vector<Variant> variants;
    variants.push_back({"all on screen", dense_level(), {}, {}, {}, {}, {}});
    variants.push_back({"level 8 at its start", built_in, {}, {}, {}, {}, {}});
    variants.push_back({"level 8, with a ghost", built_in, {}, {}, {}, {}, circling_ghost(built_in.start)});
    game.current_level = level_table()[8];
    game.screen = PLAYING;
    for (Variant &v : variants) {
        game.loaded_level = v.level;
        reset_run(game);
        game.player.camera_focus = game.player.pos;
        v.standing = game.player;
        v.timer = game.timer;
    }
    // Without a mouse the hand wanders and the body with it; each timed frame
    // starts from the same standing figure, so the view stays where it was put.
    Variant *current = nullptr;
    auto stand = [&] {
        game.player = current->standing;
        game.timer = current->timer;
    };
    auto nothing = [] {};

    Floor floor;
    floor.load();

    std::vector<double> floor_ms;
    for (int b = 0; b <= blocks; ++b) {
        const bool keep = b > 0; // the first round warms up
        const size_t f0 = floor_ms.size();
        time_block(
            nothing, [&] { floor.frame(); }, floor_ms, keep);
        const double f = keep ? median({floor_ms.begin() + static_cast<long>(f0), floor_ms.end()}) : 0;
        for (Variant &v : variants) {
            current = &v;
            game.loaded_level = v.level;
            game.ghost = v.ghost;
            const size_t g0 = v.ms.size();
            time_block(
                stand, [&] { run_frame(game); }, v.ms, keep);
            if (!keep) continue;
            const double g = median({v.ms.begin() + static_cast<long>(g0), v.ms.end()});
            v.block_ratios.push_back(g / f);
            if (std::getenv("FRAME_TIME_BLOCKS"))
                std::printf("block %2d: floor %.3f ms, %s %.3f ms\n", b, f, v.name, g);
        }
    }

    const double floor_median = median(floor_ms);
    std::printf("window %d x %d, %zu frames each, goal: at most %.2f x the floor\n", GetScreenWidth(),
                GetScreenHeight(), floor_ms.size(), GOAL);
    std::printf("floor (five empty passes):    median %8.3f ms per frame\n", floor_median);
    for (const Variant &v : variants) {
        const double game_median = median(v.ms), ratio = game_median / floor_median;
        std::printf("PLAYING, %-20s median %8.3f ms per frame, ratio %.3f (%s); median of block ratios %.3f\n", v.name,
                    game_median, ratio, ratio <= GOAL ? "met" : "MISSED", median(v.block_ratios));
        std::printf("    %zu spikes, %zu lava, %zu colliders, filling %.0f%% of a target\n", v.level.spikes.size(),
                    v.level.lava.size(), v.level.colliders.size(),
                    100 * fill_fraction(v.level, v.standing.camera_focus));
    }
    // The ghost's share: in each round the two level 8 blocks run back to back, so
    // the median of their ratios leaves out the machine's drift between rounds.
    std::vector<double> paired;
    for (size_t b = 0; b < variants[1].block_ratios.size(); ++b)
        paired.push_back(variants[2].block_ratios[b] / variants[1].block_ratios[b]);
    const double share = median(paired) - 1;
    std::printf(
        "the ghost's drawing: %+.2f%% of level 8's frame, median of %zu paired blocks (goal: at most %.0f%%, %s)\n",
        100 * share, paired.size(), 100 * GHOST_GOAL, share <= GHOST_GOAL ? "met" : "MISSED");
    // Each frame must have started from its standing figure, alive and in view.
    const bool in_place = game.screen == PLAYING && !game.player.dead;
    if (!in_place) std::printf("the figure died or left PLAYING: the figures above do not hold\n");
    shut_down(game);
    return in_place ? 0 : 1;
}
