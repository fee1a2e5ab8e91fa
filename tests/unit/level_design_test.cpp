// Level design: the source form of the authored levels, and the rules every
// authored level keeps (counts, start, spike and rectangle shapes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "level_sources.hpp"
#include "check.hpp"
#include "headless.hpp"
#include "levels.hpp"
#include "runner.hpp"
#include "solve.hpp"

namespace {

//----------------------------------------------------------------------------------
// The source form
//----------------------------------------------------------------------------------

TEST(LevelSource, CommandsBuildTheirElementsInOrder) {
    const char *text = R"(
        # comments and blank lines are skipped

        start 10.5 -20      # the start
        finish 1 2 30 40
        block 0 100 300 50
        row 0 200 100 50 3
        stack 500 0 60 100 2
        stairs 0 400 100 20 2 100 30
        lava 5 6 70 80
        pools 0 900 60 10 2 200 -5
        spikes 100 300 2 -30 40
        repeat 2 1000 500
          block 0 0 60 10
          route 1 2
        end
        route 7 8 9 10
    )";
    // The level's elements and the route points come out of one reading of the text, the route
    // beside the level rather than in it.
    LevelSource source;
    std::string error;
    ASSERT_TRUE(read_level_source(text, source, error)) << error;
    const Level &level = source.level;
    EXPECT_EQ(level.start.x, 10.5f);
    EXPECT_EQ(level.start.y, -20.0f);
    EXPECT_EQ(level.finish.width, 30.0f);

    // In the order of the source lines. A row steps by its block's own width (x 0, 100, 200), a
    // stack by its height (y 0, 100), and stairs by the step given last, so the second stair is at
    // 0 + 100, 400 + 30. The repeat makes its block once as written and once moved by 1000, 500.
    const Rectangle colliders[] = {
        {0, 100, 300, 50},   {0, 200, 100, 50}, {100, 200, 100, 50}, {200, 200, 100, 50}, {500, 0, 60, 100},
        {500, 100, 60, 100}, {0, 400, 100, 20}, {100, 430, 100, 20}, {0, 0, 60, 10},      {1000, 500, 60, 10},
    };
    // Fatal, because the loop below indexes the level by the length of the expected list.
    ASSERT_EQ(level.colliders.size(), std::size(colliders));
    for (size_t i = 0; i < std::size(colliders); ++i) {
        const Rectangle &got = level.colliders[i], &want = colliders[i];
        EXPECT_TRUE(got.x == want.x && got.y == want.y && got.width == want.width && got.height == want.height)
            << "collider " << i;
    }
    // One from the lava line and two from pools, whose second pool is moved by 200, -5: x 0 + 200
    // and y 900 - 5 = 895.
    ASSERT_EQ(level.lava.size(), 3u);
    EXPECT_EQ(level.lava[2].x, 200.0f);
    EXPECT_EQ(level.lava[2].y, 895.0f);

    // Apex first, then the left and right base corners on the standing line.
    ASSERT_EQ(level.spikes.size(), 2u);
    // The second spike is one step of -30 from x 100, so its apex is at 70 and its base runs from
    // 60 to 80. The base is on y 300 and the height is 40; y grows downwards, so the apex is at
    // 260.
    EXPECT_EQ(level.spikes[1].p1.x, 70.0f);
    EXPECT_EQ(level.spikes[1].p1.y, 260.0f);
    EXPECT_EQ(level.spikes[1].p2.x, 60.0f);
    EXPECT_EQ(level.spikes[1].p3.x, 80.0f);
    EXPECT_EQ(level.spikes[1].p3.y, 300.0f);

    // A repeat moves route points as it moves blocks: 1, 2 comes again as 1001, 502. The last
    // route line holds two points, which makes four in all.
    ASSERT_EQ(source.route.size(), 4u);
    EXPECT_EQ(source.route[1].x, 1001.0f);
    EXPECT_EQ(source.route[1].y, 502.0f);
    EXPECT_EQ(source.route[3].x, 9.0f);
}

TEST(LevelSource, MalformedLinesAreReportedWithTheirNumber) {
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"start 1 2\nwall 1 2 3 4", "line 2: unknown command: wall"},
        {"block 1 2 3", "line 1: wrong number of values for block"},
        {"spikes 1 2 x 4 5", "line 1: not a number: x"},
        {"route 1 2 3", "line 1: wrong number of values for route"},
        {"repeat 2 0 0\nblock 1 2 3 4", "line 1: repeat without end"},
        {"\nend", "line 2: end without repeat"},
    };
    for (const Case &c : cases) {
        LevelSource source;
        std::string error;
        EXPECT_FALSE(read_level_source(c.text, source, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

//----------------------------------------------------------------------------------
// The authored levels
//----------------------------------------------------------------------------------

bool multiple_of_5(float value) { return std::fmod(value, 5.0f) == 0.0f; }

// A circle that only touches the rectangle's edge counts as overlapping.
bool overlaps_circle(const Rectangle &rec, Vector2 centre, float radius) {
    return CheckCollisionCircleRec(centre, radius, rec);
}

// The rows pin each level exactly, so adding or removing a single spike, pool or block, or moving
// the start or finish, means changing its row as well.
TEST(AuthoredLevels, HaveTheirCountsStartsAndFinishes) {
    struct Row {
        size_t spikes, lava, colliders;
        Vector2 start;
        Rectangle finish;
    } rows[] = {
        {9, 1, 19, {934.39129639f, 1695.73486328f}, {3645.34423828f, 1745.72558594f, 220, 230}},
        {8, 4, 46, {845.75f, 869.32513428f}, {9758.0f, 1896.19580078f, 680, 620}},
        {17, 8, 107, {745.29296875f, 867.09295654f}, {6488.0f, 1356.60498047f, 310, 425}},
        {1, 3, 63, {847.25543213f, 878.08807373f}, {8353.91894531f, 625.68511963f, 350, 695}},
        {40, 1, 130, {1389.90869141f, 852.08721924f}, {2674.00561523f, 10006.78613281f, 265, 345}},
        {0, 42, 121, {44096.0859375f, 1425.93139648f}, {1366.1652832f, 1624.03686523f, 240, 230}},
        {23, 3, 136, {968.33294678f, 1228.2623291f}, {15957.87792969f, 4089.49951172f, 360, 320}},
        {14, 12, 126, {960.0f, 540.0f}, {21988.39453125f, 2851.26196289f, 375, 350}},
        {499, 13, 296, {849.78881836f, 653.73083496f}, {-18652.6796875f, 5885.19482422f, 1065, 590}},
    };
    // Fatal, since the loop below would read past the table if a level had no row.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(FINAL_LEVEL_INDEX)) << "a row for each level before THE END";
    for (int i = 0; i < FINAL_LEVEL_INDEX; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        Level level = authored_level(i);
        EXPECT_EQ(level.spikes.size(), rows[i].spikes);
        EXPECT_EQ(level.lava.size(), rows[i].lava);
        EXPECT_EQ(level.colliders.size(), rows[i].colliders);
        EXPECT_EQ(level.start.x, rows[i].start.x);
        EXPECT_EQ(level.start.y, rows[i].start.y);
        EXPECT_EQ(level.finish.x, rows[i].finish.x);
        EXPECT_EQ(level.finish.y, rows[i].finish.y);
        EXPECT_EQ(level.finish.width, rows[i].finish.width);
        EXPECT_EQ(level.finish.height, rows[i].finish.height);
        // With fewer than two points a route has no stretch to follow.
        EXPECT_GE(authored_route(i).size(), 2u);
    }
}

TEST(AuthoredLevels, KeepTheShapesOfTheirElements) {
    for (int i = 0; i < FINAL_LEVEL_INDEX; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        Level level = authored_level(i);
        for (size_t k = 0; k < level.spikes.size(); ++k) {
            const Spike &s = level.spikes[k];
            // Apex to base with y growing downwards, so a spike pointing down has a negative
            // height and fails the lower bound of 40.
            float height = s.p2.y - s.p1.y;
            // A level base with the apex above its middle, 20 wide in all. The comparisons are
            // exact, so an apex off centre by a fraction of a unit fails.
            EXPECT_TRUE(s.p2.y == s.p3.y && s.p2.x == s.p1.x - 10 && s.p3.x == s.p1.x + 10 && height >= 40 &&
                        height <= 1040)
                << "spike " << k;
        }
        // Only sizes are held to steps of 5; positions are free. A block 62 wide fails, and so
        // does one 55 wide, which is a multiple of 5 but under the least width of 60.
        auto check = [](const std::vector<Rectangle> &rectangles, const char *kind) {
            for (size_t k = 0; k < rectangles.size(); ++k) {
                const Rectangle &r = rectangles[k];
                EXPECT_TRUE(multiple_of_5(r.width) && multiple_of_5(r.height) && r.width >= 60 && r.width <= 2085 &&
                            r.height >= 10 && r.height <= 1070)
                    << kind << " " << k << ": " << r.width << " x " << r.height;
            }
        };
        check(level.colliders, "collider");
        check(level.lava, "lava");
    }
}

// Unlike the two tests above, this one takes in the final level too.
TEST(AuthoredLevels, StartInFreeSpace) {
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        Level level = authored_level(i);
        for (const Rectangle &r : level.colliders) EXPECT_FALSE(overlaps_circle(r, level.start, 32));
        for (const Rectangle &r : level.lava) EXPECT_FALSE(overlaps_circle(r, level.start, 32));
        for (const Spike &s : level.spikes) {
            // The body's spike test samples points no further than 32 from its centre.
            Rectangle around{s.p1.x - 10, s.p1.y, 20, s.p2.y - s.p1.y};
            // The box around the spike is larger than the triangle in it, so a start beside the
            // apex can fail here although it is clear of the sloping side. The box is built from
            // p1 as the apex and p2 as a base corner.
            EXPECT_FALSE(overlaps_circle(around, level.start, 32));
        }
    }
}

//----------------------------------------------------------------------------------
// The proof: a replay through every level
//----------------------------------------------------------------------------------

Replay level_replay(int level) {
    Replay replay;
    ReplayError error;
    std::string path = std::string(BRENK_SOURCE_DIR) + "/tests/replays/level_" + std::to_string(level) + ".replay";
    // ASSERT_TRUE cannot be used in a function that returns a value. A file that does not load
    // marks the test as failed, but the replay is still returned, so callers check what they rely
    // on before indexing into it.
    EXPECT_TRUE(load_replay(path, replay, error)) << path << ":" << error.line << ": " << error.message;
    return replay;
}

// The slow hand of a person at 60 frames a second, over the given frames
// (keys are the caller's: menus take them).
void expect_slow_hand(const Replay &replay, const std::vector<FrameInput> &frames) {
    // The frames are passed apart from the replay so that a caller can leave some out, while the
    // sensitivity still comes from the replay's own save. Each broken limit is reported on its own
    // and none stops the test.
    HandFigures hand = hand_figures(frames, frames_per_second(SLOW_HAND_60));
    for (const std::string &failure : hand_failures(hand, SLOW_HAND_60, replay.save.sensitivity))
        ADD_FAILURE() << failure;
}

// The timed levels' proofs are held by level_proofs_test.cpp; the final
// level's is finished and confirmed, by the same hand.
TEST(LevelReplays, TheFinalLevelIsFinishedAndConfirmed) {
    Replay replay = level_replay(FINAL_LEVEL_INDEX);
    ASSERT_EQ(replay.start.kind, StartKind::level);
    ASSERT_EQ(replay.start.level, FINAL_LEVEL_INDEX);
    PlayResult result = play_replay(replay);
    // Fatal, because the only run is read by index next. A second record would mean that the level
    // was started again.
    ASSERT_EQ(result.runs.size(), 1u);
    const RunRecord &run = result.runs[0];
    EXPECT_EQ(run.outcome, Outcome::finished);
    // Finishing alone does not store this code; it shows that the replay also holds the confirm.
    EXPECT_EQ(result.progress_code, level_table()[FINAL_LEVEL_INDEX].reward_code); // the game is complete
    std::vector<FrameInput> frames = replay_frames(replay);
    // Only the run's own frames are judged. Without the cut, the confirming press would break the
    // check below that no button is pressed.
    frames.resize(static_cast<size_t>(run.frames)); // the confirm comes after the finish
    SCOPED_TRACE("level_9.replay");
    expect_slow_hand(replay, frames);
    // `pressed` holds one bit for each button, so zero means that none went down in that frame:
    // the run is steered by the mouse alone.
    for (const FrameInput &in : frames) EXPECT_EQ(in.pressed, 0u);
}

// Every hazard lies near the path the body takes, every collider not far
// from it: the levels carry nothing dumped out of the way to make up a count.
TEST(LevelReplays, EveryElementLiesAlongTheRoute) {
    for (int i = 0; i < FINAL_LEVEL_INDEX; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        // The route here is the way the body really took in the level's replay, not the points of
        // authored_route. Solving a proof again can therefore move an element out of range without
        // any change to the level.
        std::vector<std::vector<Vector2>> paths = body_paths(level_replay(i));
        ASSERT_FALSE(paths.empty());
        Level level = authored_level(i);
        // A spike is measured from its apex only, while lava and colliders are measured as whole
        // rectangles.
        for (size_t k = 0; k < level.spikes.size(); ++k)
            EXPECT_LE(distance_to_paths(level.spikes[k].p1, paths), ALONG_HAZARD) << "spike " << k;
        for (size_t k = 0; k < level.lava.size(); ++k)
            EXPECT_LE(distance_to_paths(level.lava[k], paths), ALONG_HAZARD) << "lava " << k;
        // Colliders have a limit of their own, apart from the one that spikes and lava share.
        for (size_t k = 0; k < level.colliders.size(); ++k)
            EXPECT_LE(distance_to_paths(level.colliders[k], paths), ALONG_COLLIDER) << "collider " << k;
    }
}

// From the title with a fresh save, through every level in order, back to a
// title that reads "Zantu".
TEST(LevelReplays, TheWholeGameIsPlayedThrough) {
    Replay replay;
    ReplayError error;
    std::string path = std::string(BRENK_SOURCE_DIR) + "/tests/replays/whole_game.replay";
    ASSERT_TRUE(load_replay(path, replay, error)) << path << ":" << error.line << ": " << error.message;
    ASSERT_EQ(replay.start.kind, StartKind::title);
    // The simulation is stepped here by hand, so that the game's screen and save can be read from
    // it after the last frame.
    Simulation sim;
    ASSERT_TRUE(sim_begin(sim, replay));
    // A span stands for `count` frames in a row with the same input, and each of them is a step of
    // its own.
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count; ++i) sim_step(sim, span.input);
    sim_end(sim);
    // As many runs as levels, and below each in its place: no level is skipped, and none is played
    // twice on the way.
    ASSERT_EQ(sim.runs.size(), static_cast<size_t>(LEVEL_COUNT));
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        EXPECT_EQ(sim.runs[i].level, i);
        // The final level has no pass time to beat, so its run ends as finished rather than
        // passed.
        EXPECT_EQ(sim.runs[i].outcome, i == FINAL_LEVEL_INDEX ? Outcome::finished : Outcome::passed) << i;
    }
    EXPECT_EQ(sim.game.save.progress_code, level_table()[FINAL_LEVEL_INDEX].reward_code);
    EXPECT_EQ(sim.game.screen, TITLE);
    EXPECT_EQ(headless::window_title(), "Zantu");
    SCOPED_TRACE("whole_game.replay");
    // All frames are judged here, those in the menus included, so the mouse must keep to the slow
    // hand between the levels as well. Button presses are not among the failures.
    expect_slow_hand(replay, replay_frames(replay));
}

} // namespace
