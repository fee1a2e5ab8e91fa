// The run clock, the verdict with its texts and confirm inputs, and progress.
#include <gtest/gtest.h>

#include "gameplay.hpp"
#include "menus.hpp"
#include "rendering.hpp"
#include "test_support.hpp"

namespace {

using headless::DrawKind;

// The run clock counts nanoseconds, so 3 * SECOND is a run of three seconds.
constexpr int64_t SECOND = 1'000'000'000;

// The cut counts the point as a character: 12.34 s keeps "12.3", 123.4 s keeps the bare point in
// "123.", and 1234.5 s has room for whole digits only. Rounding would show 5.159 s as 5.16, the
// last digit a player compares with the pass time.
TEST(RunTime, KeepsTheFirstFourCharactersCutNotRounded) {
    struct Case {
        int64_t ns;
        const char *text;
    } cases[] = {
        {3'456'700'000, "Time: 3.45s"},      {12'340'000'000, "Time: 12.3s"},
        {123'400'000'000, "Time: 123.s"},    {500'000'000, "Time: 0.50s"},
        {1'234'500'000'000, "Time: 1234s"},  {9'999'000'000, "Time: 9.99s"},
        {7'123'456'000, "Time: 7.12s"},      {5'159'000'000, "Time: 5.15s"},
        {98'765'432'100'000, "Time: 9876s"}, {0, "Time: 0.00s"},
    };
    for (const Case &c : cases) EXPECT_EQ(format_run_time(c.ns), c.text) << c.ns;
}

// A headless game on a level's view with a finished run whose clock has run `elapsed_ns`.
struct Verdict {
    HeadlessGame h;
    // The order matters. The clock is advanced after start_level, so that `elapsed_ns` lies
    // between the run's start and the first judging. The finish is set by hand, without any frame
    // being run, and the recording is emptied last, so that texts() holds only what judge() draws.
    explicit Verdict(int level_row, int64_t elapsed_ns) {
        h.start();
        h.game.screen = LEVEL_SELECT;
        start_level(h.game, level_table()[level_row]);
        headless::advance_clock_ns(elapsed_ns);
        h.game.player.finished = true;
        h.game.player.camera_focus = Vector2{1000.7f, -300.9f};
        headless::clear_draw_calls();
        headless::set_recording(true);
    }
    // Each call starts from an empty Input, so a press from an earlier call does not linger. The
    // clock stands still in here; a test that wants time to pass between two calls advances it
    // itself.
    void judge(std::initializer_list<Button> presses = {}) {
        Input input;
        for (Button b : presses) press(input, b);
        h.game.input = input;
        draw_hud(h.game); // a finished, living run: judged, drawn, settled
    }
    // The recording is not emptied between calls to judge(), so the texts of a second judging
    // follow those of the first, in the order drawn.
    std::vector<headless::DrawCall> texts() const {
        std::vector<headless::DrawCall> out;
        for (const auto &call : headless::draw_calls())
            if (call.kind == DrawKind::text) out.push_back(call);
        return out;
    }
};

// Where the block stands and its colours: Hud.VerdictBlockAroundTheFrozenFocus.
TEST(Verdict, PassesOnlyStrictlyUnderThePassTime) {
    // Level 0's pass time is 5.16 s.
    struct Case {
        int64_t ns;
        bool pass;
        const char *time_text;
    } cases[] = {
        {5'159'999'999, true, "Time: 5.15s"},
        {5'160'000'000, false, "Time: 5.16s"}, // exactly the pass time fails
        {5'160'000'001, false, "Time: 5.16s"},
    };
    for (const Case &c : cases) {
        // A new game for each case, since a run's time is taken once and the draw calls add up.
        Verdict v(0, c.ns);
        v.judge();
        // The verdict compares whole nanoseconds, not the text: 5'159'999'999 passes by one
        // nanosecond, while 5'160'000'001 fails although it reads the same as the pass time.
        EXPECT_EQ(v.h.game.timer.run_time, c.ns);
        EXPECT_FALSE(v.h.game.timer.timer_running);
        auto texts = v.texts();
        ASSERT_EQ(texts.size(), 3u);
        const char *words[3] = {c.pass ? "ZANTU!" : "BRENK!", c.time_text, "Pass: 5.16s"};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(texts[i].text, words[i]) << c.ns;
    }
}

TEST(Verdict, TheTimeIsTakenOnTheFirstJudgedFrameOnly) {
    Verdict v(8, 3 * SECOND);
    v.judge();
    headless::advance_clock_ns(50 * SECOND);
    v.judge();
    EXPECT_EQ(v.h.game.timer.run_time, 3 * SECOND);
    // Three texts come from each judging, so 3 to 5 belong to the second: verdict, time, pass
    // time. It still reads 3.00 s with the clock at 53 s.
    EXPECT_EQ(v.texts()[4].text, "Time: 3.00s");
    EXPECT_EQ(v.texts()[5].text, "Pass: 84.00s");
}

TEST(Verdict, ConfirmingAPassSavesProgressAndGoesToTheLevelListInTheSameFrame) {
    for (Button confirm : {BUTTON_MOUSE_MIDDLE, BUTTON_ENTER, BUTTON_SPACE}) {
        Verdict v(0, 2 * SECOND);
        v.judge({confirm});
        // A fresh save holds 358, which counts as no level passed; 78 is the code one step above
        // it.
        EXPECT_EQ(v.h.game.save.progress_code, 78) << confirm;
        EXPECT_EQ(v.h.game.screen, LEVEL_SELECT);
        // The flag is set when the confirm leaves the level; the restart after a fail leaves it
        // false.
        EXPECT_TRUE(v.h.game.input_consumed);
        EXPECT_FALSE(v.h.game.player.finished);
        EXPECT_TRUE(v.h.game.timer.timer_running);
        EXPECT_NE(read_text(v.h.save_file()).find("\"DO_NOT_CHANGE\": 78"), std::string::npos);
        EXPECT_EQ(v.texts().size(), 3u); // drawn before the input is read
    }
}

TEST(Verdict, ConfirmingAFailStartsTheLevelOverOnTheSameScreen) {
    Verdict v(2, 10 * SECOND);
    v.judge({BUTTON_SPACE});
    EXPECT_EQ(v.h.game.screen, PLAYING);
    EXPECT_FALSE(v.h.game.input_consumed);
    // judge() does not move the clock, so the new start equals the present time exactly.
    EXPECT_EQ(v.h.game.timer.run_start, headless::now_ns()); // started over at this frame
    EXPECT_EQ(v.h.game.save.progress_code, 358);
    EXPECT_EQ(read_text(v.h.save_file()), "<missing>"); // a fail saves nothing
}

TEST(Verdict, NeitherRNorNoInputConfirms) {
    Verdict v(0, 2 * SECOND);
    // Two seconds is a pass on level 0, so the unchanged progress code below shows that passing
    // alone stores nothing: it takes a confirm.
    v.judge({BUTTON_R, BUTTON_LEFT, BUTTON_MOUSE_LEFT});
    EXPECT_EQ(v.h.game.screen, PLAYING);
    EXPECT_TRUE(v.h.game.player.finished);
    EXPECT_FALSE(v.h.game.input_consumed);
    EXPECT_EQ(v.h.game.save.progress_code, 358);
}

TEST(Verdict, TheFinalLevelShowsNothingAndItsConfirmCompletesTheGame) {
    Verdict v(9, 500 * SECOND);
    // Judging without a press stops the clock but leaves the screen as it is; the second call then
    // confirms the same finished run.
    v.judge();
    EXPECT_TRUE(v.texts().empty());
    EXPECT_FALSE(v.h.game.timer.timer_running);
    EXPECT_EQ(v.h.game.screen, PLAYING);
    v.judge({BUTTON_ENTER});
    EXPECT_TRUE(v.texts().empty());
    EXPECT_EQ(v.h.game.save.progress_code, 2519);
    EXPECT_EQ(v.h.game.screen, LEVEL_SELECT);
    EXPECT_TRUE(v.h.game.input_consumed);
    EXPECT_NE(read_text(v.h.save_file()).find("\"DO_NOT_CHANGE\": 2519"), std::string::npos);
}

// Codes are compared by the progress they stand for, not as numbers: 78 replaces the larger 358,
// and 506 holds against the larger 790.
TEST(Progress, NeverGoesDownAndIsAlwaysSaved) {
    struct Case {
        int32_t stored, given, after;
    } cases[] = {
        {358, 78, 78},                                             // 0 -> 1
        {506, 790, 506},                                           // value 7 stays above value 4
        {506, 506, 506},                                           // equal: unchanged
        {5, 78, 78},                                               // an unknown stored code counts as 0
        {0, 61932, 61932}, {2519, 61932, 2519}, {358, 12345, 358}, // an unknown given code is 0: no rise
    };
    for (const Case &c : cases) {
        HeadlessGame h;
        h.start();
        h.game.save.progress_code = c.stored;
        record_progress(h.game, c.given);
        EXPECT_EQ(h.game.save.progress_code, c.after) << c.stored << " " << c.given;
        EXPECT_NE(read_text(h.save_file()).find("\"DO_NOT_CHANGE\": " + std::to_string(c.after)), std::string::npos);
        // The save is written and reported even when the code did not rise.
        EXPECT_EQ(headless::printed_lines().back(), "saved game :sunglasses:");
    }
}

TEST(Verdict, AWholeRunIsTimedByTheFramesItTook) {
    // Through run_frame: the finish is reached by putting the body in it.
    HeadlessGame h;
    h.start();
    h.game.screen = LEVEL_SELECT;
    start_level(h.game, level_table()[0]);
    h.frames(30);
    const Rectangle f = h.game.loaded_level.finish;
    // The centre of the body is placed in the finish between frames, so the next frame finds it
    // there and judges the run at once.
    h.game.player.pos = Vector2{f.x + f.width / 2, f.y + f.height / 2};
    h.frame();
    ASSERT_TRUE(h.game.player.finished);
    EXPECT_EQ(h.game.timer.run_time, headless::now_ns() - h.game.timer.run_start);
    // 31 / 60 is 0.5166 s, which is cut to 0.51; rounding would give 0.52.
    EXPECT_EQ(format_run_time(h.game.timer.run_time), "Time: 0.51s"); // 31 frames of 1/60 s
}

} // namespace
