// The menus through headless frames: layout at the minimum window, the
// selection's movement and wrap-around, the Activate inputs, each row's
// action, the settings step, and which level rows can be chosen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "menus.hpp"
#include "test_support.hpp"

namespace {

using headless::DrawCall;
using headless::DrawKind;

// One DrawText call in the window.
struct Text {
    std::string text;
    int x, y, size;
    Color colour;
    // Color is a plain C struct without a comparison of its own, so its channels are compared one
    // by one. GoogleTest needs this operator to compare whole lists of texts.
    bool operator==(const Text &o) const {
        return text == o.text && x == o.x && y == o.y && size == o.size && colour.r == o.colour.r &&
               colour.g == o.colour.g && colour.b == o.colour.b && colour.a == o.colour.a;
    }
};
// GoogleTest finds this function by its name and argument type and uses it in failure messages.
// The channels are cast to int because a stream would print an unsigned char as a character.
void PrintTo(const Text &t, std::ostream *os) {
    *os << '"' << t.text << "\" (" << t.x << ", " << t.y << ") size " << t.size << " colour " << int(t.colour.r) << ","
        << int(t.colour.g) << "," << int(t.colour.b) << "," << int(t.colour.a);
}

constexpr Color HEADING{255, 24, 31, 255};
// The heading's red with less alpha, so a row drawn in the heading's colour fails the comparison.
constexpr Color ROW{255, 24, 31, 200};
constexpr Color LAST_ROW_PINK{255, 109, 194, 255};

// One frame with these presses; the texts it drew into the window.
std::vector<Text> frame_texts(HeadlessGame &h, std::initializer_list<Button> presses = {}, float wheel = 0) {
    // Clearing first and recording around the one frame keeps the draws of earlier frames out of
    // the result.
    headless::clear_draw_calls();
    headless::set_recording(true);
    h.frame(presses, {0, 0}, wheel);
    headless::set_recording(false);
    std::vector<Text> texts;
    // Target -1 is the window; text drawn into a render texture is left out. The order of drawing
    // is kept, and the tests index the list by it.
    for (const DrawCall &c : headless::draw_calls())
        if (c.kind == DrawKind::text && c.target == -1) texts.push_back({c.text, c.x, c.y, c.size, c.color});
    return texts;
}

// The marker is a text of its own, drawn just before its row's label, so it shifts the index of
// every text after it by one.
int markers(const std::vector<Text> &texts) {
    int n = 0;
    for (const Text &t : texts) n += t.text == ">";
    return n;
}

// A started game with this progress code stored.
void start_with_code(HeadlessGame &h, int32_t code) {
    // The save has to be in place before start, which reads it.
    write_text(h.save_file(), "{\"DO_NOT_CHANGE\": " + std::to_string(code) + "}");
    h.start();
}

//----------------------------------------------------------------------------------
// The menu list
//----------------------------------------------------------------------------------

TEST(MenuList, MoveWrapsAndDownWins) {
    struct Case {
        const char *what;
        // Both ends belong to the range: with rows 1 to 3, down from 3 gives 1 and up from 1 gives
        // 3.
        int64_t first, last, from;
        std::initializer_list<Button> keys;
        // The sign gives the direction and not the distance: 0.5 moves a whole row up, here from 0
        // round to 10. Negative is down.
        float wheel;
        int64_t to;
    } cases[] = {
        {"down", 1, 3, 1, {BUTTON_DOWN}, 0, 2},
        {"down on the last row wraps", 1, 3, 3, {BUTTON_DOWN}, 0, 1},
        {"up on the first row wraps", 1, 3, 1, {BUTTON_UP}, 0, 3},
        {"wheel toward the user is down", 0, 10, 4, {}, -1, 5},
        {"wheel away is up", 0, 10, 0, {}, 0.5f, 10},
        {"down and up together: down", 1, 5, 2, {BUTTON_DOWN, BUTTON_UP}, 0, 3},
        {"down key and up wheel: down", 1, 5, 2, {BUTTON_DOWN}, 1, 3},
        {"key and wheel the same way: one row", 1, 5, 2, {BUTTON_DOWN}, -1, 3},
        {"nothing", 1, 3, 2, {}, 0, 2},
    };
    for (const Case &c : cases) {
        // A bare Game is enough, with no window or frame: menu_move works from the selection and
        // the input set here.
        Game game;
        game.menu_selection = c.from;
        for (Button b : c.keys) press(game.input, b);
        game.input.wheel = c.wheel;
        menu_move(game, c.first, c.last);
        EXPECT_EQ(game.menu_selection, c.to) << c.what;
    }
}

TEST(MenuList, EachActivateInputActivatesTheSelectedRowWhereverThePointerIs) {
    for (Button b :
         {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_ENTER, BUTTON_MOUSE_MIDDLE, BUTTON_MOUSE_RIGHT, BUTTON_MOUSE_LEFT}) {
        // A new game for each button, since an activation leaves the title. The selected row at
        // the start is "Start", and the pointer's motion of 500, -300 must not pick another.
        HeadlessGame h;
        h.start();
        h.frame({b}, {500, -300});
        EXPECT_EQ(h.game.screen, LEVEL_SELECT) << button_names[b];
        EXPECT_EQ(h.game.menu_selection, 0) << button_names[b];
    }
    // Buttons that do not activate. Up does move the selection, but the screen must stay the same.
    for (Button b : {BUTTON_SPACE, BUTTON_R, BUTTON_UP}) {
        HeadlessGame h;
        h.start();
        h.frame({b});
        EXPECT_EQ(h.game.screen, TITLE) << button_names[b];
    }
}

//----------------------------------------------------------------------------------
// Title
//----------------------------------------------------------------------------------

TEST(TitleScreen, LayoutAtTheMinimumWindow) {
    HeadlessGame h;
    h.start();
    // The heading stands at y 210 and the rows follow 64 apart: 274, 338, 402. The selected row
    // gives its x to the marker, and its label moves 64 to the right, from 440 to 504.
    EXPECT_EQ(frame_texts(h), (std::vector<Text>{{"Brenk", 440, 210, 64, HEADING},
                                                 {">", 440, 274, 64, ROW},
                                                 {"Start", 504, 274, 64, ROW},
                                                 {"Settings", 440, 338, 64, ROW},
                                                 {"Exit", 440, 402, 64, ROW}}));
    // Laid out from the window's centre, with integer halves.
    headless::set_window_size(1921, 1081);
    // Half of 1921 x 1081 is 960 x 540 in integers, and the heading stands 200 left of and 150
    // above that: 760, 390. Down selects "Settings", so the marker is text 2 and the label text 3,
    // two rows below the heading at 390 + 128 = 518.
    const auto texts = frame_texts(h, {BUTTON_DOWN});
    EXPECT_EQ(texts[0], (Text{"Brenk", 760, 390, 64, HEADING}));
    EXPECT_EQ(texts[3], (Text{"Settings", 824, 518, 64, ROW}));
}

TEST(TitleScreen, TheCompletedGameReadsZantu) {
    // 2519 is the code of the completed game; the other two must leave the usual name.
    struct Case {
        int32_t code;
        const char *heading;
    } cases[] = {{2519, "Zantu"}, {61932, "Brenk"}, {5, "Brenk"}};
    for (const Case &c : cases) {
        HeadlessGame h;
        start_with_code(h, c.code);
        // The access is checked: if the frame drew no text, at() throws and the test fails instead
        // of reading past the end.
        EXPECT_EQ(frame_texts(h).at(0).text, c.heading) << c.code;
        EXPECT_EQ(headless::window_title(), c.heading) << c.code;
        // Once set, the window title stays on the other screens.
        h.frame({BUTTON_MOUSE_LEFT});
        // The press before this left the title, so this frame draws the level list, which must not
        // set the window title back.
        h.frame();
        EXPECT_EQ(headless::window_title(), c.heading) << c.code;
    }
}

TEST(TitleScreen, RowActions) {
    {
        HeadlessGame h;
        h.start();
        // "Start": one marker only in the frame of the activation, the list next frame.
        const auto texts = frame_texts(h, {BUTTON_RIGHT});
        // The activation already sets the next screen and its selection 0, yet the title is still
        // drawn to its end. A second marker would mean that a later row took the new selection for
        // its own.
        EXPECT_EQ(markers(texts), 1);
        EXPECT_EQ(h.game.screen, LEVEL_SELECT);
        EXPECT_EQ(h.game.menu_selection, 0);
        EXPECT_EQ(frame_texts(h).at(1).text, "BACK");
    }
    {
        HeadlessGame h;
        h.start();
        h.frame({BUTTON_DOWN});
        h.frame({BUTTON_MOUSE_RIGHT});
        EXPECT_EQ(h.game.screen, SETTINGS);
        // The settings rows count from 1, so the selection, which was 2 on "Settings", has to be
        // put back to the first row.
        EXPECT_EQ(h.game.menu_selection, 1);
    }
    {
        HeadlessGame h;
        h.start();
        // Up from the first row wraps to "Exit".
        h.frame({BUTTON_UP});
        // No clearing is needed here, because the check below looks at the last recorded call
        // alone.
        headless::set_recording(true);
        h.frame({BUTTON_MOUSE_LEFT});
        EXPECT_FALSE(h.game.running);
        EXPECT_EQ(h.game.screen, TITLE);
        EXPECT_EQ(headless::draw_calls().back().kind, DrawKind::end_drawing); // the frame is drawn whole
        EXPECT_EQ(read_text(h.save_file()), "<missing>");                     // Exit writes no save
    }
}

//----------------------------------------------------------------------------------
// Settings
//----------------------------------------------------------------------------------

// A started game on the settings screen with this row selected.
void open_settings(HeadlessGame &h, int64_t row) {
    // The screen and row are set after start, which leaves the game on the title. Rows are 1 FPS,
    // 2 Fullscreen, 3 Sensitivity, 4 Volume and 5 Back; the heading is not a row.
    h.start();
    h.game.screen = SETTINGS;
    h.game.menu_selection = row;
}

TEST(SettingsScreen, LayoutAtTheMinimumWindow) {
    HeadlessGame h;
    open_settings(h, 1);
    // No save was written, so the numbers shown are the defaults: 60, 0.320 and 0.060.
    EXPECT_EQ(frame_texts(h), (std::vector<Text>{{"Settings", 440, 210, 64, HEADING},
                                                 {">", 440, 274, 64, ROW},
                                                 {"FPS: 60", 504, 274, 64, ROW},
                                                 {"Fullscreen", 440, 338, 64, ROW},
                                                 {"Sensitivity: 0.320", 440, 402, 64, ROW},
                                                 {"Volume: 0.060", 440, 466, 64, ROW},
                                                 {"Back", 440, 530, 64, ROW}}));
    // Up on the first row wraps to "Back".
    frame_texts(h, {BUTTON_UP});
    EXPECT_EQ(h.game.menu_selection, 5);
    frame_texts(h, {BUTTON_DOWN});
    EXPECT_EQ(h.game.menu_selection, 1);
}

TEST(SettingsScreen, FpsToggleShowsTheNewCapInTheSameFrame) {
    struct Case {
        // A cap that is neither 60 nor 144, such as 30 from an edited save, shows question marks
        // and goes to 60 on the first activation.
        int32_t before;
        const char *label_before;
        int32_t after;
        const char *label_after;
    } cases[] = {{60, "FPS: 60", 144, "FPS: 144"}, {144, "FPS: 144", 60, "FPS: 60"}, {30, "FPS: ???", 60, "FPS: 60"}};
    for (const Case &c : cases) {
        HeadlessGame h;
        write_text(h.save_file(), "{\"target_fps\": " + std::to_string(c.before) + "}");
        open_settings(h, 1);
        // Text 0 is the heading and text 1 the marker, so the label of the first row is text 2.
        EXPECT_EQ(frame_texts(h).at(2).text, c.label_before);
        // Taken just before the activation, so the comparison at the end shows that the toggle
        // wrote nothing.
        const std::string saved = read_text(h.save_file());
        EXPECT_EQ(frame_texts(h, {BUTTON_LEFT}).at(2).text, c.label_after);
        EXPECT_EQ(h.game.save.target_fps, c.after);
        EXPECT_EQ(headless::target_fps(), c.after);
        EXPECT_EQ(read_text(h.save_file()), saved); // not saved until Back or Volume
    }
}

TEST(SettingsScreen, FullscreenTogglesBorderlessWithoutCapturingTheCursor) {
    HeadlessGame h;
    open_settings(h, 2);
    h.frame({BUTTON_RIGHT});
    EXPECT_TRUE(headless::borderless());
    // Going to fullscreen from a menu must leave the mouse free; a started level is what captures
    // it.
    EXPECT_FALSE(cursor_captured);
    EXPECT_FALSE(headless::cursor_disabled());
    h.frame({BUTTON_MOUSE_RIGHT});
    EXPECT_FALSE(headless::borderless());
}

TEST(SettingsScreen, VolumeIsAppliedAndSavedAtOnce_SensitivityOnlyOnBack) {
    HeadlessGame h;
    open_settings(h, 3);
    // With row 3 selected the texts are the heading, two rows, the marker and then this label, so
    // it is text 4. For the volume, one row further down, it is text 5.
    EXPECT_EQ(frame_texts(h, {BUTTON_RIGHT}).at(4).text, "Sensitivity: 0.330");
    // read_text gives "<missing>" when there is no file: the new sensitivity is in memory only.
    EXPECT_EQ(read_text(h.save_file()), "<missing>");

    h.frame({BUTTON_DOWN});
    // Drops what was printed so far, so that the list compared below holds the lines of the next
    // frame alone.
    headless::clear_printed_lines();
    EXPECT_EQ(frame_texts(h, {BUTTON_RIGHT}).at(5).text, "Volume: 0.070");
    EXPECT_EQ(headless::master_volume(), 0.07f);
    EXPECT_EQ(headless::printed_lines(), std::vector<std::string>{"saved game :sunglasses:"});
    // A save writes all the settings together, so the sensitivity changed earlier goes out with
    // the volume. Its 0.32999998 is what single precision makes of 0.32 + 0.01, shown on screen as
    // 0.330.
    EXPECT_EQ(read_text(h.save_file()), "{\n\t\"mouse_sense\": 0.32999998,\n\t\"target_fps\": 60,\n"
                                        "\t\"DO_NOT_CHANGE\": 358,\n\t\"volume\": 0.07000000\n}");

    h.frame({BUTTON_DOWN});
    // Set directly, past the row that changes it, so that this value can reach the file only
    // through the save that "Back" makes.
    h.game.save.sensitivity = 0.5f;
    h.frame({BUTTON_ENTER});
    EXPECT_EQ(h.game.screen, TITLE);
    EXPECT_EQ(h.game.menu_selection, 1);
    EXPECT_NE(read_text(h.save_file()).find("\"mouse_sense\": 0.50000000"), std::string::npos);
    EXPECT_EQ(frame_texts(h).at(2).text, "Start"); // next frame: the title, "Start" active
}

// The volume's step past 1.0 shows, stores and plays 1.010.
TEST(SettingsScreen, AVolumeSteppedPastFullScaleIsPlayedAsShownAndStored) {
    HeadlessGame h;
    open_settings(h, 4);
    // 1.0 itself still takes a step up. The file then shows 1.00999999, because the nearest float
    // to 1.01 lies just below it.
    h.game.save.volume = 1.0f;
    EXPECT_EQ(frame_texts(h, {BUTTON_RIGHT}).at(5).text, "Volume: 1.010");
    EXPECT_EQ(headless::master_volume(), 1.01f);
    EXPECT_NE(read_text(h.save_file()).find("\"volume\": 1.00999999"), std::string::npos);
}

// A value edited far out of the range comes back to 0.01 in one activation:
// shown, played and stored as 0.010.
TEST(SettingsScreen, OneActivationBringsAnEditedValueBackToTheBottom) {
    // Values on both sides of the range, the infinities and NaN. NaN compares false with every
    // number, so a test such as "greater than 1" would let it through; the step has to catch it as
    // well.
    const float edited[] = {-3.4e38f,
                            -0.5f,
                            0.0f,
                            3.4e38f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float value : edited) {
        SCOPED_TRACE(value);
        HeadlessGame h;
        open_settings(h, 3);
        // Set in memory after start, so the values reach the settings step without passing through
        // the reader of the save.
        h.game.save.sensitivity = value;
        h.game.save.volume = value;
        EXPECT_EQ(frame_texts(h, {BUTTON_ENTER}).at(4).text, "Sensitivity: 0.010");
        EXPECT_EQ(h.game.save.sensitivity, 0.01f);
        h.frame({BUTTON_DOWN});
        EXPECT_EQ(frame_texts(h, {BUTTON_ENTER}).at(5).text, "Volume: 0.010");
        EXPECT_EQ(headless::master_volume(), 0.01f);
        // The volume's activation writes the file, and the sensitivity that was mended before it
        // goes along.
        EXPECT_EQ(read_text(h.save_file()), "{\n\t\"mouse_sense\": 0.01000000,\n\t\"target_fps\": 60,\n"
                                            "\t\"DO_NOT_CHANGE\": 358,\n\t\"volume\": 0.01000000\n}");
    }
}

// The value after n steps from `start`.
float after_steps(float start, int n) {
    float v = start;
    for (int i = 0; i < n; ++i) v = settings_step(v);
    return v;
}

TEST(SettingsScreen, StepCycleInSinglePrecision) {
    struct Case {
        float start;
        // From 0.32, 68 steps should give 1.00 but end a little below it in single precision, so
        // the 69th step still adds. In the same way 0.06 needs 94 + 1 steps and 0.01 needs 99 + 1.
        int steps_to_top; // the step past 1.0, shown as 1.010; the next one wraps to 0.01
    } cases[] = {{0.32f, 69}, {0.06f, 95}, {0.01f, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        const float below = after_steps(c.start, c.steps_to_top - 1);
        EXPECT_LT(below, 1.0f); // shown as 1.000
        // From 0.9995 up, three decimals round to 1.000; the player sees 1.000 although the value
        // is still below it.
        EXPECT_GT(below, 0.9995f);
        const float top = after_steps(c.start, c.steps_to_top);
        EXPECT_GT(top, 1.0f); // shown as 1.010
        // Under 1.0105 the value is shown as 1.010 and not as 1.011.
        EXPECT_LT(top, 1.0105f);
        EXPECT_EQ(after_steps(c.start, c.steps_to_top + 1), 0.01f);
    }
    // One step: up by 0.01 from 0.01 to 1.0, 1.0 itself included; from
    // anywhere else (an edited save) back to 0.01.
    constexpr float inf = std::numeric_limits<float>::infinity();
    // nextafter gives the neighbouring float, which pins both ends to the last bit: 1.0 steps up
    // while the next float above it goes to 0.01, and 0.01 steps up while the next float below it
    // goes to 0.01.
    const struct {
        float from, to;
    } steps[] = {
        {0.01f, 0.02f},
        {0.5f, 0.51f},
        {std::nextafter(1.0f, 0.0f), 1.01f},
        {1.0f, 1.01f},
        {std::nextafter(1.0f, 2.0f), 0.01f},
        {1.01f, 0.01f},
        {1.5f, 0.01f},
        {3.4e38f, 0.01f},
        {inf, 0.01f},
        {std::nextafter(0.01f, 0.0f), 0.01f},
        {0.0f, 0.01f},
        {-0.5f, 0.01f},
        {-3.4e38f, 0.01f},
        {-inf, 0.01f},
        {std::numeric_limits<float>::quiet_NaN(), 0.01f},
    };
    for (const auto &c : steps) EXPECT_EQ(settings_step(c.from), c.to) << c.from;

    // Through the screen: the 69th activation from the default sensitivity shows 1.010, the 70th 0.010.
    HeadlessGame h;
    open_settings(h, 3);
    // These are activations 1 to 68; the two frames below are the 69th and the 70th.
    for (int i = 0; i < 68; ++i) h.frame({BUTTON_LEFT});
    EXPECT_EQ(frame_texts(h, {BUTTON_LEFT}).at(4).text, "Sensitivity: 1.010");
    EXPECT_EQ(frame_texts(h, {BUTTON_LEFT}).at(4).text, "Sensitivity: 0.010");
}

//----------------------------------------------------------------------------------
// Level select
//----------------------------------------------------------------------------------

TEST(LevelSelect, LayoutAtTheMinimumWindow) {
    HeadlessGame h;
    h.start();
    h.game.screen = LEVEL_SELECT;
    h.game.menu_selection = 0;
    // Rows stand 52 apart from y 40, so row r is at 40 + 52 * r and holds level r - 1; row 0 is
    // "BACK". The marker keeps size 64 beside labels of 52.
    std::vector<Text> want = {{">", 440, 40, 64, ROW}, {"BACK", 504, 40, 52, ROW}, {"LEVEL 0", 440, 92, 52, ROW}};
    for (int r = 2; r < LEVEL_COUNT; ++r) want.push_back({"???", 440, 40 + 52 * r, 52, ROW});
    // The last row is pink even while it is locked, so it stands apart before its name is shown.
    want.push_back({"???", 440, 40 + 52 * LEVEL_COUNT, 52, LAST_ROW_PINK});
    EXPECT_EQ(frame_texts(h), want);

    // Everything open: the labels, and a pink marker on "THE END".
    HeadlessGame all;
    start_with_code(all, GAME_COMPLETE_CODE);
    all.game.screen = LEVEL_SELECT;
    all.game.menu_selection = LEVEL_COUNT;
    const auto texts = frame_texts(all);
    // "BACK", LEVEL_COUNT level rows and one marker. The size is asserted because the lines below
    // index up to the last text.
    ASSERT_EQ(texts.size(), static_cast<size_t>(LEVEL_COUNT + 2));
    // The marker is on the last row, so for the rows before it the text's index is the row's
    // number.
    for (int r = 1; r < LEVEL_COUNT; ++r)
        EXPECT_EQ(texts[r], (Text{"LEVEL " + std::to_string(r - 1), 440, 40 + 52 * r, 52, ROW}));
    EXPECT_EQ(texts[LEVEL_COUNT], (Text{">", 440, 40 + 52 * LEVEL_COUNT, 64, LAST_ROW_PINK}));
    EXPECT_EQ(texts[LEVEL_COUNT + 1], (Text{"THE END", 504, 40 + 52 * LEVEL_COUNT, 52, LAST_ROW_PINK}));
}

TEST(LevelSelect, ProgressDecidesTheLastRowAndTheWrap) {
    struct Case {
        int32_t code;
        // The highest open row. Row r holds level r - 1, so code 83 with row 3 has levels 0 to 2
        // open. The codes 5 and 0 open no more than 358 does, and the completed game stops at the
        // same row as the final level, since there is none below it.
        int64_t last_row;
    } cases[] = {{358, 1},
                 {5, 1},
                 {0, 1},
                 {83, 3},
                 {506, 8},
                 {FINAL_LEVEL_CODE, LEVEL_COUNT},
                 {GAME_COMPLETE_CODE, LEVEL_COUNT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        HeadlessGame h;
        start_with_code(h, c.code);
        h.game.screen = LEVEL_SELECT;
        h.game.menu_selection = 0;
        // Up from "BACK" has to wrap to the last open row and not to the last one drawn, which may
        // be locked.
        const auto texts = frame_texts(h, {BUTTON_UP});
        EXPECT_EQ(h.game.menu_selection, c.last_row);
        int locked = 0;
        for (const Text &t : texts) locked += t.text == "???";
        // The rows after the last open one: for code 83 that is 10 - 3 = 7 question marks.
        EXPECT_EQ(locked, LEVEL_COUNT - c.last_row);
        frame_texts(h, {BUTTON_DOWN});
        EXPECT_EQ(h.game.menu_selection, 0);
        EXPECT_EQ(h.game.save.progress_code, c.code); // the list never changes the stored code
    }
}

TEST(LevelSelect, LockedRowsNeverReact) {
    HeadlessGame h;
    h.start(); // progress 0
    h.game.screen = LEVEL_SELECT;
    // The selection is set by hand, because moving through the list wraps before it reaches a
    // locked row.
    for (int64_t row : {2, 5, 10}) {
        h.game.menu_selection = row;
        const auto texts = frame_texts(h, {BUTTON_MOUSE_LEFT});
        EXPECT_EQ(markers(texts), 0) << row;
        EXPECT_EQ(h.game.screen, LEVEL_SELECT) << row;
        // The code 0 of an entry that was not filled in: no level has been started.
        EXPECT_EQ(h.game.current_level.unlock_code, 0) << row;
    }
}

TEST(LevelSelect, BackReturnsToTheTitleWithoutStartingLevelZero) {
    HeadlessGame h;
    h.start();
    h.game.screen = LEVEL_SELECT;
    h.game.menu_selection = 0;
    const auto texts = frame_texts(h, {BUTTON_ENTER});
    // "BACK" sets the selection to 1 for the title while the list is still being drawn, and row 1
    // of the list is "LEVEL 0".
    EXPECT_EQ(markers(texts), 1); // "LEVEL 0", now selected, shows no marker and stays still
    EXPECT_EQ(h.game.screen, TITLE);
    EXPECT_EQ(h.game.menu_selection, 1);
    // The mark that the frame's input is used up. Without it the same Enter would go on to start
    // "LEVEL 0" in this frame.
    EXPECT_TRUE(h.game.input_consumed);
    EXPECT_EQ(h.game.current_level.unlock_code, 0);
    EXPECT_EQ(frame_texts(h).at(2), (Text{"Start", 504, 274, 64, ROW}));
}

TEST(LevelSelect, TheFrameOfAConfirmedPassShowsTheListWithoutReacting) {
    HeadlessGame h;
    h.start();
    h.game.screen = LEVEL_SELECT;
    h.game.menu_selection = 1;
    // Starts level 0 directly, so that the frame after it is one of play and the run can then be
    // set to finished by hand.
    start_level(h.game, level_table()[0]);
    h.frame();
    // A finished run, well inside the pass time, confirmed with Enter: Enter is
    // also an Activate input of the list drawn in the same frame, and Down moves it.
    h.game.player.finished = true;
    h.game.timer.run_time = 2'000'000'000;
    h.game.timer.timer_running = false;
    const auto texts = frame_texts(h, {BUTTON_ENTER, BUTTON_DOWN});
    EXPECT_EQ(h.game.screen, LEVEL_SELECT);
    // The stored code is now the one that opens level 1; the list below must be drawn from it and
    // not from the progress before the pass.
    EXPECT_EQ(h.game.save.progress_code, 78);
    // The 11 rows without a marker. The size is asserted before text 2 is read.
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(markers(texts), 0);
    EXPECT_EQ(texts[2], (Text{"LEVEL 1", 440, 144, 52, ROW})); // opened by the pass, in the same frame
    EXPECT_EQ(h.game.menu_selection, 2);
    EXPECT_EQ(h.game.current_level.unlock_code, 358); // "LEVEL 0" did not start again
    // The next frame reacts as usual.
    EXPECT_EQ(markers(frame_texts(h)), 1);
}

TEST(LevelSelect, ALevelRowStartsItsLevel) {
    struct Case {
        int32_t code;
        int64_t row;
    } cases[] = {{358, 1}, {83, 3}, {2519, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        HeadlessGame h;
        start_with_code(h, c.code);
        h.game.screen = LEVEL_SELECT;
        h.game.menu_selection = c.row;
        const auto texts = frame_texts(h, {BUTTON_MOUSE_LEFT});
        // Eleven rows and the marker: starting the level does not cut the drawing of the list
        // short.
        EXPECT_EQ(texts.size(), 12u); // the frame of the activation still draws the whole list
        EXPECT_EQ(h.game.screen, PLAYING);
        // Row 0 is "BACK", so row r starts table entry r - 1; row 10 is entry 9, the final level.
        const LevelEntry &entry = level_table()[c.row - 1];
        EXPECT_EQ(h.game.current_level.unlock_code, entry.unlock_code);
        // The document is read here a second time, apart from the game, to know what the started
        // level should hold.
        Level expected;
        ASSERT_TRUE(parse_level(entry.document, expected));
        EXPECT_EQ(h.game.loaded_level.colliders.size(), expected.colliders.size());
        // The player stands exactly on the start point: no step of play has moved it in the frame
        // of the activation.
        EXPECT_EQ(h.game.player.pos.x, expected.start.x);
        EXPECT_EQ(h.game.player.pos.y, expected.start.y);
        EXPECT_TRUE(cursor_captured);
        // The selection stays on the level's row, so that leaving the level comes back to it.
        EXPECT_EQ(h.game.menu_selection, c.row);
    }
}

TEST(MenuRoad, TitleToALevelAndBack) {
    HeadlessGame h;
    h.start();
    h.frame({BUTTON_RIGHT});      // "Start"
    h.frame({BUTTON_DOWN});       // "LEVEL 0"
    h.frame({BUTTON_MOUSE_LEFT}); // start it
    ASSERT_EQ(h.game.screen, PLAYING);
    headless::clear_draw_calls();
    headless::set_recording(true);
    h.frame();
    // Counts the textures drawn into the window itself, leaving out those drawn into other
    // targets. A frame of play puts three there.
    int composed = 0;
    for (const DrawCall &c : headless::draw_calls()) composed += c.kind == DrawKind::texture_pro && c.target == -1;
    EXPECT_EQ(composed, 3);
    headless::set_recording(false);
    h.frame({BUTTON_ESCAPE});
    EXPECT_EQ(h.game.screen, LEVEL_SELECT);
    EXPECT_EQ(h.game.menu_selection, 1); // the level just played stays selected
    // From row 1 up to row 0, "BACK", which the next press activates.
    h.frame({BUTTON_UP});
    h.frame({BUTTON_LEFT}); // "BACK"
    EXPECT_EQ(h.game.screen, TITLE);
    EXPECT_EQ(h.game.menu_selection, 1);
}

} // namespace
