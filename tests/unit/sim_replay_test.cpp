// Replays: the text form and its errors, exact numbers, and the pinned
// replays in tests/replays played through the headless game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "headless.hpp"
#include "runner.hpp"
#include "test_support.hpp"

namespace {

const std::string HEADER = "brenk-replay 1\nstart level 9\nsensitivity 0.32\nexpect any\nframes\n";

// The sample mixes what the reader has to skip or convert: a comment ahead of the version line, a
// trailing comment, a blank line between frames, a hexadecimal float (0x1p-2 is 0.25) and a frame
// time written as a fraction.
TEST(ReplayText, ReadsTheHeaderAndRunLengthFrames) {
    Replay r;
    ReplayError e;
    ASSERT_TRUE(parse_replay("# a comment\nbrenk-replay 1\nstart file floor.json 5.16\nsensitivity 0x1p-2\n"
                             "expect runs passed@12 died\nexpect progress 78\nframes\n"
                             "3 1/60 -1.5 2 0   # trailing comment\n\n1 0.25 0 0 -1 R MOUSE_MIDDLE\n",
                             r, e))
        << e.line << ": " << e.message;
    EXPECT_EQ(r.start.kind, StartKind::file);
    EXPECT_EQ(r.start.file, "floor.json");
    EXPECT_EQ(r.start.pass_time, 5.16);
    EXPECT_EQ(r.save.sensitivity, 0.25f);
    ASSERT_EQ(r.expect.runs.size(), 2u);
    EXPECT_EQ(r.expect.runs[0].outcome, Outcome::passed);
    EXPECT_EQ(r.expect.runs[0].frames, 12);
    // An outcome written without "@frames" is stored with -1, which keeps "not stated" apart from
    // a real count.
    EXPECT_EQ(r.expect.runs[1].frames, -1);
    EXPECT_EQ(r.expect.progress_code, 78);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].count, 3);
    // Exact equality is meant: "1/60" must give the same float as the division in code, or a
    // replay would drift from the game it was taken from.
    EXPECT_EQ(r.frames[0].input.dt, 1.0f / 60.0f);
    EXPECT_EQ(r.frames[0].input.mouse.x, -1.5f);
    EXPECT_EQ(r.frames[1].input.wheel, -1.0f);
    // Buttons are bits of one mask, so the two names on the line are combined with OR.
    EXPECT_EQ(r.frames[1].input.pressed, (1u << BUTTON_R) | (1u << BUTTON_MOUSE_MIDDLE));
    // Counts are summed, not lines: 3 + 1 = 4.
    EXPECT_EQ(total_frames(r), 4);
}

// Each row breaks one rule. A missing header line can only be noticed at "frames", so those rows
// expect the line of "frames" itself, and a text that ends too early has no line to blame and
// expects 0.
TEST(ReplayText, AMalformedReplayIsRefusedWithItsLine) {
    struct Case {
        std::string text;
        int line;
        // Matched as a substring, so the rest of a message can be reworded without touching the
        // table.
        const char *message_part;
    } cases[] = {
        {"", 0, "begins with"},
        {"start level 9\n", 1, "begins with"},
        {"brenk-replay 2\n", 1, "version"},
        {"brenk-replay 1\nstart level " + std::to_string(LEVEL_COUNT) + "\n", 2, "a row of the level table"},
        {"brenk-replay 1\nstart somewhere\n", 2, "\"start\" takes"},
        {"brenk-replay 1\nstart title\nstart title\n", 3, "second"},
        {"brenk-replay 1\nstart title\nsensitivity fast\n", 3, "finite"},
        {"brenk-replay 1\nstart title\nsensitivity 1\nexpect runs won\n", 4, "unknown outcome \"won\""},
        {"brenk-replay 1\nstart title\nsensitivity 1\nframes\n", 4, "no \"expect\""},
        {"brenk-replay 1\nsensitivity 1\nexpect any\nframes\n", 4, "no \"start\""},
        {"brenk-replay 1\nstart title\nsensitivity 1\nexpect any\n", 0, "no \"frames\""},
        {"brenk-replay 1\nstart title\nspeed 1\n", 3, "unknown header line"},
        {"brenk-replay 1\nstart title\nsave 0.32 60 358\n", 3, "\"save\" takes"},
        {"brenk-replay 1\nstart title\nsave 0.32 60.5 358 0.06\n", 3, "\"save\" takes"},
        {"brenk-replay 1\nstart title\nsave 0.32 60 358 0.06\nsensitivity 1\n", 4, "\"sensitivity\" or \"save\""},
        {"brenk-replay 1\nstart title\nsensitivity 1\nsave 0.32 60 358 0.06\n", 4, "\"sensitivity\" or \"save\""},
        {"brenk-replay 1\nstart title\nexpect any\nframes\n", 4, "no \"sensitivity\" or \"save\""},
        {HEADER + "1 1/60 0 0\n", 6, "COUNT DT"},
        {HEADER + "0 1/60 0 0 0\n", 6, "count"},
        {HEADER + "-5 1/60 0 0 0\n", 6, "count"},
        {HEADER + "1.5 1/60 0 0 0\n", 6, "count"},
        {HEADER + "1 1/0 0 0 0\n", 6, "frame time"},
        {HEADER + "1 -0.01 0 0 0\n", 6, "frame time"},
        {HEADER + "1 3e38 0 0 0\n", 6, "past 2^62"},
        {HEADER + "1 3.4028235e38 0 0 0 clock=0\n", 6, "past 2^62"},
        {HEADER + "1 4611686400 0 0 0 clock=5\n", 6, "past 2^62"},
        {HEADER + "1 1/60 0 0 0 clock=9223372036854775000\n", 6, "below 4611686018427387904"},
        {HEADER + "1 1/60 0 0 0 clock=4611686018427387000\n1 1/60 0 0 0\n", 7, "past 2^62"},
        {HEADER + "2000000 2305843009 0 0 0\n", 6, "past 2^62"},
        {HEADER + "1 nan 0 0 0\n", 6, "frame time"},
        {HEADER + "1 1/60 inf 0 0\n", 6, "mouse x"},
        {HEADER + "1 1/60 0 1e39 0\n", 6, "mouse y"},
        {HEADER + "1 1/60 0 2e6 0\n", 6, "mouse y"},
        {HEADER + "1 1/60 0 0 0x\n", 6, "wheel"},
        {HEADER + "1 1/60 0 0 0 JUMP\n", 6, "unknown key or button \"JUMP\""},
        {HEADER + "1 1/60 0 0 0 r\n", 6, "unknown key"},
        {HEADER + "1 1/60 0 0 0 clock=-1\n", 6, "whole nanoseconds"},
        {HEADER + "1 1/60 0 0 0 clock=1.5\n", 6, "whole nanoseconds"},
        {HEADER + "1 1/60 0 0 0 clock=\n", 6, "whole nanoseconds"},
        {HEADER + "1 1/60 0 0 0 clock=1 R clock=2\n", 6, "second clock"},
        {HEADER + "10000001 1/60 0 0 0\n", 6, "10000000 frames"},
        {HEADER + "99999999999999999999 1/60 0 0 0\n", 6, "count"},
        {HEADER + "6000000 1/60 0 0 0\n4000000 1/60 0 0 0\n1 1/60 0 0 0\n", 8, "10000000 frames"},
    };
    for (const Case &c : cases) {
        // Fresh objects for each row keep a line or message from an earlier row from satisfying
        // this one.
        Replay r;
        ReplayError e;
        EXPECT_FALSE(parse_replay(c.text, r, e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text << e.message;
        EXPECT_NE(e.message.find(c.message_part), std::string::npos) << c.text << " -> " << e.message;
    }
}

// The values cover the edges of float: both zeros, the smallest subnormal (1e-45f), the largest
// finite value, and 16777217, which a float can only hold as 16777216. The last two decimals round
// to the same float as 1/60.
TEST(ReplayText, NumbersReadBackBitForBit) {
    const float values[] = {1.0f / 60.0f,  1.0f / 144.0f, 0.1f,        0.32f,       -0.0f,        0.0f,         1e-45f,
                            3.4028235e38f, -123.456f,     16777217.0f, 1.0f / 3.0f, 0.016666668f, 0.0166666675f};
    for (float v : values) {
        std::string text = format_replay_float(v);
        // Starts at 1, which is not among the values, so a parser that reports success without
        // storing anything is caught.
        float back = 1;
        ASSERT_TRUE(parse_replay_float(text, back)) << text;
        // Compares bytes because == would accept 0 read back for -0.
        EXPECT_EQ(std::memcmp(&v, &back, sizeof v), 0) << text;
    }
    // The writer prefers the short fraction to a long decimal when it reads back to the same
    // float.
    EXPECT_EQ(format_replay_float(1.0f / 60.0f), "1/60");
    float v = 0;
    // This is the exact hexadecimal form of the float nearest 1/60, so both spellings must meet in
    // the same bits.
    ASSERT_TRUE(parse_replay_float("0x1.111112p-6", v));
    EXPECT_EQ(v, 1.0f / 60.0f);
    ASSERT_TRUE(parse_replay_float("-3/4", v));
    EXPECT_EQ(v, -0.75f);
}

TEST(ReplayText, SpansThatDifferOnlyInTheSignOfAZeroStayApart) {
    // -0 and 0 compare equal as floats, but a replay keeps every bit.
    Replay r;
    ReplayError e;
    // The columns after the frame time are mouse x, mouse y and wheel, so the first span has -0 in
    // y and the last has -0 in x. If the writer merged spans by float equality, all three would
    // collapse into one of 6 frames.
    ASSERT_TRUE(parse_replay(HEADER + "2 1/60 0 -0 0\n3 1/60 0 0 0\n1 1/60 -0 0 0\n", r, e));
    Replay again;
    ASSERT_TRUE(parse_replay(write_replay(r), again, e)) << e.message;
    ASSERT_EQ(again.frames.size(), 3u) << write_replay(r);
    EXPECT_TRUE(std::signbit(again.frames[0].input.mouse.y));
    EXPECT_FALSE(std::signbit(again.frames[1].input.mouse.y));
    EXPECT_TRUE(std::signbit(again.frames[2].input.mouse.x));
}

TEST(ReplayText, WritingThenReadingGivesTheSameReplay) {
    Replay r;
    ReplayError e;
    // The first two frame lines carry the same input on purpose: the parser keeps them as separate
    // spans, and the writer joins them.
    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart title\nsensitivity 0.7\nexpect runs failed@3 unfinished\n"
                             "expect progress 2519\nframes\n2 1/60 1 2 0\n3 1/60 1 2 0\n1 0.004 -7.25 0 1 SPACE F9\n",
                             r, e));
    std::string text = write_replay(r);
    EXPECT_NE(text.find("\n5 1/60 1 2 0\n"), std::string::npos) << text; // equal lines merged
    Replay again;
    ASSERT_TRUE(parse_replay(text, again, e)) << e.message;
    // Written text is a fixed point: once spans are merged and numbers are in their written form,
    // another round changes nothing.
    EXPECT_EQ(write_replay(again), text);
    ASSERT_EQ(again.frames.size(), 2u);
    // The indexes differ because the merge turned spans 0 and 1 of r into span 0 of again.
    EXPECT_TRUE(again.frames[1].input == r.frames[2].input);
    EXPECT_EQ(again.save.sensitivity, 0.7f);
    EXPECT_EQ(again.expect.runs[0].frames, 3);
}

// A recording's header holds the whole save; its frames hold the clock where the game read it.
TEST(ReplayText, TheSaveLineAndClockReadingsReadAndWriteBack) {
    Replay r;
    ReplayError e;
    // The save line holds sensitivity, target frame rate, progress code and volume, in that order.
    // 0x1.47ae14p-4 is the exact value of 0.08f.
    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart title\nsave 0.5 144 3807 0x1.47ae14p-4\nexpect any\nframes\n"
                             "2 0.016 0 0 0\n1 0.017 1 0 0 R clock=9007199254740993\n1 0.017 1 0 0 R\n",
                             r, e))
        << e.line << ": " << e.message;
    EXPECT_TRUE(r.save_given);
    EXPECT_EQ(r.save.sensitivity, 0.5f);
    EXPECT_EQ(r.save.target_fps, 144);
    EXPECT_EQ(r.save.progress_code, 3807);
    EXPECT_EQ(r.save.volume, 0.08f);
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_FALSE(r.frames[0].input.has_clock);
    EXPECT_TRUE(r.frames[1].input.has_clock);
    EXPECT_EQ(r.frames[1].input.clock_ns, 9007199254740993); // beyond a double's exact integers
    EXPECT_FALSE(r.frames[1].input == r.frames[2].input);    // a clock reading keeps a frame apart

    std::string text = write_replay(r);
    // Numbers come back in the writer's own spelling, so 0.5 becomes 1/2 and the hexadecimal
    // volume becomes 0.08.
    EXPECT_NE(text.find("\nsave 1/2 144 3807 0.08\n"), std::string::npos) << text;
    // The save line already carries the sensitivity, and the parser refuses a replay that has both
    // lines.
    EXPECT_EQ(text.find("sensitivity"), std::string::npos) << text;
    // These two frames differ only in the clock reading, so merging them would lose it or apply it
    // to both.
    EXPECT_NE(text.find("\n1 0.017 1 0 0 R clock=9007199254740993\n1 0.017 1 0 0 R\n"), std::string::npos) << text;
    Replay again;
    ASSERT_TRUE(parse_replay(text, again, e)) << e.message;
    EXPECT_EQ(write_replay(again), text);
}

//----------------------------------------------------------------------------------
// Playing
//----------------------------------------------------------------------------------

std::vector<std::filesystem::path> pinned_replays() {
    std::vector<std::filesystem::path> paths;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(BRENK_SOURCE_DIR) + "/tests/replays"))
        if (entry.path().extension() == ".replay") paths.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the order of failures the same on every
    // machine.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(Replays, EveryPinnedReplayComesOutAsExpected) {
    auto paths = pinned_replays();
    // Without a minimum, an empty directory would let the loop below pass without playing
    // anything.
    ASSERT_GE(paths.size(), 5u);
    for (const auto &path : paths) {
        Replay r;
        ReplayError e;
        // A replay that cannot be read stops the test here, while a result that misses its
        // expectation is only recorded below, so the remaining replays are still played.
        ASSERT_TRUE(load_replay(path.string(), r, e)) << path << ":" << e.line << ": " << e.message;
        PlayResult result = play_replay(r);
        std::string runs;
        // Describes every run, numbered from 1, so that each failure shows the whole outcome next
        // to the expectation it missed.
        for (size_t i = 0; i < result.runs.size(); ++i) runs += describe_run(int(i) + 1, result.runs[i]) + "\n";
        for (const std::string &f : expectation_failures(r, result)) ADD_FAILURE() << path << ": " << f << "\n" << runs;
    }
}

// Copies the floats into arrays and compares bytes, so a difference in the last bit or in the sign
// of a zero counts. Comparing the whole Player that way would also take in any padding, whose
// content means nothing.
bool same_bits(const Player &a, const Player &b) {
    const float fa[] = {a.pos.x, a.pos.y, a.vel_x, a.vel_y, a.hand.x, a.hand.y, a.aim_offset.x, a.aim_offset.y};
    const float fb[] = {b.pos.x, b.pos.y, b.vel_x, b.vel_y, b.hand.x, b.hand.y, b.aim_offset.x, b.aim_offset.y};
    return std::memcmp(fa, fb, sizeof fa) == 0 && a.dead == b.dead && a.finished == b.finished;
}

TEST(Replays, TheSameReplayGivesTheSameResultBitForBit) {
    Replay r;
    ReplayError e;
    // Uneven frame times, mouse movement in both directions and an R press in the middle give
    // rounding differences a chance to build up over 381 frames.
    ASSERT_TRUE(parse_replay(HEADER + "30 1/60 0 0 0\n200 1/60 -12.5 7 0\n50 1/37 40 -90 0\n1 1/60 0 0 0 R\n"
                                      "100 0.013 -3 3 0\n",
                             r, e));
    PlayResult first = play_replay(r);
    // Playing again in the same process also shows state that the first play left behind outside
    // its own simulation.
    PlayResult second = play_replay(r);
    EXPECT_TRUE(same_bits(first.player, second.player));
    ASSERT_EQ(first.runs.size(), second.runs.size());
    for (size_t i = 0; i < first.runs.size(); ++i) {
        EXPECT_EQ(first.runs[i].run_time_ns, second.runs[i].run_time_ns);
        EXPECT_EQ(first.runs[i].frames, second.runs[i].frames);
    }
}

TEST(Replays, ALevelReplayStartsAsTheLevelListWouldAndATitleReplayOnTheTitle) {
    Replay r;
    ReplayError e;
    // The same r is parsed into three times in this test, so each parse must replace the start and
    // save of the one before.
    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart level 9\nsensitivity 0.5\nexpect any\nframes\n", r, e));
    Simulation sim;
    ASSERT_TRUE(sim_begin(sim, r));
    EXPECT_EQ(sim.game.screen, PLAYING);
    EXPECT_TRUE(cursor_captured);
    EXPECT_EQ(sim.game.save.sensitivity, 0.5f);
    EXPECT_EQ(sim.game.player.pos.x, 626.48730469f);
    EXPECT_TRUE(sim.in_run);

    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart title\nsensitivity 0.5\nexpect any\nframes\n", r, e));
    Simulation title;
    ASSERT_TRUE(sim_begin(title, r));
    EXPECT_EQ(title.game.screen, TITLE);
    // cursor_captured is not part of Simulation and was true after the level start above, so the
    // title start has to clear it.
    EXPECT_FALSE(cursor_captured);
    sim_step(title, FrameInput{1.0f / 60.0f, {0, 0}, 0, 1u << BUTTON_SPACE});
    EXPECT_TRUE(cursor_captured); // Space resets the background run on the title
    EXPECT_FALSE(title.in_run);   // which is not a run of a level
    // The text gave only a sensitivity, so this is the progress a replay gets without a save line,
    // and the Space step leaves it alone.
    EXPECT_EQ(title.game.save.progress_code, 358);

    // A recording's save: every field, the progress too (it decides the level list).
    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart title\nsave 0.5 144 94 0.25\nexpect any\nframes\n", r, e));
    Simulation saved;
    ASSERT_TRUE(sim_begin(saved, r));
    EXPECT_EQ(saved.game.save.sensitivity, 0.5f);
    EXPECT_EQ(saved.game.save.target_fps, 144);
    EXPECT_EQ(saved.game.save.progress_code, 94);
    EXPECT_EQ(saved.game.save.volume, 0.25f);
    // The volume must also reach the audio side, not just the save held by the game.
    EXPECT_EQ(headless::master_volume(), 0.25f);
}

// Run times come from the clock readings a recording holds, not from the sum of frame times.
TEST(Replays, RunTimesFollowTheRecordedClock) {
    Replay r;
    ReplayError e;
    // R ends the first run after 10 + 1 frames at clock 1000000007, and ESCAPE ends the second
    // after 5 + 1 frames at 3500000000. The second run time is the difference, 2499999993 ns.
    // Eleven frames of 1/60 s would add up to only about 183 ms, so a sum of frame times cannot
    // pass.
    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n"
                             "10 1/60 0 0 0\n1 1/60 0 0 0 R clock=1000000007\n5 1/60 0 0 0\n"
                             "1 1/60 0 0 0 ESCAPE clock=3500000000\n3 1/60 0 0 0\n",
                             r, e))
        << e.message;
    PlayResult result = play_replay(r);
    // The 3 frames after ESCAPE belong to no run, so there is no third entry.
    ASSERT_EQ(result.runs.size(), 2u);
    EXPECT_EQ(result.runs[0].run_time_ns, 1000000007);
    EXPECT_EQ(result.runs[0].frames, 11);
    EXPECT_EQ(result.runs[1].run_time_ns, 2499999993);
    EXPECT_EQ(result.runs[1].frames, 6);
}

} // namespace
