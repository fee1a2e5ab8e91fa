// The shell through headless frames: start-up order and outcome, the global
// keys and when their effects show, the screen dispatch.
#include <gtest/gtest.h>

#include "menus.hpp"
#include "test_support.hpp"

namespace {

using headless::DrawKind;

TEST(StartUp, FreshMachine) {
    HeadlessGame h;
    h.start();
    // The fatal assertion stops the test here, because the checks below read state that a failed
    // start-up would not have filled in.
    ASSERT_TRUE(h.started);
    // Comparing the whole vector pins the wording, the order and the absence of any extra line.
    EXPECT_EQ(headless::printed_lines(), (std::vector<std::string>{"shader works!", "No save found"}));
    EXPECT_TRUE(headless::window_open());
    EXPECT_EQ(headless::window_title(), "Brenk");
    EXPECT_EQ(headless::target_fps(), 60);
    // The comparison is exact, so the f suffix matters: 0.06 as a double is not equal to 0.06f.
    EXPECT_EQ(headless::master_volume(), 0.06f);
    EXPECT_EQ(h.game.screen, TITLE);
    EXPECT_EQ(h.game.menu_selection, 1);
    EXPECT_EQ(h.game.loaded_level.colliders.size(), 1u);
    EXPECT_EQ(h.game.player.pos.x, 960);
    EXPECT_FALSE(cursor_captured);
    EXPECT_FALSE(std::filesystem::exists(h.save_file())); // nothing written until a save occasion
    // The composition's source rectangles: the background is drawn once, upright.
    EXPECT_EQ(h.game.background_source.height, -1080);
    // The sign is checked along with the size: the lens source keeps a positive 1080 where the
    // background has -1080.
    EXPECT_EQ(h.game.world_lens_source.height, 1080);
    EXPECT_EQ(h.game.hazard_lens_source.width, 1920);
}

TEST(StartUp, AppliesTheSavedCapAndVolume) {
    HeadlessGame h;
    // The file has to exist before start(). Both values differ from the 60 and 0.06 of a fresh
    // machine, so defaults cannot satisfy the checks.
    write_text(h.save_file(), "{\"target_fps\": 144, \"volume\": 0.5}");
    h.start();
    EXPECT_EQ(headless::printed_lines(), (std::vector<std::string>{"shader works!", "Save found"}));
    EXPECT_EQ(headless::target_fps(), 144);
    EXPECT_EQ(headless::master_volume(), 0.5f);
}

TEST(StartUp, AnUnusableShaderEndsItWithTwoLines) {
    HeadlessGame h;
    // The reset comes before the shader and save directory are set, so that those settings hold
    // for the direct start_up call below.
    headless::reset();
    headless::set_shader_valid(false);
    headless::set_save_dir(h.dir.path.string());
    EXPECT_FALSE(start_up(h.game));
    EXPECT_EQ(headless::printed_lines(),
              (std::vector<std::string>{"Shader is aaaahhhaha!!!!", "please update... graphics driver?"}));
    EXPECT_EQ(h.game.sounds.title_music.id, -1); // no sound was loaded
}

TEST(StartUp, NoWindowEndsItWithOneLineOnTheErrorStreamBeforeTheShader) {
    HeadlessGame h;
    headless::reset();
    headless::set_window_failure("X11: The DISPLAY environment variable is missing");
    headless::set_save_dir(h.dir.path.string());
    EXPECT_FALSE(start_up(h.game));
    EXPECT_EQ(headless::error_lines(),
              std::vector<std::string>{"cannot open a window: X11: The DISPLAY environment variable is missing"});
    // Neither the shader's success line nor its failure lines may appear, which shows that
    // start-up stopped before reaching that step.
    EXPECT_TRUE(headless::printed_lines().empty());
    EXPECT_EQ(h.game.fisheye_shader.id, -1); // no shader was built
}

TEST(StartUp, SoundsPlayForTheirClipsLengths) {
    HeadlessGame h;
    h.start();
    const Sounds &s = h.game.sounds;
    struct {
        SoundHandle sound;
        int64_t ms;
    } clips[] = {{s.title_music, 9488}, {s.menu_music, 21084}, {s.contact_sound, 270},
                 {s.spike_sound, 104},  {s.lava_sound, 9066},  {s.ending_music, 301993}};
    // Dividing nanoseconds by 1e6 gives milliseconds. The table holds whole milliseconds, so 0.6
    // leaves room for rounding: 270 accepts 269.4 to 270.6. The id is printed on failure to tell
    // which clip was off.
    for (auto &c : clips) EXPECT_NEAR(headless::sound(c.sound).length_ns / 1e6, c.ms, 0.6) << c.sound.id;
}

TEST(GlobalKeys, F9ShowsAndHidesTheCounterInTheSameFrame) {
    HeadlessGame h;
    h.start();
    h.frame();
    EXPECT_EQ(headless::fps_draws(), 0);
    h.frame({BUTTON_F9});
    // The count accumulates over frames, so it goes 0, 1, 2, 2: the frame that turns the counter
    // on already draws it, and the one that turns it off does not.
    EXPECT_EQ(headless::fps_draws(), 1);
    h.frame();
    EXPECT_EQ(headless::fps_draws(), 2);
    h.frame({BUTTON_F9});
    EXPECT_EQ(headless::fps_draws(), 2);
}

TEST(GlobalKeys, F4TogglesBorderlessAndCaptures_F1Toggles) {
    HeadlessGame h;
    h.start();
    h.frame({BUTTON_F1});
    EXPECT_TRUE(cursor_captured);
    EXPECT_TRUE(headless::cursor_disabled());
    h.frame({BUTTON_F1});
    EXPECT_FALSE(cursor_captured);
    EXPECT_FALSE(headless::cursor_disabled());
    h.frame({BUTTON_F4});
    EXPECT_TRUE(headless::borderless());
    EXPECT_TRUE(cursor_captured);
    // F4 and F1 together: F4 captures, then F1 releases.
    h.frame({BUTTON_F4, BUTTON_F1});
    EXPECT_FALSE(headless::borderless());
    // Capture was already on from the previous F4. In the opposite order F1 would release and F4
    // would capture again, leaving true, so false here proves the order.
    EXPECT_FALSE(cursor_captured);
    EXPECT_FALSE(headless::cursor_disabled());
}

TEST(GlobalKeys, EscapeActsOnlyWhilePlayingAndInTheSameFrame) {
    HeadlessGame h;
    h.start();
    for (Screen s : {TITLE, SETTINGS, LEVEL_SELECT}) {
        h.game.screen = s;
        h.frame({BUTTON_ESCAPE});
        EXPECT_EQ(h.game.screen, s);
        // Outside play, Escape must neither change the screen nor close the window.
        EXPECT_TRUE(headless::window_open());
    }
    h.game.screen = LEVEL_SELECT;
    start_level(h.game, level_table()[0]);
    h.frames(30);
    // Death is set by hand so that leaving the level has something to clear, which is checked
    // after the Escape frame.
    h.game.player.dead = true;
    // Recording starts after the 30 frames of play, so their level drawing does not enter the
    // check below.
    headless::set_recording(true);
    h.frame({BUTTON_ESCAPE});
    EXPECT_EQ(h.game.screen, LEVEL_SELECT);
    EXPECT_FALSE(h.game.player.dead);
    EXPECT_TRUE(h.game.timer.timer_running);
    // The frame of the Escape draws the level list, not the level.
    bool composed = false;
    // A texture_pro call with target -1 is taken as the sign that the level was composed; one such
    // call is enough to fail the test.
    for (const auto &call : headless::draw_calls())
        if (call.kind == DrawKind::texture_pro && call.target == -1) composed = true;
    EXPECT_FALSE(composed);
}

TEST(Loop, ACloseRequestEndsTheLoopAfterTheFrameIsDrawn) {
    HeadlessGame h;
    h.start();
    h.frame();
    EXPECT_TRUE(h.game.running);
    // The request is made before the frame, yet that frame must still run through to end_drawing
    // before running turns false.
    headless::request_close(true);
    headless::set_recording(true);
    h.frame();
    EXPECT_FALSE(h.game.running);
    // This must be fatal, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(headless::draw_calls().empty());
    EXPECT_EQ(headless::draw_calls().back().kind, DrawKind::end_drawing);
    shut_down(h.game);
    EXPECT_FALSE(headless::window_open());
    EXPECT_EQ(h.game.loaded_level.colliders.capacity(), 0u); // released, not just emptied
}

TEST(Loop, ALevelStartedFromTheListShowsOnTheNextFrame) {
    HeadlessGame h;
    h.start();
    h.game.screen = LEVEL_SELECT;
    start_level(h.game, level_table()[0]);
    // No frame has run since start_level, so the screen, the capture and the player's position are
    // all set by the call itself.
    EXPECT_EQ(h.game.screen, PLAYING);
    EXPECT_TRUE(cursor_captured);
    // Start-up alone leaves the player at 960, so this value shows that the level placed them.
    EXPECT_EQ(h.game.player.pos.x, 934.39129639f);
}

} // namespace
