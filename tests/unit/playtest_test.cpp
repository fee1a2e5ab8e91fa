// The playtester: its figures, its world box and spike overlap, and a few
// seeded trials. The curve itself is measured by scripts/playtest.sh.
#include <gtest/gtest.h>

#include "check.hpp"
#include "playtest.hpp"
#include "runner.hpp"

namespace {

TEST(PlaytestFigures, WilsonIntervalOfAPassRate) {
    struct Case {
        int successes, trials;
        double low, high;
    };
    const Case cases[] = {
        {0, 10, 0.0, 0.2775}, {5, 10, 0.2366, 0.7634}, {10, 10, 0.7225, 1.0}, {90, 100, 0.8256, 0.9448}};
    for (const Case &c : cases) {
        double low = 0, high = 0;
        wilson_interval(c.successes, c.trials, low, high);
        EXPECT_NEAR(low, c.low, 1e-4) << c.successes << " of " << c.trials;
        EXPECT_NEAR(high, c.high, 1e-4) << c.successes << " of " << c.trials;
    }
}

TEST(PlaytestFigures, TheWorldIsTheBoxOfTheColliders) {
    Level level;
    level.colliders = {{0, 100, 500, 50}, {400, -300, 100, 400}};
    const WorldBox box = collider_box(level);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, -300);
    EXPECT_EQ(box.right, 500);
    EXPECT_EQ(box.bottom, 150);
    EXPECT_FALSE(outside_world(box, {250, 50}));
    EXPECT_FALSE(outside_world(box, {250, -1000})) << "above the box is not out: the body falls back";
    EXPECT_TRUE(outside_world(box, {250, 151}));
    EXPECT_TRUE(outside_world(box, {-1, 50}));
    EXPECT_TRUE(outside_world(box, {501, 50}));
}

// A body whose test points miss a spike may still overlap it with its circle.
TEST(PlaytestFigures, SpikeOverlapIsTheCirclesDepthInTheTriangle) {
    Level level;
    level.spikes = {Spike{{100, 0}, {90, 40}, {110, 40}}};
    EXPECT_EQ(spike_overlap(level, {100, -100}), 0.0f);
    EXPECT_NEAR(spike_overlap(level, {100, -20}), 12.0f, 1e-4); // 20 above the apex, radius 32
    EXPECT_NEAR(spike_overlap(level, {100, 20}), 32.0f, 1e-4);  // the centre inside
}

// Slow runs stall where they stayed longest, when that was half a second or
// more; passing runs and deaths never count, and stalls in one cell add up.
TEST(PlaytestFigures, SlowRunsStallWhereTheyStayedLongest) {
    PlaytestSettings settings; // 60 fps: half a second is 30 frames
    auto run = [](TrialEnd end, Vector2 stall, int64_t frames) {
        TrialResult r;
        r.end = end;
        r.frames = 300;
        r.stall = stall;
        r.stall_frames = frames;
        return r;
    };
    const std::vector<TrialResult> results = {
        run(TrialEnd::unfinished, {4410, 1620}, 120), run(TrialEnd::late, {4590, 1790}, 30),
        run(TrialEnd::unfinished, {7500, 1700}, 90),  run(TrialEnd::late, {7500, 1700}, 29),
        run(TrialEnd::passed, {7500, 1700}, 200),     run(TrialEnd::died, {7500, 1700}, 200),
    };
    const PlaytestSummary s = summarize(1, settings, results);
    EXPECT_EQ(s.stalled, 3);
    ASSERT_EQ(s.stalls.size(), 2u);
    EXPECT_EQ(s.stalls[0].low.x, 4400);
    EXPECT_EQ(s.stalls[0].low.y, 1600);
    EXPECT_EQ(s.stalls[0].deaths, 2);
    EXPECT_EQ(s.stalls[1].low.x, 7400);
    EXPECT_EQ(s.stalls[1].deaths, 1);
    EXPECT_NE(playtest_row(s).find("stall at (4,500, 1,700) (33 %); stall at (7,500, 1,700) (17 %) |"),
              std::string::npos)
        << playtest_row(s);
}

// A fall out of the level shows in the row even when three places of death
// are more common: it is a hole in the level, not a figure of its difficulty.
TEST(PlaytestFigures, ARowCountsTheFallsOutOfTheLevel) {
    PlaytestSettings settings;
    std::vector<TrialResult> results;
    for (float x : {1000.0f, 3000.0f, 5000.0f})
        for (int k = 0; k < 2; ++k) {
            TrialResult r;
            r.end = TrialEnd::died;
            r.where = {x, 500};
            results.push_back(r);
        }
    TrialResult fall;
    fall.end = TrialEnd::fell;
    fall.where = {-900, 4000};
    results.push_back(fall);
    const std::string row = playtest_row(summarize(4, settings, results));
    EXPECT_NE(row.find("| 100 % (1 out of the level) |"), std::string::npos) << row;
    EXPECT_EQ(row.find("fall at"), std::string::npos) << "the fall is not among the top three places: " << row;
}

PlaytestSettings settings_for(int trials) {
    PlaytestSettings settings;
    settings.trials = trials;
    settings.proof_dir = std::string(BRENK_SOURCE_DIR) + "/tests/replays";
    return settings;
}

// Without error, jitter or delay the playtester sees the game as it is and
// does what it means: it passes the long run, and the sprint, whose pass time
// it makes only by keeping the proof's pace.
TEST(Playtester, WithoutErrorPassesTheLongRunAndTheSprint) {
    PlaytestSettings settings = settings_for(1);
    settings.error = 0;
    settings.jitter = 0;
    settings.reaction_ms = 0;
    for (int level : {1, 2})
        for (const HandLimits &hand : {SLOW_HAND_60, SLOW_HAND_144}) {
            settings.hand = hand;
            TrialResult result = play_trial(level, settings, 0);
            EXPECT_EQ(result.end, TrialEnd::passed)
                << "level " << level << ": " << describe_trial(result, frames_per_second(hand));
        }
}

// With the default errors a person passes the first level now and then at least.
TEST(Playtester, PassesTheFirstLevelInAFewTries) {
    PlaytestSettings settings = settings_for(6);
    int passed = 0;
    for (const TrialResult &r : play_trials(0, settings)) passed += r.end == TrialEnd::passed;
    EXPECT_GE(passed, 1) << "of " << settings.trials << " seeded trials of level 0";
}

// A trial written out as a replay is the same run in the whole game, frame
// for frame: what the playtester saw is what a player watching it sees.
TEST(Playtester, ARecordedTrialPlaysBackAsTheSameRun) {
    PlaytestSettings settings = settings_for(1);
    for (int trial : {0, 1, 2}) {
        Replay replay;
        const TrialResult result = play_trial(0, settings, trial, &replay);
        const PlayResult played = play_replay(replay);
        ASSERT_EQ(played.runs.size(), 1u) << "trial " << trial;
        EXPECT_EQ(played.frames, result.frames) << "trial " << trial;
        EXPECT_EQ(played.player.pos.x, result.where.x) << "trial " << trial;
        EXPECT_EQ(played.player.pos.y, result.where.y) << "trial " << trial;
        EXPECT_EQ(played.player.dead, result.end == TrialEnd::died) << "trial " << trial;
    }
}

// The player plans on the level cut down to the part about its body, and on
// the whole level where a plan leaves that part: the cut makes it faster and
// changes no choice, on a level longer than the part kept.
TEST(Playtester, PlansOnThePartOfTheLevelAboutTheBodyChooseAsOnTheWholeLevel) {
    PlaytestSettings settings = settings_for(3);
    const std::vector<TrialResult> cut = play_trials(1, settings);
    settings.whole_level = true;
    const std::vector<TrialResult> whole = play_trials(1, settings);
    ASSERT_EQ(cut.size(), 3u);
    ASSERT_EQ(whole.size(), 3u);
    for (size_t i = 0; i < cut.size(); ++i) {
        EXPECT_EQ(cut[i].end, whole[i].end) << "trial " << i;
        EXPECT_EQ(cut[i].frames, whole[i].frames) << "trial " << i;
        EXPECT_EQ(cut[i].where.x, whole[i].where.x) << "trial " << i;
        EXPECT_EQ(cut[i].where.y, whole[i].where.y) << "trial " << i;
    }
}

// Trials are seeded by their index alone: the same with one worker or two.
TEST(Playtester, TrialsAreReproducibleWithAnyNumberOfWorkers) {
    PlaytestSettings settings = settings_for(4);
    settings.workers = 1;
    std::vector<TrialResult> one = play_trials(0, settings);
    settings.workers = 2;
    std::vector<TrialResult> two = play_trials(0, settings);
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(two.size(), 4u);
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].trial, static_cast<int>(i));
        EXPECT_EQ(one[i].end, two[i].end) << "trial " << i;
        EXPECT_EQ(one[i].frames, two[i].frames) << "trial " << i;
    }
}

} // namespace

namespace {

// The hand at any frame rate keeps its limits per second: 9,000 px/s,
// 144,000 px/s², decisions of at least 133 ms (at 144, the 19 frames the
// proofs there are held to).
TEST(PlaytestClocks, TheSlowHandAtAnyRateKeepsItsLimitsPerSecond) {
    for (int fps : {20, 30, 45, 60, 75, 120, 144, 165, 240}) {
        const HandLimits hand = slow_hand_at(fps);
        EXPECT_EQ(frames_per_second(hand), fps);
        EXPECT_NEAR(hand.max_motion * fps, 9000.0f, 1.0f) << fps;
        EXPECT_NEAR(hand.max_change * fps * fps, 144000.0f, fps == 144 ? 200.0f : 10.0f) << fps;
        EXPECT_GE(hand.hold_frames / static_cast<double>(fps), fps == 144 ? 0.131 : 0.1333) << fps;
        EXPECT_LT((hand.hold_frames - 1) / static_cast<double>(fps), 0.1333) << fps;
    }
    EXPECT_EQ(slow_hand_at(60).hold_frames, SLOW_HAND_60.hold_frames);
    EXPECT_EQ(slow_hand_at(144).hold_frames, SLOW_HAND_144.hold_frames);
}

// Each clock gives the frame times of its kind: the page's cap over a
// display lets through its own pattern, 60 (or 144, or 120) a second on
// average; a desktop's frames sit about the cap, with the long ones measured
// on the real game; a slow machine's about its rate. The player plans at the
// clock's cap or its own rate.
TEST(PlaytestClocks, EachClockGivesTheFrameTimesOfItsKind) {
    struct Case {
        const char *name;
        std::vector<double> only_ms; // the only frame times it gives, when it has a pattern
        double mean_ms;
        int hand_fps;
    };
    const Case cases[] = {
        {"web75-60", {13.333, 26.667}, 16.667, 60},
        {"web90-60", {11.111, 22.222}, 16.667, 60},
        {"web144-60", {13.889, 20.833}, 16.667, 60},
        {"web165-144", {6.061, 12.121}, 6.944, 144},
        {"web120-144", {8.333}, 8.333, 120},
        {"constant45", {22.222}, 22.222, 45},
        {"slow30", {}, 33.333, 30},
        {"desktop60", {}, 17.55, 60},
        {"desktop144", {}, 7.64, 144},
    };
    for (const Case &c : cases) {
        FrameClock clock;
        HandLimits hand;
        ASSERT_TRUE(frame_clock(c.name, clock, hand)) << c.name;
        ClockState state = start_clock(clock, 1, 0);
        double sum = 0, least = INFINITY, most = 0;
        constexpr int FRAMES = 6000;
        for (int k = 0; k < FRAMES; ++k) {
            const double ms = 1000.0 * next_frame_time(clock, state);
            sum += ms;
            least = std::min(least, ms);
            most = std::max(most, ms);
            if (!c.only_ms.empty()) {
                bool known = false;
                for (double t : c.only_ms) known = known || std::fabs(ms - t) < 0.01;
                ASSERT_TRUE(known) << c.name << ": a frame of " << ms << " ms";
            }
        }
        EXPECT_NEAR(sum / FRAMES, c.mean_ms, c.only_ms.empty() ? 0.03 * c.mean_ms : 0.02) << c.name;
        if (c.only_ms.size() > 1) {
            EXPECT_GT(most - least, 1.0) << c.name << ": not the cap's irregular pattern";
        }
        EXPECT_EQ(frames_per_second(hand), c.hand_fps) << c.name;
    }
    FrameClock clock;
    HandLimits hand;
    for (const char *unknown : {"web60-60", "constant19", "constant241", "constant", "desktop"})
        EXPECT_FALSE(frame_clock(unknown, clock, hand)) << unknown;
}

// The desktop's long frames come as often a second at either cap, and last as long.
TEST(PlaytestClocks, TheDesktopsLongFramesComeAsOftenASecondAtEitherCap) {
    double per_second[2] = {0, 0};
    const char *names[2] = {"desktop60", "desktop144"};
    for (int i = 0; i < 2; ++i) {
        FrameClock clock;
        HandLimits hand;
        ASSERT_TRUE(frame_clock(names[i], clock, hand));
        ClockState state = start_clock(clock, 7, 3);
        double seconds = 0;
        int long_frames = 0;
        while (seconds < 600) {
            const double dt = next_frame_time(clock, state);
            seconds += dt;
            if (dt > 0.030) long_frames++;
        }
        per_second[i] = long_frames / seconds;
    }
    EXPECT_GT(per_second[0], 1.0) << "the long frames measured: about two a second";
    EXPECT_NEAR(per_second[1], per_second[0], 0.15 * per_second[0]);
}

// A cheap seeded check of each family of clocks: a few trials of the first
// level pass under it, and a recorded one plays back in the game as the same
// run, its frames' times and all.
TEST(Playtester, PassesTheFirstLevelUnderEachFamilyOfClocks) {
    for (const char *name : {"desktop60", "web75-60", "slow30", "constant45", "web165-144"}) {
        PlaytestSettings settings = settings_for(4);
        ASSERT_TRUE(frame_clock(name, settings.clock, settings.hand)) << name;
        settings.clock_name = name;
        int passed = 0;
        for (const TrialResult &r : play_trials(0, settings)) passed += r.end == TrialEnd::passed;
        EXPECT_GE(passed, 3) << "of 4 seeded trials of level 0 under " << name;

        Replay replay;
        const TrialResult result = play_trial(0, settings, 1, &replay);
        const PlayResult played = play_replay(replay);
        ASSERT_EQ(played.runs.size(), 1u) << name;
        EXPECT_EQ(played.frames, result.frames) << name;
        EXPECT_EQ(played.player.pos.x, result.where.x) << name;
        EXPECT_EQ(played.player.pos.y, result.where.y) << name;
    }
}

// With several proofs the same trials are played with each, shared among
// the workers as one pool: the results come in the order of the proofs and,
// for each, of the trials, the same with any number of workers, and each
// proof's trials are the ones it gives alone.
TEST(Playtester, SeveralProofsTrialsComeInOrderWithAnyNumberOfWorkers) {
    PlaytestSettings settings = settings_for(2);
    settings.more_proofs = {std::string(BRENK_SOURCE_DIR) + "/tools/levels/proofs/2"};
    settings.workers = 1;
    const std::vector<TrialResult> one = play_trials(0, settings);
    settings.workers = 3;
    const std::vector<TrialResult> three = play_trials(0, settings);
    PlaytestSettings alone = settings_for(2);
    alone.proof_dir = settings.more_proofs.front();
    const std::vector<TrialResult> second = play_trials(0, alone);
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(three.size(), 4u);
    ASSERT_EQ(second.size(), 2u);
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].proof, static_cast<int>(i / 2)) << i;
        EXPECT_EQ(one[i].trial, static_cast<int>(i % 2)) << i;
        EXPECT_EQ(three[i].proof, one[i].proof) << i;
        EXPECT_EQ(three[i].trial, one[i].trial) << i;
        EXPECT_EQ(three[i].frames, one[i].frames) << i;
    }
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(one[2 + i].frames, second[i].frames) << "trial " << i << " with the second proof";
        EXPECT_EQ(one[2 + i].where.x, second[i].where.x) << "trial " << i << " with the second proof";
    }
}

// Trials with several proofs: each proof's rate, and their spread in the row.
TEST(PlaytestFigures, ARowOverSeveralProofsGivesTheirSpread) {
    PlaytestSettings settings;
    settings.clock.kind = ClockKind::web;
    settings.clock_name = "web75-60";
    std::vector<TrialResult> results;
    for (int passed : {2, 4, 3})
        for (int k = 0; k < 4; ++k) {
            TrialResult r;
            r.end = k < passed ? TrialEnd::passed : TrialEnd::died;
            r.seconds = 10;
            results.push_back(r);
        }
    PlaytestSummary s = summarize(0, settings, results);
    add_proof_rates(s, results, 4);
    ASSERT_EQ(s.proof_rates.size(), 3u);
    EXPECT_EQ(s.proof_rates[0], 0.5);
    EXPECT_EQ(s.proof_rates[1], 1.0);
    const std::string row = playtest_row(s);
    EXPECT_EQ(row.rfind("| 0 | web75-60 | 12 | 75 % (", 0), 0u) << row;
    EXPECT_NE(row.find("; proofs 50–100) |"), std::string::npos) << row;
}

} // namespace
