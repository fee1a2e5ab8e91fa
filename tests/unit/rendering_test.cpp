// The level view through recorded draw calls: the five passes and what each
// draws, how the final level and death change the colours, the heads-up texts, and
// the letterboxed composition at several window sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "rendering.hpp"
#include "test_support.hpp"

namespace {

using headless::DrawCall;
using headless::DrawKind;

// Alpha is compared too: the transparent clears and the dimmed background of a dead player differ
// from their counterparts in that channel alone, so a comparison of red, green and blue would miss
// them.
bool same_colour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Variadic because the preprocessor splits a braced colour at its commas: {0, 0, 0, 0} arrives as
// four arguments and __VA_ARGS__ joins them again behind Color. As a macro, it also reports a
// failure at the line of the check that failed.
#define EXPECT_COLOUR(actual, ...) EXPECT_TRUE(same_colour((actual), Color __VA_ARGS__))

// A small level with two of each drawn kind, so order shows.
Level fixture_level() {
    // The shapes must stay in view of the focus that place_figure sets, or the renderer leaves
    // them out and the expected call lists no longer hold. With the focus at (395, 298), the layer
    // reaches 960 units to either side and 540 up and down, so x from -565 to 1355 and y from -242
    // to 838.
    Level level;
    level.colliders = {Rectangle{100, 200, 300, 40}, Rectangle{-50, 700, 80, 20}};
    level.spikes = {Spike{{10, 0}, {0, 20}, {20, 20}}, Spike{{110, 50}, {100, 70}, {120, 70}}};
    level.lava = {Rectangle{500, 600, 70, 30}};
    level.finish = Rectangle{2000, 2000, 10, 10};
    level.start = Vector2{400, 300};
    return level;
}

// A started game on the fixture level with the figure spread out.
void place_figure(HeadlessGame &h) {
    // Set straight into a game that has already started, and drawn by render_layers without a step
    // in between, so what the tests write here is what they find in the draw calls.
    h.game.loaded_level = fixture_level();
    Player &p = h.game.player;
    // The fractions are exact in binary, so a draw call that rounded or truncated the position
    // would fail the exact comparisons.
    p.pos = Vector2{400.5f, 300.25f};
    p.hand = Vector2{480, 310};
    p.aim = Vector2{520, 330};
    // Deliberately not the body's position: the camera check can then tell a view centred on the
    // focus from one centred on the body.
    p.camera_focus = Vector2{395, 298};
}

// Draws the layers alone, with no input, no update and no composition in the window. Earlier calls
// are cleared first and recording is switched off again, so the list holds this one drawing and is
// returned by value.
std::vector<DrawCall> record_render_layers(Game &game) {
    headless::clear_draw_calls();
    headless::set_recording(true);
    render_layers(game);
    headless::set_recording(false);
    return headless::draw_calls();
}

// Runs a whole frame instead, so the list also has the calls made to the window, which carry
// target -1 rather than a render texture's id.
std::vector<DrawCall> record_frame(HeadlessGame &h, std::initializer_list<Button> presses = {}) {
    headless::clear_draw_calls();
    headless::set_recording(true);
    h.frame(presses);
    headless::set_recording(false);
    return headless::draw_calls();
}

// Keeps the recorded order, which the checks of stored order rely on. Callers take single calls
// with at(0), so a call that was not made throws and fails the test instead of reading past the
// end.
std::vector<DrawCall> of_kind(const std::vector<DrawCall> &calls, DrawKind kind, int target) {
    std::vector<DrawCall> out;
    for (const DrawCall &c : calls)
        if (c.kind == kind && c.target == target) out.push_back(c);
    return out;
}

TEST(RenderLayers, FivePassesInOrderWithTheirContent) {
    HeadlessGame h;
    h.start();
    place_figure(h);
    const Game &g = h.game;
    std::vector<DrawCall> calls = record_render_layers(h.game);

    using K = DrawKind;
    // The ids come from the game's own textures, so the expected list ties each call to its layer
    // whatever numbers the textures were given.
    const int world = g.world_rt.id, world_lens = g.world_lens_rt.id, background = g.background_rt.id,
              hazard = g.hazard_rt.id, hazard_lens = g.hazard_lens_rt.id;
    // The order carries meaning. Each lens pass samples the layer finished just before it, so it
    // cannot come earlier. Each clear comes before the scissor, because a scissor also limits a
    // clear, and the rim outside it would keep the pixels of the last frame.
    const std::vector<std::pair<K, int>> expected = {
        {K::begin_texture, world},
        {K::clear, world},
        {K::begin_scissor, world},
        {K::begin_mode_2d, world},
        {K::rectangle, world},
        {K::rectangle, world},
        {K::line, world},
        {K::circle, world},
        {K::circle, world},
        {K::circle, world},
        {K::end_mode_2d, world},
        {K::end_scissor, world},
        {K::end_texture, world},
        {K::begin_texture, world_lens},
        {K::begin_shader, world_lens},
        {K::clear, world_lens},
        {K::texture_v, world_lens},
        {K::end_shader, world_lens},
        {K::end_texture, world_lens},
        {K::begin_texture, background},
        {K::clear, background},
        {K::end_texture, background},
        {K::begin_texture, hazard},
        {K::clear, hazard},
        {K::begin_scissor, hazard},
        {K::begin_mode_2d, hazard},
        {K::triangle, hazard},
        {K::triangle, hazard},
        {K::rectangle, hazard},
        {K::end_mode_2d, hazard},
        {K::end_scissor, hazard},
        {K::end_texture, hazard},
        {K::begin_texture, hazard_lens},
        {K::begin_shader, hazard_lens},
        {K::clear, hazard_lens},
        {K::texture_v, hazard_lens},
        {K::end_shader, hazard_lens},
        {K::end_texture, hazard_lens},
    };
    // Must stop the test on a mismatch, since the loop below indexes both lists by the length of
    // one.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, expected[i].first) << i;
        EXPECT_EQ(calls[i].target, expected[i].second) << i;
    }

    // Both layers: the same camera, filled from the focus; cleared to transparent.
    for (int target : {world, hazard}) {
        const DrawCall camera = of_kind(calls, K::begin_mode_2d, target).at(0);
        // Offset, target, rotation and zoom: a world point lands at (point - focus) * 0.5 + (960,
        // 540). The body at (400.5, 300.25) is therefore drawn at (962.75, 541.125) in the layer.
        const float want[] = {960, 540, 395, 298, 0, 0.5f};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(camera.v[i], want[i]) << target << " " << i;
        EXPECT_COLOUR(of_kind(calls, K::clear, target).at(0).color, {0, 0, 0, 0});
        // Drawing fills only the middle the lens samples: LENS_REACH either side.
        const DrawCall scissor = of_kind(calls, K::begin_scissor, target).at(0);
        // Left, top, width and height in layer pixels: a quarter of 1920 x 1080 to each side of
        // the centre (960, 540), so 960 - 480 = 480 and 540 - 270 = 270.
        const float reach[] = {480, 270, 960, 540};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(scissor.v[i], reach[i]) << target << " " << i;
    }

    // World layer: colliders in stored order, then arm, body, hand, aim dot.
    const auto rects = of_kind(calls, K::rectangle, world);
    EXPECT_EQ(rects[0].v[0], 100);
    EXPECT_EQ(rects[1].v[0], -50);
    EXPECT_EQ(rects[1].v[3], 20);
    const DrawCall arm = of_kind(calls, K::line, world).at(0);
    // From the body's centre to the hand's, then the thickness. The arm is drawn before the
    // circles, so they cover both its ends.
    const float arm_want[] = {400.5f, 300.25f, 480, 310, 11.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(arm.v[i], arm_want[i]) << i;
    const auto circles = of_kind(calls, K::circle, world);
    // Centre and radius of the body, the hand and the aim dot, in drawing order; a later circle
    // lies over an earlier one where they meet.
    const float circle_want[3][3] = {{400.5f, 300.25f, 34}, {480, 310, 24}, {520, 330, 15}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(circles[c].v[i], circle_want[c][i]) << c << " " << i;
    EXPECT_COLOUR(circles[2].color, {1, 1, 1, 160});

    // Hazard layer: spikes with their corners as stored, then lava.
    const auto spikes = of_kind(calls, K::triangle, hazard);
    // The corner order matters beyond this comparison: raylib draws a triangle only when its
    // corners run counter-clockwise, so a reordered spike could vanish from the screen.
    const float spike_want[2][6] = {{10, 0, 0, 20, 20, 20}, {110, 50, 100, 70, 120, 70}};
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(spikes[s].v[i], spike_want[s][i]) << s << " " << i;
        EXPECT_COLOUR(spikes[s].color, {29, 0, 48, 255});
    }
    const DrawCall lava = of_kind(calls, K::rectangle, hazard).at(0);
    EXPECT_EQ(lava.v[0], 500);
    EXPECT_COLOUR(lava.color, {29, 0, 48, 255});

    // The lens: each layer's texture at (0, 0), untinted, into a transparent target.
    for (auto [source, destination] : {std::pair{world, world_lens}, std::pair{hazard, hazard_lens}}) {
        const DrawCall draw = of_kind(calls, K::texture_v, destination).at(0);
        // For a texture draw, size holds the id of the texture drawn, so this proves that each
        // lens reads its own layer and not the other one.
        EXPECT_EQ(draw.size, source);
        EXPECT_EQ(draw.v[0], 0);
        EXPECT_EQ(draw.v[1], 0);
        // A white tint multiplies each channel by one and leaves the layer's colours as they were.
        EXPECT_COLOUR(draw.color, {255, 255, 255, 255});
        EXPECT_COLOUR(of_kind(calls, K::clear, destination).at(0).color, {0, 0, 0, 0});
    }
}

// What the look of a level depends on: the final level has colours of its
// own, and death dims the background of a timed level and nothing else.
TEST(RenderLayers, TheFinalLevelHasItsOwnColoursAndDeathDimsTheBackground) {
    struct Look {
        Color collider, figure, hazard, background;
    };
    // Each call builds a new game, so no state passes from one look to the next. It samples one
    // colour for each part and checks that the other shapes of that part share it.
    auto look = [](int level, bool dead) {
        SCOPED_TRACE(testing::Message() << "level " << level << (dead ? " dead" : " alive"));
        HeadlessGame h;
        h.start();
        place_figure(h);
        // Only the table entry changes; the loaded shapes stay those of the fixture. Differences
        // between two looks therefore come from the level's entry or from death, not from its
        // geometry.
        h.game.current_level = level_table()[level];
        h.game.player.dead = dead;
        const auto calls = record_render_layers(h.game);
        const int world = h.game.world_rt.id;
        const auto colliders = of_kind(calls, DrawKind::rectangle, world);
        const auto circles = of_kind(calls, DrawKind::circle, world);
        Look seen{colliders.at(0).color, of_kind(calls, DrawKind::line, world).at(0).color,
                  of_kind(calls, DrawKind::triangle, h.game.hazard_rt.id).at(0).color,
                  of_kind(calls, DrawKind::clear, h.game.background_rt.id).at(0).color};
        for (const DrawCall &r : colliders) EXPECT_TRUE(same_colour(r.color, seen.collider));
        EXPECT_TRUE(same_colour(circles.at(0).color, seen.figure)); // the body
        EXPECT_TRUE(same_colour(circles.at(1).color, seen.figure)); // the hand
        // Holds for each look taken, so the figure stands out from the ground on every level, dead
        // or alive.
        EXPECT_FALSE(same_colour(seen.collider, seen.figure));
        return seen;
    };
    auto same_look = [](const Look &a, const Look &b) {
        return same_colour(a.collider, b.collider) && same_colour(a.figure, b.figure) &&
               same_colour(a.hazard, b.hazard) && same_colour(a.background, b.background);
    };
    const Look timed = look(0, false), timed_dead = look(0, true);
    const Look final_level = look(FINAL_LEVEL_INDEX, false), final_dead = look(FINAL_LEVEL_INDEX, true);
    // Level 0 stands for all the timed levels below, which is valid only because each of the
    // others is shown here to look the same.
    for (int i = 1; i < FINAL_LEVEL_INDEX; ++i) EXPECT_TRUE(same_look(look(i, false), timed)) << "level " << i;

    EXPECT_TRUE(same_colour(timed_dead.collider, timed.collider) && same_colour(timed_dead.figure, timed.figure) &&
                same_colour(timed_dead.hazard, timed.hazard));
    // Death lowers the alpha and keeps the hue. The background is composed over a window cleared
    // to black, so less alpha shows as a darker background.
    EXPECT_TRUE(timed_dead.background.r == timed.background.r && timed_dead.background.g == timed.background.g &&
                timed_dead.background.b == timed.background.b);
    EXPECT_LT(timed_dead.background.a, timed.background.a);

    EXPECT_FALSE(same_colour(final_level.collider, timed.collider));
    EXPECT_FALSE(same_colour(final_level.figure, timed.figure));
    EXPECT_FALSE(same_colour(final_level.background, timed.background));
    EXPECT_TRUE(same_colour(final_level.hazard, timed.hazard));
    EXPECT_TRUE(same_look(final_dead, final_level)); // death does not dim the final level
}

TEST(RenderLayers, RunOnEveryScreenButOnlyPlayingShowsThem) {
    for (Screen screen : {TITLE, SETTINGS, LEVEL_SELECT, PLAYING}) {
        SCOPED_TRACE(screen);
        HeadlessGame h;
        h.start();
        h.game.screen = screen;
        const auto calls = record_frame(h);
        std::vector<int> passes;
        // One begin_texture per pass gives the order of the passes without the detail of what each
        // draws, which varies with the level loaded on each screen.
        for (const DrawCall &c : calls)
            if (c.kind == DrawKind::begin_texture) passes.push_back(c.target);
        const Game &g = h.game;
        EXPECT_EQ(passes, (std::vector<int>{g.world_rt.id, g.world_lens_rt.id, g.background_rt.id, g.hazard_rt.id,
                                            g.hazard_lens_rt.id}));
        // The three are the background, the hazard lens and the world lens, drawn to the window.
        // On the other screens the layers are rendered all the same but not copied there.
        EXPECT_EQ(of_kind(calls, DrawKind::texture_pro, -1).size(), screen == PLAYING ? 3u : 0u);
    }
}

TEST(Hud, DeathNoticeAtTheTruncatedBodyCentreDropsTheFinish) {
    // The coordinates are cut towards zero, not rounded down: -12.7 gives -12 and -0.5 gives 0,
    // where a floor would give -13 and -1.
    struct Case {
        Vector2 pos;
        int x, y;
    } cases[] = {{{400.9f, 300.99f}, 400, 300}, {{-12.7f, -0.5f}, -12, 0}, {{-1.0f, 2500.5f}, -1, 2500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.x << ", " << c.pos.y);
        HeadlessGame h;
        h.start();
        place_figure(h);
        h.game.player.pos = c.pos;
        h.game.player.dead = true;
        // Dead and finished at once, the case in which both notices could apply. Exactly two texts
        // are expected, so death wins and no verdict is drawn.
        h.game.player.finished = true;
        const auto calls = record_render_layers(h.game);
        const auto texts = of_kind(calls, DrawKind::text, h.game.world_rt.id);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "YOU DIED");
        EXPECT_EQ(texts[0].x, c.x);
        EXPECT_EQ(texts[0].y, c.y);
        EXPECT_EQ(texts[0].size, 32);
        EXPECT_EQ(texts[1].text, "Restart with middle mouse");
        EXPECT_EQ(texts[1].x, c.x);
        // The first line is 32 high, so a step of 36 leaves a gap of 4 between the two.
        EXPECT_EQ(texts[1].y, c.y + 36);
        EXPECT_EQ(texts[1].size, 24);
        for (const DrawCall &t : texts) EXPECT_COLOUR(t.color, {255, 255, 255, 255});
        // Drawing changes the game here: the world pass clears the flag of a dead player, so the
        // finish cannot be judged in a later frame.
        EXPECT_FALSE(h.game.player.finished);
    }
    // The texts come after the aim dot, under the camera.
    HeadlessGame h;
    h.start();
    h.game.player.dead = true;
    const auto calls = record_render_layers(h.game);
    std::vector<DrawKind> tail;
    for (const DrawCall &c : calls)
        if (c.target == h.game.world_rt.id) tail.push_back(c.kind);
    // Keeps the last six calls of the world layer; what comes before depends on the shapes of the
    // level that start() loaded.
    tail.erase(tail.begin(), tail.end() - 6);
    EXPECT_EQ(tail, (std::vector<DrawKind>{DrawKind::circle, DrawKind::text, DrawKind::text, DrawKind::end_mode_2d,
                                           DrawKind::end_scissor, DrawKind::end_texture}));
}

TEST(Hud, NothingWhileTheRunIsUnderWay) {
    HeadlessGame h;
    h.start();
    place_figure(h);
    EXPECT_TRUE(of_kind(record_render_layers(h.game), DrawKind::text, h.game.world_rt.id).empty());
}

// A finished, living run hands over to judge_run inside the world pass.
TEST(Hud, VerdictBlockAroundTheFrozenFocus) {
    // The time against the pass time picks the word and colour: 3.00 s is within 5.16 s and gives
    // ZANTU!, 123.4 s is over 84 s and gives BRENK!. The run time is shown in four characters, so
    // 123.4 s reads 123. with no decimals. The final level shows no verdict.
    struct Case {
        int level;
        int64_t run_time_ns;
        std::vector<std::string> texts; // empty: nothing shown
        Color colour;
    } cases[] = {
        {0, 3'000'000'000, {"ZANTU!", "Time: 3.00s", "Pass: 5.16s"}, {255, 203, 0, 255}},
        {8, 123'400'000'000, {"BRENK!", "Time: 123.s", "Pass: 84.00s"}, {200, 122, 255, 255}},
        {FINAL_LEVEL_INDEX, 3'000'000'000, {}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " " << c.run_time_ns);
        HeadlessGame h;
        h.start();
        place_figure(h);
        h.game.current_level = level_table()[c.level];
        h.game.player.finished = true;
        // Truncated towards zero to (1000, -20), then moved by (-64, -32). The lines start at x =
        // 936 and y = -52, 12 and 76, a step equal to the text size.
        h.game.player.camera_focus = Vector2{1000.9f, -20.5f};
        h.game.timer.run_time = c.run_time_ns;
        // A stopped timer leaves run_time as set, so the text can be compared exactly.
        h.game.timer.timer_running = false;
        const auto texts = of_kind(record_render_layers(h.game), DrawKind::text, h.game.world_rt.id);
        ASSERT_EQ(texts.size(), c.texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.texts[i]);
            EXPECT_EQ(texts[i].x, 1000 - 64);
            EXPECT_EQ(texts[i].y, -20 - 32 + 64 * static_cast<int>(i));
            EXPECT_EQ(texts[i].size, 64);
            EXPECT_TRUE(same_colour(texts[i].color, c.colour));
        }
    }
}

// The lens the player sees is the shader's; the level checks compute the view
// from LENS_APERTURE_DEGREES. The two must be the same lens.
TEST(Lens, TheShaderHasTheApertureTheChecksComputeWith) {
    const std::string source = fisheye_shader_source();
    const std::string declaration = "float aperture = ";
    // Found by its exact spelling: a change of spacing or type in the shader's declaration fails
    // this test even when the value is the same.
    const size_t at = source.find(declaration);
    ASSERT_NE(at, std::string::npos) << source;
    ASSERT_EQ(source.find(declaration, at + 1), std::string::npos) << "one aperture";
    // strtod stops at the first character that is not part of the number, so the rest of the
    // shader after the value does no harm.
    EXPECT_EQ(std::strtod(source.c_str() + at + declaration.size(), nullptr), LENS_APERTURE_DEGREES);
}

// The lens never samples a layer further from its centre than LENS_REACH,
// which the view bound is made of: every output pixel, by the lens formula.
TEST(Lens, SamplesNoFurtherOutThanTheViewBoundReaches) {
    const double pi = 3.14159265358979323846;
    // Scales the distance from the centre so that 1, the middle of an edge, meets half the
    // aperture. At the corners the distance nears 1.414, so asin below has a real value there only
    // while half the aperture is under 45 degrees.
    const double max_factor = std::sin(0.5 * LENS_APERTURE_DEGREES * pi / 180.0);
    double farthest_u = 0, farthest_v = 0;
    for (int j = 0; j < VIRTUAL_HEIGHT; ++j)
        for (int i = 0; i < VIRTUAL_WIDTH; ++i) {
            // Pixel centres on a scale from -1 to 1. With an even width and height no centre falls
            // on 0, so d is not zero and the divisions below are defined.
            const double x = 2 * (i + 0.5) / VIRTUAL_WIDTH - 1, y = 2 * (j + 0.5) / VIRTUAL_HEIGHT - 1;
            const double d = std::sqrt(x * x + y * y);
            const double r = std::asin(d * max_factor) / pi;
            // The offset along each axis as a fraction of the layer's size, the unit of
            // LENS_REACH. The maximum is taken per axis because the bound is a rectangle, not a
            // circle.
            farthest_u = std::max(farthest_u, std::fabs(r * x / d));
            farthest_v = std::max(farthest_v, std::fabs(r * y / d));
        }
    EXPECT_NEAR(farthest_u, 0.212953, 5e-4); // the formula's value at the very corner
    EXPECT_NEAR(farthest_v, 0.212953, 5e-4);
    // A margin of well over a texel (1/1920 of the width) for the driver.
    EXPECT_GT(LENS_REACH - farthest_u, 16.0 / VIRTUAL_WIDTH);
    // The bound: the reach in world units either side of the focus, at least.
    const ViewBound view = view_bound(Vector2{100, -50});
    EXPECT_FALSE(view.everything);
    // Dividing by the zoom turns layer pixels into world units: a quarter of 1920 at zoom 0.5 is
    // 960, so the left bound is at most -860 and the right at least 1060. The bound may be wider
    // than this but not narrower, or visible shapes would be dropped.
    EXPECT_LE(view.left, 100 - LENS_REACH * VIRTUAL_WIDTH / CAMERA_ZOOM);
    EXPECT_GE(view.right, 100 + LENS_REACH * VIRTUAL_WIDTH / CAMERA_ZOOM);
    EXPECT_LE(view.top, -50 - LENS_REACH * VIRTUAL_HEIGHT / CAMERA_ZOOM);
    EXPECT_GE(view.bottom, -50 + LENS_REACH * VIRTUAL_HEIGHT / CAMERA_ZOOM);
}

// Shapes wholly outside the view bound are left out of both layers; any part
// inside keeps a shape whole, in stored order.
TEST(RenderLayers, ShapesOutOfViewAreLeftOut) {
    HeadlessGame h;
    h.start();
    place_figure(h);
    Game &g = h.game;
    g.player.camera_focus = Vector2{0, 0};
    const ViewBound view = view_bound(g.player.camera_focus);
    const float right = static_cast<float>(view.right), bottom = static_cast<float>(view.bottom);
    const float left = static_cast<float>(view.left), top = static_cast<float>(view.top);
    // Cases sit one unit either side of an edge. With a negative width, x is the right edge: from
    // left + 1 the shape spans left - 49 to left + 1 and reaches in. The far edge at 6e38 exceeds
    // the largest float, about 3.4e38. At 1500 a shape is inside the camera's 1920 units but
    // outside the part the lens samples.
    const struct {
        const char *name;
        Rectangle rec;
        bool drawn;
    } rectangles[] = {
        {"at the focus", {-10, -10, 20, 20}, true},
        {"just within the right edge", {right - 1, 0, 50, 10}, true},
        {"just beyond the right edge", {right + 1, 0, 50, 10}, false},
        {"just beyond the bottom", {0, bottom + 1, 10, 10}, false},
        {"ending just before the left edge", {left - 61, 0, 60, 10}, false},
        {"ending just within the left edge", {left - 59, 0, 60, 10}, true},
        {"just above the top", {0, top - 11, 10, 10}, false},
        {"over the whole view", {-1e6f, -1e6f, 2e6f, 2e6f}, true},
        {"negative sides reaching in", {left - 1, 0, -50, 10}, false},
        {"negative sides reaching in", {left + 1, 0, -50, 10}, true},
        {"a far edge beyond any float", {3e38f, 0, 3e38f, 10}, false},
        {"beyond the layer but within the camera", {1500, 0, 10, 10}, false},
    };
    g.loaded_level.colliders.clear();
    g.loaded_level.lava.clear();
    for (const auto &c : rectangles) {
        // The same rectangles serve as colliders and as lava, so one table checks the culling of
        // both layers.
        g.loaded_level.colliders.push_back(c.rec);
        g.loaded_level.lava.push_back(c.rec);
    }
    // The last spike has no corner in view yet covers all of it, so a test of the corners alone
    // would wrongly leave it out.
    const struct {
        const char *name;
        Spike spike;
        bool drawn;
    } spikes[] = {
        {"apex in view", {{0, top + 5}, {-10, top - 100}, {10, top - 100}}, true},
        {"base corner in view", {{right + 200, 0}, {right - 1, 40}, {right + 400, 40}}, true},
        {"all corners beyond", {{right + 10, 0}, {right + 1, 40}, {right + 20, 40}}, false},
        {"round the whole view", {{0, -1e7f}, {-1e7f, 1e7f}, {1e7f, 1e7f}}, true},
    };
    g.loaded_level.spikes.clear();
    for (const auto &c : spikes) g.loaded_level.spikes.push_back(c.spike);

    // The second round switches the culling off and expects the whole table, which shows that the
    // shapes missing from the first round were left out by the view and not lost elsewhere.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "every shape drawn" : "the view's shapes drawn");
        g.draw_all_shapes = all;
        const std::vector<DrawCall> calls = record_render_layers(g);
        for (int target : {g.world_rt.id, g.hazard_rt.id}) {
            const auto drawn = of_kind(calls, DrawKind::rectangle, target);
            // Walks the drawn calls alongside the table: a shape missing, added or out of order
            // puts the two out of step, and the count after the loop catches extra ones at the
            // end.
            size_t at = 0;
            for (const auto &c : rectangles) {
                if (!c.drawn && !all) continue;
                ASSERT_LT(at, drawn.size()) << c.name;
                EXPECT_EQ(drawn[at].v[0], c.rec.x) << c.name;
                // The stored width, not one cut at the edge of the view, shows that a shape partly
                // inside is drawn whole.
                EXPECT_EQ(drawn[at].v[2], c.rec.width) << c.name;
                ++at;
            }
            EXPECT_EQ(at, drawn.size());
        }
        const auto drawn = of_kind(calls, DrawKind::triangle, g.hazard_rt.id);
        size_t at = 0;
        for (const auto &c : spikes) {
            if (!c.drawn && !all) continue;
            ASSERT_LT(at, drawn.size()) << c.name;
            // Compares the second corner because its x differs for each spike, while two of them
            // share an apex x of 0 and could not be told apart by it.
            EXPECT_EQ(drawn[at].v[2], c.spike.p2.x) << c.name;
            ++at;
        }
        EXPECT_EQ(at, drawn.size());
    }

    // A focus that is no number bounds nothing: every shape is drawn.
    g.draw_all_shapes = false;
    g.player.camera_focus = Vector2{std::nanf(""), 0};
    EXPECT_TRUE(view_bound(g.player.camera_focus).everything);
    const std::vector<DrawCall> calls = record_render_layers(g);
    EXPECT_EQ(of_kind(calls, DrawKind::rectangle, g.world_rt.id).size(), std::size(rectangles));
    EXPECT_EQ(of_kind(calls, DrawKind::triangle, g.hazard_rt.id).size(), std::size(spikes));
}

TEST(Composition, LetterboxedAtAnyWindowSize) {
    // The view is scaled by the smaller of width / 1920 and height / 1080, then centred. At 1000 x
    // 1000 that is 1000 / 1920, so the height is 562.5 and the bars are (1000 - 562.5) / 2 =
    // 218.75 each. A width of 0 gives a scale of 0.
    struct Case {
        int width, height;
        Rectangle dest;
        float tolerance; // 1000/1920 is not a binary fraction: the f32 sums land within a few ulps
    } cases[] = {
        {1280, 720, {0, 0, 1280, 720}, 0},     {1920, 1200, {0, 60, 1920, 1080}, 0},
        {2560, 1080, {320, 0, 1920, 1080}, 0}, {1000, 1000, {0, 218.75f, 1000, 562.5f}, 1e-4f},
        {0, 720, {0, 360, 0, 0}, 0}, // minimised: nothing of the view is drawn
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        HeadlessGame h;
        h.start();
        h.game.screen = PLAYING;
        // Set before the frame is recorded, since the composition of that frame has to use the new
        // size.
        headless::set_window_size(c.width, c.height);
        const auto calls = record_frame(h);

        // In the window: one black clear, then background, hazards, world.
        std::vector<DrawCall> window;
        for (const DrawCall &call : calls)
            if (call.target == -1 && call.kind != DrawKind::begin_drawing && call.kind != DrawKind::end_drawing)
                window.push_back(call);
        ASSERT_EQ(window.size(), 4u);
        EXPECT_EQ(window[0].kind, DrawKind::clear);
        EXPECT_COLOUR(window[0].color, {0, 0, 0, 255});
        const Game &g = h.game;
        // A negative source height flips the picture, as a render texture is stored bottom row
        // first. The lens layers have already been turned once by being drawn into a second
        // texture, so they are copied with a positive height.
        const struct {
            int target;
            Rectangle source;
        } layers[] = {{g.background_rt.id, {0, 0, 1920, -1080}},
                      {g.hazard_lens_rt.id, {0, 0, 1920, 1080}},
                      {g.world_lens_rt.id, {0, 0, 1920, 1080}}};
        for (int i = 0; i < 3; ++i) {
            const DrawCall &d = window[i + 1];
            EXPECT_EQ(d.kind, DrawKind::texture_pro);
            EXPECT_EQ(d.size, layers[i].target);
            // Source rectangle, destination rectangle, then origin and rotation, which stay zero:
            // the layer is placed by its top left corner and not turned.
            const float want[] = {layers[i].source.x,
                                  layers[i].source.y,
                                  layers[i].source.width,
                                  layers[i].source.height,
                                  c.dest.x,
                                  c.dest.y,
                                  c.dest.width,
                                  c.dest.height,
                                  0,
                                  0,
                                  0};
            for (int k = 0; k < 11; ++k) EXPECT_NEAR(d.v[k], want[k], c.tolerance) << i << " " << k;
            EXPECT_COLOUR(d.color, {255, 255, 255, 255});
        }
    }
}

} // namespace
