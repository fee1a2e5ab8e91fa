// The level checks' own measures: what the lens shows, distances to hazards,
// the hand figures of a stretch of input; and the replay header that carries
// an aim offset into a run.
#include <gtest/gtest.h>

#include "check.hpp"
#include "runner.hpp"

namespace {

//----------------------------------------------------------------------------------
// The lensed view
//----------------------------------------------------------------------------------

// The screen's edge mid-points show the layer at 35/180 of its size from the
// centre: 746.7 world units across and 420 up and down at zoom 0.5; the
// corners reach further.
TEST(LensedView, ShowsWhatTheScreenSamples) {
    const Vector2 focus{1000, -2000};
    struct Case {
        float dx, dy;
        bool seen;
    } cases[] = {
        {0, 0, true},    {746, 0, true},  {-746, 0, true},  {748, 0, false},   {-748, 0, false},   {0, 419, true},
        {0, -419, true}, {0, 421, false}, {0, -421, false}, {815, 458, true},  {-815, -458, true}, {820, 461, false},
        {790, 0, false}, {0, 450, false}, {5000, 0, false}, {0, -3000, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(point_in_lensed_view(focus, {focus.x + c.dx, focus.y + c.dy}), c.seen) << c.dx << ", " << c.dy;
}

TEST(LensedView, AHazardIsInViewWhenAnyPartOfItIs) {
    Level level;
    // A tall spike right of the view's edge mid-point: its corners lie outside.
    level.spikes.push_back({{700, -600}, {690, 600}, {710, 600}});
    // A lava lake around the focus: no corner in view.
    level.lava.push_back({-2000, -2000, 4000, 4000});
    // A spike wholly beyond the right edge.
    level.spikes.push_back({{900, -10}, {890, 30}, {910, 30}});
    const Vector2 focus{0, 0};
    EXPECT_TRUE(hazard_in_lensed_view(focus, level, {HazardKind::spike, 0}));
    EXPECT_TRUE(hazard_in_lensed_view(focus, level, {HazardKind::lava, 0}));
    EXPECT_FALSE(hazard_in_lensed_view(focus, level, {HazardKind::spike, 1}));
    EXPECT_TRUE(hazard_in_lensed_view({200, 0}, level, {HazardKind::spike, 1}));
}

TEST(HazardDistance, IsToTheNearestPointOfTheShape) {
    const Spike spike{{0, 0}, {-10, 100}, {10, 100}};
    EXPECT_EQ(distance_to_spike({0, 50}, spike), 0.0f);
    EXPECT_FLOAT_EQ(distance_to_spike({0, 130}, spike), 30.0f);
    EXPECT_FLOAT_EQ(distance_to_spike({0, -40}, spike), 40.0f);
    const Rectangle lava{100, 100, 50, 50};
    EXPECT_EQ(distance_to_rectangle({120, 120}, lava), 0.0f);
    EXPECT_FLOAT_EQ(distance_to_rectangle({120, 90}, lava), 10.0f);
    EXPECT_FLOAT_EQ(distance_to_rectangle({153, 154}, lava), 5.0f);

    Level level;
    level.spikes.push_back(spike);
    level.lava.push_back(lava);
    NearestHazard nearest = nearest_hazard(level, {160, 125});
    EXPECT_EQ(nearest.hazard.kind, HazardKind::lava);
    EXPECT_FLOAT_EQ(nearest.distance, 10.0f);
}

//----------------------------------------------------------------------------------
// The hand
//----------------------------------------------------------------------------------

TEST(HandFigures, CountReversalsDecisionsAndTheLargestMotions) {
    // x: a stroke right, one back left, a pause and right again; y: one late stroke.
    std::vector<FrameInput> frames(24);
    const float x[24] = {10,  20,  20,  20,  20, 20, 20, 20, -20, -20, -20, -20,
                         -20, -20, -20, -20, 0,  20, 20, 20, 20,  20,  20,  20};
    for (int i = 0; i < 24; ++i) {
        frames[i].mouse = {x[i], i >= 20 ? 5.0f : 0.0f};
    }
    HandFigures hand = hand_figures(frames, 60);
    EXPECT_EQ(hand.reversals_peak[0], 2); // at frames 8 and 17; the still frame 16 is skipped
    EXPECT_EQ(hand.reversals_peak[1], 0);
    EXPECT_NEAR(hand.reversals_mean[0], 2 / (24 / 60.0), 1e-4);
    EXPECT_EQ(hand.max_motion, 20.0f);
    EXPECT_EQ(hand.max_change, 40.0f);
    EXPECT_EQ(hand.shortest_hold, 4); // decisions at frames 0, 8, 16 and 20
    EXPECT_FALSE(hand.keys);
    EXPECT_TRUE(hand.one_frame_time);

    EXPECT_EQ(hand_figures(frames, 5).reversals_peak[0], 1);
    EXPECT_TRUE(hand_failures(hand, SLOW_HAND_60, PROOF_SENSITIVITY).size() == 1); // the hold of 4

    // Float sums: a residue of a ten-thousandth is rounding, not a decision or a breach.
    frames[3].mouse.x = 20.0001f;
    frames[9].mouse.x = -20.0001f;
    frames[8].mouse.x = 20.0001f - 40.0001f;
    HandFigures rounded = hand_figures(frames, 60);
    EXPECT_EQ(rounded.shortest_hold, 4);
    EXPECT_TRUE(change_within_limit(rounded.max_change, SLOW_HAND_60));
    EXPECT_FALSE(change_within_limit(40.01f, SLOW_HAND_60));
    frames[3].mouse.x = 20;
    frames[8].mouse.x = -20;
    frames[9].mouse.x = -20;

    frames[3].pressed = 1u << BUTTON_R;
    frames[5].dt = 1.0f / 144.0f;
    frames[6].mouse.x = 200;
    hand = hand_figures(frames, 60);
    EXPECT_TRUE(hand.keys);
    EXPECT_FALSE(hand.one_frame_time);
    EXPECT_EQ(hand.max_motion, 200.0f);
    EXPECT_EQ(hand.max_change, 180.0f);
    EXPECT_EQ(hand_failures(hand, SLOW_HAND_60, 0.5f).size(), 5u); // sensitivity, frame time, motion, change, hold
}

TEST(HandLimits, AreTheSameHandPerSecondAtBothCaps) {
    EXPECT_EQ(frames_per_second(SLOW_HAND_60), 60);
    EXPECT_EQ(frames_per_second(SLOW_HAND_144), 144);
    EXPECT_NEAR(SLOW_HAND_144.max_motion * 144, SLOW_HAND_60.max_motion * 60, 1);
    EXPECT_NEAR(SLOW_HAND_144.max_change * 144 * 144, SLOW_HAND_60.max_change * 60 * 60, 200);
    HandLimits limits;
    EXPECT_TRUE(limits_for_frame_time(1.0f / 144.0f, limits));
    EXPECT_EQ(limits.hold_frames, SLOW_HAND_144.hold_frames);
    EXPECT_FALSE(limits_for_frame_time(1.0f / 30.0f, limits));
}

//----------------------------------------------------------------------------------
// The aim carried into a run
//----------------------------------------------------------------------------------

TEST(ReplayAim, SetsTheAimOffsetAfterTheStartAndIsWrittenBack) {
    for (const char *start : {"start level 3", "start title"}) {
        SCOPED_TRACE(start);
        Replay replay;
        ReplayError error;
        std::string text =
            std::string("brenk-replay 1\n") + start + "\nsensitivity 0.32\naim 212.5 -0x1p-3\nexpect any\nframes\n";
        ASSERT_TRUE(parse_replay(text, replay, error)) << error.message;
        EXPECT_TRUE(replay.carry_aim);
        EXPECT_EQ(replay.aim_offset.x, 212.5f);
        EXPECT_EQ(replay.aim_offset.y, -0.125f);
        PlayResult result = play_replay(replay);
        EXPECT_EQ(result.player.aim_offset.x, 212.5f);
        EXPECT_EQ(result.player.aim_offset.y, -0.125f);

        Replay again;
        ASSERT_TRUE(parse_replay(write_replay(replay), again, error)) << error.message;
        EXPECT_TRUE(again.carry_aim);
        EXPECT_EQ(again.aim_offset.x, 212.5f);
        EXPECT_EQ(again.aim_offset.y, -0.125f);
    }
    // Without the line the start leaves the program's own offset.
    Replay plain;
    ReplayError error;
    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart level 3\nsensitivity 0.32\nexpect any\nframes\n", plain, error));
    EXPECT_FALSE(plain.carry_aim);
    EXPECT_EQ(write_replay(plain).find("aim"), std::string::npos);
    PlayResult result = play_replay(plain);
    EXPECT_EQ(result.player.aim_offset.x, 960.0f);
    EXPECT_EQ(result.player.aim_offset.y, 540.0f);
}

TEST(ReplayAim, RefusesAMalformedAim) {
    for (const char *line :
         {"aim 1", "aim 1 2 3", "aim inf 0", "aim 0 nan", "aim 2e6 0", "aim 0 -1e7", "aim x 0", "aim 1 2\naim 1 2"}) {
        Replay replay;
        ReplayError error;
        std::string text =
            std::string("brenk-replay 1\nstart level 0\nsensitivity 0.32\n") + line + "\nexpect any\nframes\n";
        EXPECT_FALSE(parse_replay(text, replay, error)) << line;
        EXPECT_NE(error.message.find("aim"), std::string::npos) << line << ": " << error.message;
    }
}

} // namespace
