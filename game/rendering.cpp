// rendering.cpp: the level view.
//
// Every frame, on every screen, five 1920 x 1080 passes: the world layer, its
// lens, the background colour, the hazard layer, its lens. Only PLAYING shows
// them, stacked background, hazards, world and letterboxed into the window.
#include "rendering.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "assets.hpp"
#include "ghost.hpp"

//----------------------------------------------------------------------------------
// Colours and sizes
//----------------------------------------------------------------------------------

namespace {

// The world and hazard layers and both lens targets are cleared to this, so a pixel that nothing
// covers keeps alpha 0 and the layers stacked beneath show through it.
constexpr Color TRANSPARENT_BLACK{0, 0, 0, 0};
constexpr Color OPAQUE_BLACK{0, 0, 0, 255};
constexpr Color WHITE_TINT{255, 255, 255, 255};

constexpr Color COLLIDER_COLOUR{19, 3, 16, 255};
constexpr Color FINAL_COLLIDER_COLOUR{193, 255, 0, 255};
constexpr Color FIGURE_COLOUR{18, 10, 25, 255};
constexpr Color FINAL_FIGURE_COLOUR{255, 81, 183, 255};
constexpr Color AIM_DOT_COLOUR{1, 1, 1, 160};
constexpr Color HAZARD_COLOUR{29, 0, 48, 255};

constexpr Color BACKGROUND_FINAL{0, 209, 255, 255};
// The alpha matters here: the cleared background is later blended over opaque black, so the red
// drops from 255 to about 255 * 200 / 255 = 200 and the view darkens on death.
constexpr Color BACKGROUND_DEAD{255, 24, 31, 200};
constexpr Color BACKGROUND_ALIVE{255, 24, 31, 255};

constexpr float ARM_THICKNESS = 11.0f;                 // world units
constexpr float BODY_DRAW_RADIUS = BODY_RADIUS + 2.0f; // drawn a little larger than it collides
constexpr float HAND_DRAW_RADIUS = HAND_RADIUS;
constexpr float AIM_DOT_RADIUS = 15.0f;

constexpr Color HUD_WHITE{255, 255, 255, 255};
constexpr int DEATH_FONT_SIZE = 32;
constexpr int RESTART_HINT_FONT_SIZE = 24;
// The 32 pixel notice plus a gap of 4.
constexpr int RESTART_HINT_DROP = 36; // pixels below the death notice

constexpr Color PASS_COLOUR{255, 203, 0, 255};
constexpr Color FAIL_COLOUR{200, 122, 255, 255};
constexpr int VERDICT_FONT_SIZE = 64;
constexpr int VERDICT_LEFT = 64;     // pixels left of the focus
constexpr int VERDICT_SPACING = 64;  // pixels between the verdict's lines
// Half of VERDICT_FONT_SIZE, which centres the first line vertically on the focus; the other two
// lines hang below it.
constexpr int VERDICT_FIRST_Y = -32; // the first line's top, from the focus

} // namespace

//----------------------------------------------------------------------------------
// The world view
//----------------------------------------------------------------------------------

void load_layers(Game &game) {
    // The source rectangles below take their sizes from these targets, so the targets are loaded
    // first.
    game.world_rt = plat_load_render_target(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
    game.world_lens_rt = plat_load_render_target(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
    game.background_rt = plat_load_render_target(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
    game.hazard_rt = plat_load_render_target(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
    game.hazard_lens_rt = plat_load_render_target(VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
    auto w = [](TargetHandle t) { return static_cast<float>(t.width); };
    auto h = [](TargetHandle t) { return static_cast<float>(t.height); };
    // A negative height makes raylib flip the texture, since render targets are stored bottom row
    // first. The two lens targets keep positive heights: their image was already turned over once
    // when the lens pass drew one target into another.
    game.background_source = Rectangle{0, 0, w(game.background_rt), -h(game.background_rt)};
    game.hazard_lens_source = Rectangle{0, 0, w(game.hazard_lens_rt), h(game.hazard_lens_rt)};
    game.world_lens_source = Rectangle{0, 0, w(game.world_lens_rt), h(game.world_lens_rt)};
}

// Hands out the embedded bytes themselves, with no copy, as a C string; the asset's data therefore
// has to end in a zero byte.
const char *fisheye_shader_source() { return reinterpret_cast<const char *>(asset(ASSET_FISHEYE_SHADER).data); }

// Maps the camera focus to the middle of the virtual picture, whatever the window's size; a point
// 10 world units right of the focus lands 10 * CAMERA_ZOOM pixels right of the middle.
Camera2D world_camera(const Game &game) {
    Camera2D camera{};
    camera.offset = Vector2{VIRTUAL_WIDTH / 2.0f, VIRTUAL_HEIGHT / 2.0f};
    camera.target = game.player.camera_focus;
    camera.rotation = 0.0f;
    camera.zoom = CAMERA_ZOOM;
    return camera;
}

ViewBound view_bound(Vector2 focus) {
    ViewBound view;
    if (!std::isfinite(focus.x) || !std::isfinite(focus.y)) return view;
    const double half_width = LENS_REACH * VIRTUAL_WIDTH / CAMERA_ZOOM;
    const double half_height = LENS_REACH * VIRTUAL_HEIGHT / CAMERA_ZOOM;
    // The driver places a vertex to within a few float steps of the camera's
    // numbers, which grow with the distance from the origin.
    const double slack = 16.0 + 1e-5 * (std::fabs(focus.x) + std::fabs(focus.y) + half_width + half_height);
    view.left = focus.x - half_width - slack;
    view.right = focus.x + half_width + slack;
    view.top = focus.y - half_height - slack;
    view.bottom = focus.y + half_height + slack;
    view.everything = false;
    return view;
}

namespace {

// A layer's pixels the lens may sample: LENS_REACH either side of the centre,
// rounded outward. Drawing fills only these, so a shape over the whole view
// costs a quarter of a layer instead of all of it; the rest stays clear, and
// no lens sample reads it. The rectangle is centred, so it is the same
// whichever way up the target is kept.
void begin_lens_reach(const Game &game) {
    if (game.draw_all_shapes) return;
    const int half_width = static_cast<int>(std::ceil(LENS_REACH * VIRTUAL_WIDTH));
    const int half_height = static_cast<int>(std::ceil(LENS_REACH * VIRTUAL_HEIGHT));
    plat_begin_scissor_mode(VIRTUAL_WIDTH / 2 - half_width, VIRTUAL_HEIGHT / 2 - half_height, 2 * half_width,
                            2 * half_height);
}

void end_lens_reach(const Game &game) {
    if (!game.draw_all_shapes) plat_end_scissor_mode();
}

bool box_in_view(const ViewBound &view, double left, double top, double right, double bottom) {
    return view.everything || (right >= view.left && left <= view.right && bottom >= view.top && top <= view.bottom);
}
} // namespace

bool rectangle_in_view(const ViewBound &view, Rectangle rec) {
    // The far edges as the rectangle is drawn: float sums.
    const float x1 = rec.x + rec.width, y1 = rec.y + rec.height;
    return box_in_view(view, std::min(rec.x, x1), std::min(rec.y, y1), std::max(rec.x, x1), std::max(rec.y, y1));
}

bool spike_in_view(const ViewBound &view, const Spike &spike) {
    const SpikeBounds b = spike_bounds(spike);
    return box_in_view(view, b.left, b.top, b.right, b.bottom);
}

void draw_world_layer(Game &game) {
    const bool final_level = is_final_level(game.current_level);
    const Color collider_colour = final_level ? FINAL_COLLIDER_COLOUR : COLLIDER_COLOUR;
    const Color figure_colour = final_level ? FINAL_FIGURE_COLOUR : FIGURE_COLOUR;
    const Player &p = game.player;

    plat_begin_texture_mode(game.world_rt);
    plat_clear_background(TRANSPARENT_BLACK);
    begin_lens_reach(game);
    plat_begin_mode_2d(world_camera(game));
    const ViewBound view = game.draw_all_shapes ? ViewBound{} : view_bound(game.player.camera_focus);
    for (const Rectangle &collider : game.loaded_level.colliders)
        if (rectangle_in_view(view, collider)) plat_draw_rectangle_rec(collider, collider_colour);
    draw_ghost(game); // behind the avatar; nothing without a ghost
    plat_draw_line_ex(p.pos, p.hand, ARM_THICKNESS, figure_colour);
    plat_draw_circle_v(p.pos, BODY_DRAW_RADIUS, figure_colour);
    plat_draw_circle_v(p.hand, HAND_DRAW_RADIUS, figure_colour);
    plat_draw_circle_v(p.aim, AIM_DOT_RADIUS, AIM_DOT_COLOUR);
    draw_hud(game);
    plat_end_mode_2d();
    end_lens_reach(game);
    plat_end_texture_mode();
}

void draw_hazard_layer(Game &game) {
    plat_begin_texture_mode(game.hazard_rt);
    plat_clear_background(TRANSPARENT_BLACK);
    begin_lens_reach(game);
    plat_begin_mode_2d(world_camera(game));
    const ViewBound view = game.draw_all_shapes ? ViewBound{} : view_bound(game.player.camera_focus);
    // Stored order, no reordering: a clockwise spike would not be seen.
    for (const Spike &spike : game.loaded_level.spikes)
        if (spike_in_view(view, spike)) plat_draw_triangle(spike.p1, spike.p2, spike.p3, HAZARD_COLOUR);
    for (const Rectangle &lava : game.loaded_level.lava)
        if (rectangle_in_view(view, lava)) plat_draw_rectangle_rec(lava, HAZARD_COLOUR);
    plat_end_mode_2d();
    end_lens_reach(game);
    plat_end_texture_mode();
}

// Draws the outcome of a run and also acts on it: death clears the finish flag, and a finish is
// judged and settled here. Calling it a second time in a frame, or skipping it, would therefore
// affect more than the picture.
void draw_hud(Game &game) {
    Player &p = game.player;
    if (p.dead) {
        const int bx = truncate_to_int(p.pos.x);
        const int by = truncate_to_int(p.pos.y);
        plat_draw_text("YOU DIED", bx, by, DEATH_FONT_SIZE, HUD_WHITE);
        plat_draw_text("Restart with middle mouse", bx, by + RESTART_HINT_DROP, RESTART_HINT_FONT_SIZE, HUD_WHITE);
        p.finished = false; // a death outranks a finish
    } else if (p.finished) {
        const Verdict verdict = judge_run(game);
        // Drawn before settle_run, so the text shows the timer and level as they stood when the
        // run was judged. The final level gets no verdict text but is still settled.
        if (!verdict.final_level) draw_verdict(game, verdict);
        settle_run(game, verdict);
    }
}

void draw_verdict(const Game &game, const Verdict &verdict) {
    const Color colour = verdict.passed ? PASS_COLOUR : FAIL_COLOUR;
    const int x = truncate_to_int(game.player.camera_focus.x) - VERDICT_LEFT;
    const int y = truncate_to_int(game.player.camera_focus.y) + VERDICT_FIRST_Y;
    const std::string time_text = format_run_time(game.timer.run_time);
    char pass_text[64];
    std::snprintf(pass_text, sizeof pass_text, "Pass: %.2fs", game.current_level.pass_time);
    plat_draw_text(verdict.passed ? "ZANTU!" : "BRENK!", x, y, VERDICT_FONT_SIZE, colour);
    plat_draw_text(time_text.c_str(), x, y + VERDICT_SPACING, VERDICT_FONT_SIZE, colour);
    plat_draw_text(pass_text, x, y + 2 * VERDICT_SPACING, VERDICT_FONT_SIZE, colour);
    if (!game.ghost.path.empty()) { // the raced ghost's time against this one
        const std::string difference = ghost_difference_text(game.timer.run_time, game.ghost.run_time_ns);
        plat_draw_text(difference.c_str(), x, y + 3 * VERDICT_SPACING, VERDICT_FONT_SIZE, colour);
    }
}

//----------------------------------------------------------------------------------
// The lens and the composition
//----------------------------------------------------------------------------------

void apply_fisheye(Game &game, TargetHandle source, TargetHandle destination) {
    // The source must already be finished and differ from the destination, as a target cannot be
    // read while it is being drawn into. The clear removes the previous frame's image.
    plat_begin_texture_mode(destination);
    plat_begin_shader_mode(game.fisheye_shader);
    plat_clear_background(TRANSPARENT_BLACK);
    plat_draw_target_v(source, Vector2{0, 0}, WHITE_TINT);
    plat_end_shader_mode();
    plat_end_texture_mode();
}

// The final level is tested first, so its colour stays even when the player is dead.
Color background_colour(const Game &game) {
    if (is_final_level(game.current_level)) return BACKGROUND_FINAL;
    if (game.player.dead) return BACKGROUND_DEAD;
    return BACKGROUND_ALIVE;
}

void fill_background(Game &game) {
    plat_begin_texture_mode(game.background_rt);
    plat_clear_background(background_colour(game));
    plat_end_texture_mode();
}

// Each lens pass has to follow the drawing of its own layer, or it would bend the previous frame's
// picture. The world layer comes first, so the background and hazards are drawn from the state
// draw_hud leaves behind.
void render_layers(Game &game) {
    draw_world_layer(game);
    apply_fisheye(game, game.world_rt, game.world_lens_rt);
    fill_background(game);
    draw_hazard_layer(game);
    apply_fisheye(game, game.hazard_rt, game.hazard_lens_rt);
}

// Centres the scaled picture: a 1280 x 720 window at scale 0.5 gives a 960 x 540 view at (160,
// 90). A view larger than the window gets negative offsets and is cropped equally on opposite
// sides.
Rectangle view_destination(int window_width, int window_height, float view_scale) {
    const float width = static_cast<float>(VIRTUAL_WIDTH) * view_scale;
    const float height = static_cast<float>(VIRTUAL_HEIGHT) * view_scale;
    return Rectangle{(static_cast<float>(window_width) - width) / 2.0f,
                     (static_cast<float>(window_height) - height) / 2.0f, width, height};
}

void compose_level_view(Game &game) {
    // Paints the bars that stay visible wherever the view does not cover the window.
    plat_clear_background(OPAQUE_BLACK);
    const struct {
        TargetHandle target;
        Rectangle source;
    } layers[] = {
        {game.background_rt, game.background_source},
        {game.hazard_lens_rt, game.hazard_lens_source},
        {game.world_lens_rt, game.world_lens_source},
    };
    // Array order is back to front; moving the opaque or nearly opaque background later would hide
    // the layers before it.
    for (const auto &layer : layers) {
        // The window size is read afresh for each layer; the scale is this frame's.
        const Rectangle dest = view_destination(plat_screen_width(), plat_screen_height(), game.view_scale);
        plat_draw_target_pro(layer.target, layer.source, dest, Vector2{0, 0}, 0.0f, WHITE_TINT);
    }
}
