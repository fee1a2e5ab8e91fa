// view_check: leaving out the shapes beyond the view changes no pixel, on the
// real OpenGL driver.
//
//   brenk_view_check LEVEL TRACE [LEVEL TRACE]...
//
// Each TRACE is `brenk-sim trace` of a replay on level LEVEL: the figure
// where the replay put it, frame by frame. For each traced frame the level
// view is drawn twice, as the game draws it (the view's shapes) and with
// every shape of the level, and the two pictures the window shows, at 1920 x
// 1080 (one window pixel for each layer pixel), must be the same to the byte.
// A few views away from the figure's road are added for each level: at its
// start, at its finish, and beyond its far sides.
//
// Needs a display (Xvfb will do). Exit status: 0 pass, 1 fail, 77 no display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raylib.h"
#include "rendering.hpp"
#include "rlgl.h"
#include "shell.hpp"

namespace {

// The window's picture of this frame's level view.
Image picture(Game &game, bool every_shape) {
    game.draw_all_shapes = every_shape;
    render_layers(game);
    plat_begin_drawing();
    compose_level_view(game);
    rlDrawRenderBatchActive();
    Image image = LoadImageFromScreen();
    plat_end_drawing();
    return image;
}

struct View {
    Player player;
    std::string name;
};

// The traced frames: "frame pos_x pos_y vel_x vel_y hand_x hand_y aim_x aim_y flags".
std::vector<View> traced_views(const std::string &path) {
    std::vector<View> views;
    std::ifstream in(path);
    std::string line;
    for (int n = 0; n < 1000000 && std::getline(in, line); ++n) {
        std::istringstream words(line);
        long long frame;
        View v;
        Player &p = v.player;
        std::string flags;
        if (!(words >> frame >> p.pos.x >> p.pos.y >> p.vel_x >> p.vel_y >> p.hand.x >> p.hand.y >> p.aim.x >>
              p.aim.y >> flags))
            continue; // the heading, the runs
        p.dead = flags.find('D') != std::string::npos;
        p.camera_focus = p.pos;
        v.name = path + " frame " + std::to_string(frame);
        views.push_back(v);
    }
    return views;
}

// Views off the road: the start, the finish, and beyond each far side of the level.
std::vector<View> other_views(const Level &level) {
    float left = level.start.x, right = left, top = level.start.y, bottom = top;
    for (const Rectangle &r : level.colliders) {
        left = std::min(left, r.x);
        right = std::max(right, r.x + r.width);
        top = std::min(top, r.y);
        bottom = std::max(bottom, r.y + r.height);
    }
    const Vector2 spots[] = {level.start,
                             {level.finish.x + level.finish.width / 2, level.finish.y + level.finish.height / 2},
                             {left - 900, level.start.y},
                             {right + 900, level.start.y},
                             {level.start.x, top - 500},
                             {level.start.x, bottom + 500}};
    std::vector<View> views;
    for (const Vector2 &spot : spots) {
        View v;
        v.player.pos = v.player.hand = v.player.aim = v.player.camera_focus = spot;
        v.name = "the view at (" + std::to_string(spot.x) + ", " + std::to_string(spot.y) + ")";
        views.push_back(v);
    }
    return views;
}

} // namespace

int main(int argc, char **argv) {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::printf("view check skipped: no DISPLAY\n");
        return 77;
    }
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: brenk_view_check LEVEL TRACE [LEVEL TRACE]...\n");
        return 2;
    }
    static Game game;
    if (!start_up(game)) return 1;
    plat_set_target_fps(0);
    SetWindowSize(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
    for (int i = 0; i < 10 && (GetScreenWidth() != VIRTUAL_WIDTH || GetScreenHeight() != VIRTUAL_HEIGHT); ++i) {
        BeginDrawing();
        EndDrawing();
    }
    game.view_scale = std::min(static_cast<float>(GetScreenWidth()) / VIRTUAL_WIDTH,
                               static_cast<float>(GetScreenHeight()) / VIRTUAL_HEIGHT);
    std::printf("window %d x %d\n", GetScreenWidth(), GetScreenHeight());
    UnloadImage(picture(game, true)); // the window's first picture after the resize is not yet its size

    long views = 0, differing = 0, shapes_left_out = 0, shapes_seen = 0;
    for (int a = 1; a + 1 < argc; a += 2) {
        const int level = std::atoi(argv[a]);
        if (level < 0 || level >= LEVEL_COUNT) {
            std::fprintf(stderr, "no level %s\n", argv[a]);
            return 2;
        }
        game.current_level = level_table()[level];
        if (!parse_level(game.current_level.document, game.loaded_level)) return 1;
        game.screen = PLAYING;
        std::vector<View> all = traced_views(argv[a + 1]);
        if (all.empty()) {
            std::fprintf(stderr, "FAIL no traced frame in %s\n", argv[a + 1]);
            return 1;
        }
        for (const View &v : other_views(game.loaded_level)) all.push_back(v);
        for (const View &v : all) {
            game.player = v.player;
            const ViewBound bound = view_bound(game.player.camera_focus);
            for (const Rectangle &r : game.loaded_level.colliders)
                (rectangle_in_view(bound, r) ? shapes_seen : shapes_left_out)++;
            for (const Rectangle &r : game.loaded_level.lava)
                (rectangle_in_view(bound, r) ? shapes_seen : shapes_left_out)++;
            for (const Spike &s : game.loaded_level.spikes) (spike_in_view(bound, s) ? shapes_seen : shapes_left_out)++;
            Image culled = picture(game, false);
            game.player = v.player; // the world pass may settle a run; the second picture starts alike
            Image full = picture(game, true);
            const size_t bytes = static_cast<size_t>(culled.width) * culled.height * 4;
            const bool same = culled.width == full.width && culled.height == full.height &&
                              std::memcmp(culled.data, full.data, bytes) == 0;
            if (!same && ++differing <= 10)
                std::printf("FAIL the pictures differ: level %d, %s\n", level, v.name.c_str());
            UnloadImage(culled);
            UnloadImage(full);
            ++views;
        }
    }
    std::printf("%ld views, %ld shapes drawn and %ld left out over them: %ld pictures differ\n", views, shapes_seen,
                shapes_left_out, differing);
    shut_down(game);
    return differing == 0 ? 0 : 1;
}
