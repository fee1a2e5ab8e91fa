// The avatar's motion: gravity and the hand holding the body up, pushes, the
// body against walls, the hand's contact kinds, the aim and the hand's
// follow, restarts, contact sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay.hpp"
#include "test_support.hpp"

namespace {

constexpr float DT = 1.0f / 60.0f;

// A started headless game playing `level`, with the cursor captured; frames
// run update_player alone, so each case sees only the gameplay step.
struct World {
    HeadlessGame h;
    Player &p;

    explicit World(const Level &level) : p(h.game.player) {
        h.start();
        h.game.loaded_level = level;
        h.game.screen = PLAYING;
        cursor_captured = true;
    }
    void step(float dt = DT, Vector2 mouse = {0, 0}, std::initializer_list<Button> presses = {}) {
        Input input;
        for (Button b : presses) press(input, b);
        input.mouse_delta = mouse;
        h.game.input = input;
        headless::next_frame(input, dt);
        update_player(h.game, dt);
    }
};

Level floor_level() {
    Level level;
    level.colliders.push_back(Rectangle{0, 1000, 2000, 100}); // top at y 1000
    level.start = Vector2{500, 880};
    return level;
}

// Body in the air above the floor, hand just clear of it, aim below its surface.
void hand_over_floor(Player &p, float body_y = 880, float vel_y = 0) {
    p.pos = Vector2{500, body_y};
    p.vel_y = vel_y;
    p.hand = Vector2{500, 975}; // bottom at 999
    p.aim_offset = Vector2{0, 200};
}

TEST(Movement, AHandPressedOntoAFloorStopsTheFallNextFrameAndKeepsGravityOff) {
    World w(floor_level());
    hand_over_floor(w.p, 880, -300);
    w.step();
    ASSERT_TRUE(w.p.hand_landed);
    EXPECT_GT(w.p.pos.y, 880); // this frame still fell: gravity was on when it began
    const float rest_y = w.p.pos.y;
    for (int i = 0; i < 60; ++i) {
        w.step();
        ASSERT_TRUE(w.p.hand_landed) << i;
        EXPECT_EQ(w.p.pos.y, rest_y) << i;
        EXPECT_EQ(w.p.vel_y, 0.0f) << i;
    }
    // Lift the hand (aim above the body): gravity is back the frame after.
    w.p.aim_offset = Vector2{0, -60};
    w.step();
    EXPECT_FALSE(w.p.hand_landed);
    w.step();
    EXPECT_LT(w.p.vel_y, 0.0f);
}

TEST(Movement, ThreeUnitsOfDownwardMouseWhileLandingAdd15UpwardWhateverTheFrameTime) {
    for (float dt : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 144.0f, 0.004f}) {
        World w(floor_level());
        hand_over_floor(w.p);
        w.p.hand_landed = true; // resting: no gravity, no drag, no vertical move
        w.h.game.save.sensitivity = 0.5f;
        w.step(dt, Vector2{0, 6}); // 6 pixels at 0.5: 3 units
        ASSERT_TRUE(w.p.hand_landed) << dt;
        EXPECT_EQ(w.p.vel_y, 15.0f) << dt;
        EXPECT_EQ(w.p.vel_x, 0.0f) << dt;
    }
}

TEST(Movement, TheVerticalPushDividesBeforeItMultiplies) {
    World w(floor_level());
    hand_over_floor(w.p);
    w.p.hand_landed = true;
    w.h.game.save.sensitivity = 1.0f;
    w.step(DT, Vector2{0, 1.3f});
    ASSERT_TRUE(w.p.hand_landed);
    EXPECT_EQ(w.p.vel_y, 6.49999952f); // (1.3 / 3) * 15 in floats; the other order gives 6.5
}

TEST(Movement, InFreeFlightDragComesBeforeTheFallAndFrictionAfterTheSlide) {
    World w(Level{});
    w.p.pos = Vector2{0, 0};
    w.p.vel_x = 100;
    w.p.hand = w.p.pos;
    w.p.aim = w.p.pos;
    cursor_captured = false;
    w.step(1.0f / 64.0f);                // every number below is exact in binary
    EXPECT_EQ(w.p.vel_y, -114.6875f);    // -7500/64, then 160/64 of drag
    EXPECT_EQ(w.p.pos.y, 1.7919921875f); // moved at the dragged speed
    EXPECT_EQ(w.p.pos.x, -1.5625f);      // moved at the full 100
    EXPECT_EQ(w.p.vel_x, 96.25f);        // then 240/64 of friction
}

TEST(Movement, PushesMoveTheBodyOppositeToTheHand) {
    World w(floor_level());
    hand_over_floor(w.p);
    w.p.hand_landed = true;
    w.h.game.save.sensitivity = 1.0f;
    w.step(DT, Vector2{-30, 0}); // drag the hand left along the floor
    ASSERT_TRUE(w.p.hand_landed);
    const float hand_dx = w.p.hand.x - 500.0f;
    ASSERT_LT(hand_dx, 0.0f);
    EXPECT_EQ(w.p.vel_x, hand_dx * 15.0f); // negative: the body goes right
    w.step();
    EXPECT_GT(w.p.pos.x, 500.0f);
}

TEST(Movement, ASideContactPushesByTheHandsVerticalMotionAndHalfTheMouseWhileTheHandWasNear) {
    Level level;
    level.colliders.push_back(Rectangle{600, 0, 100, 2000}); // a wall, left face at x 600
    struct Case {
        const char *what;
        Vector2 old_hand, aim_offset;
        bool pushed;
    } cases[] = {
        {"hand 50 from the body", {570, 500}, {100, -40}, true},
        {"hand 125 from the body", {570, 385}, {110, -25}, false},
    };
    for (const Case &c : cases) {
        World w(level);
        w.p.pos = Vector2{520, 500};
        w.p.hand_landed = true; // keeps the body still vertically this frame
        w.p.hand = c.old_hand;
        w.p.aim_offset = c.aim_offset;
        w.h.game.save.sensitivity = 1.0f;
        w.step(DT, Vector2{c.pushed ? 4.0f : 0.0f, 0});
        ASSERT_TRUE(w.p.prev_side) << c.what;
        const float dy = w.p.hand.y - c.old_hand.y;
        if (c.pushed) {
            EXPECT_EQ(w.p.vel_y, (dy / 3.0f) * 15.0f); // the hand went up: the body is pushed down
            EXPECT_EQ(w.p.vel_x, (4.0f * 0.5f) * 15.0f);
        } else {
            EXPECT_EQ(w.p.vel_y, 0.0f) << c.what;
            EXPECT_EQ(w.p.vel_x, 0.0f) << c.what;
        }
    }
}

TEST(Movement, WithTheCursorFreeMouseMotionNeitherAimsNorPushes) {
    World w(floor_level());
    hand_over_floor(w.p);
    w.p.hand_landed = true;
    w.p.aim = Vector2{500, 1100};
    cursor_captured = false;
    w.step(DT, Vector2{-300, 90});
    EXPECT_EQ(w.p.aim_offset.x, 0.0f);
    EXPECT_EQ(w.p.aim_offset.y, 200.0f);
    EXPECT_EQ(w.p.aim.x, 500.0f); // fixed in the world
    EXPECT_EQ(w.p.vel_y, 0.0f);
    EXPECT_EQ(w.p.vel_x, 0.0f);
}

TEST(Movement, TheFirstFramesPullTheAimOffsetInOnlyWhileCaptured) {
    HeadlessGame h;
    h.start();
    h.frames(3);
    EXPECT_EQ(h.game.player.aim_offset.x, 960.0f); // cursor free on the title
    EXPECT_EQ(h.game.player.aim_offset.y, 540.0f);
    h.frame({BUTTON_F1});
    ASSERT_TRUE(cursor_captured);
    // The offset shrinks by the fraction 2 * dt per frame while it is 170 or longer.
    const float length = std::hypot(960.0f, 540.0f);
    const Vector2 off = h.game.player.aim_offset;
    EXPECT_NEAR(off.x, 960.0f * (1.0f - 2.0f * DT), 1e-2);
    EXPECT_NEAR(off.y, 540.0f * (1.0f - 2.0f * DT), 1e-2);
    EXPECT_LT(std::hypot(off.x, off.y), length);
    h.frames(600);
    const float settled = std::hypot(h.game.player.aim_offset.x, h.game.player.aim_offset.y);
    EXPECT_LT(settled, 170.0f);
    EXPECT_GT(settled, 170.0f * (1.0f - 2.0f * DT) - 0.01f); // not clamped: it stops just under
    h.frames(60);
    EXPECT_EQ(std::hypot(h.game.player.aim_offset.x, h.game.player.aim_offset.y), settled);
}

TEST(Movement, TheHandCoversTheFraction10DtOfItsDistanceAndNeverOvershoots) {
    // A frame longer than 0.1 s moves as one of 0.1 s: the hand reaches the aim, no further.
    struct Case {
        float dt;
        float hand_x; // the aim is at x 50, the hand starts at 0
    } cases[] = {{0.05f, 25.0f}, {0.1f, 50.0f}, {0.15f, 50.0f}, {3.0f, 50.0f}};
    for (const Case &c : cases) {
        World w(Level{});
        w.p.pos = Vector2{25, 0};
        w.p.hand = Vector2{0, 0};
        w.p.aim = Vector2{50, 0};
        w.p.hand_landed = true; // no gravity: the body stays at y 0
        cursor_captured = false;
        w.step(c.dt);
        EXPECT_NEAR(w.p.hand.x, c.hand_x, 1e-4) << c.dt;
        EXPECT_EQ(w.p.hand.y, 0.0f);
    }
}

TEST(Movement, TheArmHoldsTheHandWithin120) {
    World w(Level{});
    w.p.pos = Vector2{0, 0};
    w.p.hand_landed = true;
    w.p.hand = Vector2{100, 0};
    w.p.aim = Vector2{1000, 0};
    cursor_captured = false;
    w.step();
    EXPECT_NEAR(w.p.hand.x, 120.0f, 1e-4);
    EXPECT_EQ(w.p.hand.y, 0.0f);
}

TEST(Movement, AHandHeldBackByACollider240OrMoreFromTheBodySnapsToIt) {
    Level level;
    level.colliders.push_back(Rectangle{-30, 250, 180, 350}); // beside the body's fall
    World w(level);
    w.p.pos = Vector2{200, 0};
    w.p.vel_y = -30000; // about 500 units down in one frame
    w.p.hand = Vector2{0, 0};
    w.p.aim = Vector2{0, 1000};
    cursor_captured = false;
    w.step();
    ASSERT_GT(w.p.pos.y, 450.0f);
    EXPECT_EQ(w.p.hand.x, w.p.pos.x); // the leash put the hand in the block, which sent it up
    EXPECT_EQ(w.p.hand.y, w.p.pos.y);
}

TEST(Movement, DeadTheHandDropsAndNothingPushes) {
    World w(floor_level());
    hand_over_floor(w.p);
    w.p.hand = Vector2{500, 900};
    w.p.dead = true;
    w.p.hand_landed = true;
    w.h.game.save.sensitivity = 1.0f;
    w.step(0.1f, Vector2{-50, 30});
    EXPECT_EQ(w.p.hand.x, 500.0f);
    EXPECT_EQ(w.p.hand.y, 905.0f);
    EXPECT_FALSE(w.p.hand_landed);
    EXPECT_EQ(w.p.vel_x, 0.0f);
}

//----------------------------------------------------------------------------------
// The body against colliders
//----------------------------------------------------------------------------------

TEST(BodyCollision, AFallOntoAFloorStopsAtTheLastFreePositionAndFallsAgainNextFrame) {
    World w(floor_level());
    w.p.pos = Vector2{500, 950}; // bottom at 982, floor at 1000
    w.p.vel_y = -2000;
    w.p.hand = w.p.pos;
    w.p.aim_offset = Vector2{0, 0};
    w.step();
    EXPECT_EQ(w.p.pos.y, 950.0f);
    EXPECT_EQ(w.p.vel_y, 0.0f);
    w.step();
    EXPECT_GT(w.p.pos.y, 950.0f); // gravity is not switched off by the body touching
}

TEST(BodyCollision, StepsBackAWholeUnitAtATimeFromEachColliderInOrder) {
    Level level;
    level.colliders.push_back(Rectangle{600, 0, 100, 2000}); // left face at 600
    level.colliders.push_back(Rectangle{300, 0, 100, 2000}); // right face at 400
    struct Case {
        const char *what;
        float old_x, candidate_x, resolved_x;
        bool stopped;
    } cases[] = {
        {"free", 500, 510, 510, false},
        {"into the right wall", 560, 569.375f, 567.375f, true},
        {"touching counts as overlapping", 560, 568, 567, true},
        {"into the left wall", 440, 430.625f, 432.625f, true},
        // Far from the origin a step of 1 changes nothing: the walk ends at once.
        {"far away", 3e7f, 30000002.0f, 3e7f, true},
        {"farther away", 4e7f, 40000004.0f, 40000004.0f, true},
        // No way back when the candidate is the old x: accepted as it is.
        {"no motion", 570, 570, 570, true},
        // Inside the wall already, half a unit further: walks out the way it came.
        {"starting inside", 650, 650.5f, 567.5f, true},
    };
    Level far = level;
    far.colliders.push_back(Rectangle{2.9e7f, 0, 2e7f, 2000});
    for (const Case &c : cases) {
        float vel_x = -123;
        float x = resolve_body_x(far, c.old_x, c.candidate_x, 500, vel_x);
        EXPECT_EQ(x, c.resolved_x) << c.what;
        EXPECT_EQ(vel_x, c.stopped ? 0.0f : -123.0f) << c.what;
    }
}

TEST(BodyCollision, ACandidateOverlappingTwoCollidersIsCorrectedAgainstTheFirstThenTheSecond) {
    Level level;
    level.colliders.push_back(Rectangle{600, 0, 100, 2000}); // face at 600: back to 567
    level.colliders.push_back(Rectangle{580, 400, 10, 10});  // a peg the corrected body still meets
    float vel_x = -500;
    float x = resolve_body_x(level, 560, 569.5f, 405, vel_x);
    EXPECT_EQ(x, 547.5f); // 567.5 overlapped the peg (left face 580): 20 more steps
    EXPECT_EQ(vel_x, 0.0f);
}

TEST(BodyCollision, AMoveIntoAWallLosesAllHorizontalSpeed) {
    Level level;
    level.colliders.push_back(Rectangle{600, 0, 100, 2000});
    World w(level);
    w.p.pos = Vector2{560, 500};
    w.p.vel_x = -600; // moving right
    w.p.hand_landed = true;
    w.p.hand = w.p.pos;
    w.p.aim = w.p.pos;
    cursor_captured = false;
    w.step(1.0f / 64.0f);
    EXPECT_EQ(w.p.pos.x, 567.375f);
    EXPECT_EQ(w.p.vel_x, 0.0f);
}

//----------------------------------------------------------------------------------
// The hand against colliders
//----------------------------------------------------------------------------------

TEST(HandCollision, ReportsItsContactKindsAndStepsBackATenthAtATime) {
    Level level;
    level.colliders.push_back(Rectangle{100, 100, 100, 100});
    struct Case {
        const char *what;
        Vector2 old_hand, new_hand;
        bool landed, side, ceiling;
        Vector2 resolved; // checked to within one step
    } cases[] = {
        {"down onto the top", {150, 60}, {150, 90}, true, false, false, {150, 76}},
        {"up into the bottom", {150, 240}, {150, 210}, false, false, true, {150, 224}},
        // Level and overlapping: a ceiling, stepped down past the rounded corner.
        {"level and overlapping", {90, 150}, {95, 150}, false, false, true, {95, 221.817f}},
        {"sideways into the left face", {60, 150}, {90, 150}, false, true, false, {76, 150}},
        {"only the diagonal overlaps", {60, 60}, {90, 90}, false, false, false, {90, 90}},
        {"clear", {0, 0}, {10, 10}, false, false, false, {10, 10}},
    };
    for (const Case &c : cases) {
        HandContact r = collide_hand(level, c.old_hand, c.new_hand);
        EXPECT_EQ(r.landed, c.landed) << c.what;
        EXPECT_EQ(r.side, c.side) << c.what;
        EXPECT_EQ(r.ceiling, c.ceiling) << c.what;
        EXPECT_NEAR(r.hand.x, c.resolved.x, 0.1001) << c.what;
        EXPECT_NEAR(r.hand.y, c.resolved.y, 0.1001) << c.what;
    }
}

TEST(HandCollision, StepBackLoopsEndFarFromTheOrigin) {
    Level level;
    level.colliders.push_back(Rectangle{-1e8f, 2.9e7f, 2e8f, 2e6f}); // a slab around y 3e7
    HandContact r = collide_hand(level, Vector2{0, 2.99e7f}, Vector2{0, 3e7f});
    EXPECT_TRUE(r.landed);
    EXPECT_EQ(r.hand.y, 3e7f); // 0.1 is below half an ulp there: nothing moves, nothing hangs
}

//----------------------------------------------------------------------------------
// Restarts and sounds
//----------------------------------------------------------------------------------

TEST(Restart, EachRestartKeyResetsTheRunUnlessFinished) {
    for (Button key : {BUTTON_R, BUTTON_MOUSE_MIDDLE, BUTTON_ENTER, BUTTON_SPACE}) {
        World w(floor_level());
        w.p.pos = Vector2{100, 100};
        w.p.dead = true;
        cursor_captured = false;
        w.step(DT, {0, 0}, {key});
        EXPECT_FALSE(w.p.dead) << key;
        EXPECT_EQ(w.p.pos.x, 500.0f) << key;
        EXPECT_EQ(w.p.camera_focus.x, 100.0f) << key; // the focus keeps step 1's value
        EXPECT_TRUE(cursor_captured) << key;
    }
    World w(floor_level());
    w.p.pos = Vector2{100, 100};
    w.p.finished = true;
    const int64_t run_start = w.h.game.timer.run_start;
    w.step(DT, {0, 0}, {BUTTON_R});
    EXPECT_EQ(w.h.game.timer.run_start, run_start); // R does nothing while the verdict shows
    EXPECT_NE(w.p.pos.y, 880.0f);
}

TEST(Restart, ResetRunKeepsTheAimAndTheContactMemory) {
    World w(floor_level());
    w.p.aim_offset = Vector2{7, 8};
    w.p.hand_landed = true;
    w.p.prev_side = true;
    w.p.camera_focus = Vector2{1, 2};
    w.p.vel_x = 50;
    reset_run(w.h.game);
    EXPECT_EQ(w.p.aim_offset.x, 7.0f);
    EXPECT_TRUE(w.p.hand_landed);
    EXPECT_TRUE(w.p.prev_side);
    EXPECT_EQ(w.p.camera_focus.x, 1.0f);
    EXPECT_EQ(w.p.vel_x, 0.0f);
    EXPECT_EQ(w.p.hand.x, 500.0f);
    EXPECT_TRUE(w.h.game.timer.timer_running);
    EXPECT_EQ(w.h.game.timer.run_start, headless::now_ns());
}

TEST(ContactSound, StartsOnANewContactOnlyOnTheLevelView) {
    struct Case {
        Screen screen;
        int plays;
    } cases[] = {{PLAYING, 1}, {TITLE, 0}, {LEVEL_SELECT, 0}};
    for (const Case &c : cases) {
        World w(floor_level());
        w.h.game.screen = c.screen;
        hand_over_floor(w.p, 880, -300);
        w.step(); // the hand comes down while gravity is on: a landing
        // Pressing on (gravity now off) makes no new sound, even once the clip has ended.
        for (int i = 0; i < 60; ++i) w.step();
        EXPECT_EQ(headless::sound(w.h.game.sounds.contact_sound).plays, c.plays) << c.screen;
    }
}

TEST(ContactSound, ACeilingSoundsAtTheStartOfTheContactOnly) {
    Level level;
    level.colliders.push_back(Rectangle{0, 0, 2000, 100}); // a ceiling, bottom at 100
    World w(level);
    w.p.pos = Vector2{500, 230};
    w.p.hand = Vector2{500, 130}; // top at 106
    w.p.aim_offset = Vector2{0, -200};
    w.p.hand_landed = true;
    w.step();
    ASSERT_TRUE(w.p.prev_ceiling);
    EXPECT_EQ(headless::sound(w.h.game.sounds.contact_sound).plays, 1);
    headless::advance_clock_ns(1'000'000'000); // the clip has ended
    w.p.hand_landed = true;
    w.step();
    ASSERT_TRUE(w.p.prev_ceiling);
    EXPECT_EQ(headless::sound(w.h.game.sounds.contact_sound).plays, 1);
}

} // namespace
