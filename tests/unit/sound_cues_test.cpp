// The music steps of the screens, with the headless audio clock.
#include <gtest/gtest.h>

#include "menus.hpp"
#include "test_support.hpp"

namespace {

// Each test gets a new fixture and so a freshly started game. The tests set the screen by hand and
// run a frame before checking, because the music step is part of the frame.
struct MusicFixture : ::testing::Test {
    HeadlessGame h;
    void SetUp() override { h.start(); }
    bool playing(SoundHandle s) { return headless::sound_playing(s); }
    const Sounds &s() { return h.game.sounds; }
};

TEST_F(MusicFixture, EachMenuScreenStartsItsOwnMusicAndStopsTheOther) {
    h.frame();
    EXPECT_TRUE(playing(s().title_music));
    EXPECT_FALSE(playing(s().menu_music));

    h.game.screen = SETTINGS; // first SETTINGS frame: title stops, menu starts
    h.frame();
    EXPECT_FALSE(playing(s().title_music));
    EXPECT_TRUE(playing(s().menu_music));

    h.game.screen = TITLE;
    h.frame();
    EXPECT_TRUE(playing(s().title_music));
    EXPECT_FALSE(playing(s().menu_music));

    h.game.screen = LEVEL_SELECT;
    h.frame();
    EXPECT_FALSE(playing(s().title_music));
    EXPECT_TRUE(playing(s().menu_music));
}

TEST_F(MusicFixture, MusicLoopsWithAGapOfAtMostOneFrame) {
    h.frame();
    int plays = headless::sound(s().title_music).plays;
    // 9.488 s is about 569.3 frames at 60 per second, so the 570th is the first past the end. One
    // extra play by then means the restart lost no further frame.
    h.frames(9 * 60 + 30); // 9.5 s: the 9.488 s clip has ended and started again
    EXPECT_EQ(headless::sound(s().title_music).plays, plays + 1);
    EXPECT_TRUE(playing(s().title_music));
}

TEST_F(MusicFixture, PlayingStopsTheMenuMusicAndStartsTheEndingOnTheFinalLevel) {
    h.game.screen = LEVEL_SELECT;
    h.frame();
    start_level(h.game, level_table()[0]);
    h.frame();
    EXPECT_FALSE(playing(s().menu_music));
    EXPECT_FALSE(playing(s().title_music));
    EXPECT_FALSE(playing(s().ending_music)); // other levels: effects only

    h.game.screen = LEVEL_SELECT;
    start_level(h.game, level_table()[FINAL_LEVEL_INDEX]);
    h.frame();
    EXPECT_TRUE(playing(s().ending_music));
}

TEST_F(MusicFixture, TheEndingMusicHoldsOffTheMenuMusicUntilItEnds) {
    start_level(h.game, level_table()[FINAL_LEVEL_INDEX]);
    h.frame();
    ASSERT_TRUE(playing(s().ending_music));
    h.game.screen = LEVEL_SELECT;
    h.frames(60);
    EXPECT_FALSE(playing(s().menu_music));
    EXPECT_TRUE(playing(s().ending_music)); // never stopped by a screen
    // The title screen has to wait as well: neither screen's own music may start over the ending.
    h.game.screen = TITLE;
    h.frame();
    EXPECT_FALSE(playing(s().title_music));
    h.game.screen = LEVEL_SELECT;

    // Run the clock to just past the ending: the first frame after it has ended starts the menu music.
    const int64_t end = headless::sound(s().ending_music).started_ns + headless::sound(s().ending_music).length_ns;
    while (headless::now_ns() + 16666667 < end) h.frame();
    // The loop stops once the next step of 16666667 ns would reach the end, so the ending is still
    // playing here and the single frame that follows crosses it.
    EXPECT_FALSE(playing(s().menu_music));
    h.frame();
    EXPECT_FALSE(playing(s().ending_music));
    EXPECT_TRUE(playing(s().menu_music));
}

TEST_F(MusicFixture, EscapeStopsTheLavaSound) {
    start_level(h.game, level_table()[0]);
    h.frame();
    plat_play_sound(s().lava_sound);
    // The frame that handles the press must also silence the sound, or it would carry on over the
    // level list.
    h.frame({BUTTON_ESCAPE});
    EXPECT_FALSE(playing(s().lava_sound));
    EXPECT_EQ(h.game.screen, LEVEL_SELECT);
}

TEST_F(MusicFixture, PlayingStopsTheLavaSoundOnlyWhileAlive) {
    start_level(h.game, level_table()[0]);
    h.frame();
    // Sets the flag directly, without a real death, so that the sound's survival depends on this
    // flag; clearing it lets the very next frame stop the sound.
    h.game.player.dead = true;
    plat_play_sound(s().lava_sound);
    h.frame();
    EXPECT_TRUE(playing(s().lava_sound));
    h.game.player.dead = false;
    h.frame();
    EXPECT_FALSE(playing(s().lava_sound));
}

} // namespace
