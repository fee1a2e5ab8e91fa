// A stalled machine and a broken aim, played as replays: long frames move
// the avatar as a tenth of a second would, while the run clock keeps real
// time; a restart always gives back a working avatar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gameplay.hpp"
#include "runner.hpp"
#include "test_support.hpp"

namespace {

PlayResult play(const std::string &text) {
    Replay r;
    ReplayError e;
    EXPECT_TRUE(parse_replay(text, r, e)) << e.line << ": " << e.message;
    return play_replay(r);
}

bool same_motion(const Player &a, const Player &b) {
    const float fa[] = {a.pos.x, a.pos.y, a.vel_x, a.vel_y, a.hand.x, a.hand.y, a.aim_offset.x, a.aim_offset.y};
    const float fb[] = {b.pos.x, b.pos.y, b.vel_x, b.vel_y, b.hand.x, b.hand.y, b.aim_offset.x, b.aim_offset.y};
    return std::memcmp(fa, fb, sizeof fa) == 0 && a.dead == b.dead;
}

const std::string LEVEL_0 = "brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n";
constexpr float LEVEL_0_START_Y = 1695.73486328f;

TEST(LongFrames, MoveTheAvatarAsATenthOfASecondWouldAndTheClockKeepsRealTime) {
    // A first frame after the start, and one after a restart, each at 0.1 s
    // and at two lengths a stalled machine gives.
    for (const char *first : {"0.4", "60"}) {
        const std::string stalled = std::string("1 ") + first + " 0 0 0\n";
        const std::string tail = "60 1/60 0 0 0\n1 1/60 0 0 0 R\n" + stalled + "60 1/60 3 -2 0\n";
        const PlayResult slow = play(LEVEL_0 + stalled + tail);
        const PlayResult tenth = play(LEVEL_0 + "1 0.1 0 0 0\n60 1/60 0 0 0\n1 1/60 0 0 0 R\n1 0.1 0 0 0\n"
                                                "60 1/60 3 -2 0\n");
        EXPECT_TRUE(same_motion(slow.player, tenth.player)) << first;
        EXPECT_FALSE(slow.player.dead) << first;
        EXPECT_LT(std::fabs(slow.player.pos.y - LEVEL_0_START_Y), 40.0f) << first << ": " << slow.player.pos.y;

        // Two runs, the restart ending the first; each timed by the frames it really took.
        ASSERT_EQ(slow.runs.size(), 2u) << first;
        // The simulated clock advances by each frame time rounded to whole nanoseconds.
        auto ns = [](float dt) { return static_cast<int64_t>(static_cast<double>(dt) * 1e9 + 0.5); };
        const int64_t stall_ns = ns(static_cast<float>(std::atof(first)));
        EXPECT_GE(slow.runs[1].run_time_ns, stall_ns) << first;
        EXPECT_EQ(slow.runs[1].run_time_ns - tenth.runs[1].run_time_ns, stall_ns - ns(0.1f)) << first;
    }
}

TEST(BrokenAim, ARestartGivesBackAWorkingAvatar) {
    // A hand-edited sensitivity of 1e38 would turn a 4 pixel move into an
    // infinite aim offset; it is applied as MAX_SENSITIVITY, so the aim stays finite.
    const std::string edited = "brenk-replay 1\nstart level 0\nsensitivity 1e38\nexpect any\nframes\n"
                               "10 1/60 0 0 0\n1 1/60 4 4 0\n30 1/60 0 0 0\n";
    EXPECT_TRUE(std::isfinite(play(edited).player.aim_offset.x));

    // An aim that is no longer finite all the same stops the hand for good; R
    // puts aim and hand back.
    Replay r;
    ReplayError e;
    ASSERT_TRUE(parse_replay(LEVEL_0, r, e));
    Simulation sim;
    ASSERT_TRUE(sim_begin(sim, r));
    const FrameInput still{1.0f / 60.0f, {0, 0}, 0, 0};
    for (int i = 0; i < 10; ++i) sim_step(sim, still);
    sim.game.player.aim_offset = Vector2{INFINITY, INFINITY};
    for (int i = 0; i < 30; ++i) sim_step(sim, FrameInput{1.0f / 60.0f, {4, 4}, 0, 0});
    EXPECT_FALSE(std::isfinite(sim.game.player.aim_offset.x));

    sim_step(sim, FrameInput{1.0f / 60.0f, {0, 0}, 0, 1u << BUTTON_R});
    for (int i = 0; i < 60; ++i) sim_step(sim, still);
    const Player &p = sim.game.player;
    for (float v : {p.aim_offset.x, p.aim_offset.y, p.aim.x, p.aim.y, p.hand.x, p.hand.y, p.pos.x, p.pos.y, p.vel_x,
                    p.vel_y, p.camera_focus.x, p.camera_focus.y})
        EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_FALSE(p.dead);
    // The aim offset starts over from its first value and is pulled in toward the body.
    EXPECT_LT(std::hypot(p.aim_offset.x, p.aim_offset.y), std::hypot(960.0f, 540.0f));
    EXPECT_NE(p.hand.x, p.pos.x); // the hand moves again
}

TEST(BrokenAim, ARestartKeepsAFiniteAimAsItWas) {
    HeadlessGame h;
    h.start();
    Player &p = h.game.player;
    p.aim_offset = Vector2{7, -8};
    p.aim = Vector2{1, 2};
    reset_run(h.game);
    EXPECT_EQ(p.aim_offset.x, 7.0f);
    EXPECT_EQ(p.aim_offset.y, -8.0f);
    EXPECT_EQ(p.aim.x, 1.0f);

    p.aim_offset = Vector2{NAN, 3};
    p.aim = Vector2{4, INFINITY};
    p.vel_x = NAN;
    reset_run(h.game);
    EXPECT_EQ(p.aim_offset.x, 960.0f);
    EXPECT_EQ(p.aim_offset.y, 540.0f);
    EXPECT_EQ(p.aim.x, 960.0f);
    EXPECT_EQ(p.aim.y, 540.0f);
    EXPECT_EQ(p.vel_x, 0.0f);
}

} // namespace
