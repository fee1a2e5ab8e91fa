// menus.cpp: the menu list and the three menu screens.
//
// Menus draw straight into the window, laid out from its centre; the pointer
// position is never used, only keys, the wheel and the buttons.
#include "menus.hpp"

#include <cstdio>
#include <string>

#include "gameplay.hpp"

//----------------------------------------------------------------------------------
// Colours and layout
//----------------------------------------------------------------------------------

namespace {

constexpr Color MENU_BACKGROUND{19, 3, 16, 255};
constexpr Color HEADING_COLOUR{255, 24, 31, 255};
constexpr Color ROW_COLOUR{255, 24, 31, 200};
constexpr Color LAST_LEVEL_ROW_COLOUR{255, 109, 194, 255}; // "THE END"

constexpr int MENU_FONT_SIZE = 64;
constexpr int LEVEL_FONT_SIZE = 52;
constexpr int MARKER_FONT_SIZE = 64;
constexpr int LABEL_X = -200;        // from the window's centre
constexpr int ACTIVE_LABEL_X = -136; // room for the marker

// Rows stand one font size apart, the heading one row above the first.
constexpr int FIRST_ROW_Y = -86;        // "Start" and "FPS", from the window's centre
constexpr int FIRST_LEVEL_ROW_Y = -320; // "BACK"
constexpr int HEADING_Y = FIRST_ROW_Y - MENU_FONT_SIZE;

constexpr int FPS_LOW = 60;
constexpr int FPS_HIGH = 144;

int centre_x() { return plat_screen_width() / 2; }
int centre_y() { return plat_screen_height() / 2; }

void draw_heading(const char *text) {
    plat_draw_text(text, centre_x() + LABEL_X, centre_y() + HEADING_Y, MENU_FONT_SIZE, HEADING_COLOUR);
}

} // namespace

//----------------------------------------------------------------------------------
// The menu list
//----------------------------------------------------------------------------------

bool menu_down_pressed(const Input &input) { return is_pressed(input, BUTTON_DOWN) || input.wheel < 0; }
bool menu_up_pressed(const Input &input) { return is_pressed(input, BUTTON_UP) || input.wheel > 0; }

bool menu_activate_pressed(const Input &input) {
    static constexpr Button activate[] = {BUTTON_LEFT,         BUTTON_RIGHT,       BUTTON_ENTER,
                                          BUTTON_MOUSE_MIDDLE, BUTTON_MOUSE_RIGHT, BUTTON_MOUSE_LEFT};
    for (Button b : activate)
        if (is_pressed(input, b)) return true;
    return false;
}

void menu_move(Game &game, int64_t first, int64_t last) {
    if (menu_down_pressed(game.input)) {
        game.menu_selection = game.menu_selection + 1 > last ? first : game.menu_selection + 1;
    } else if (menu_up_pressed(game.input)) {
        game.menu_selection = game.menu_selection - 1 < first ? last : game.menu_selection - 1;
    }
}

MenuRow menu_row(Game &game, int64_t number, int y_offset, Color colour, int font_size, bool enabled) {
    MenuRow row;
    row.y_offset = y_offset;
    row.font_size = font_size;
    row.colour = colour;
    row.active = enabled && game.menu_selection == number;
    if (row.active) {
        plat_draw_text(">", centre_x() + LABEL_X, centre_y() + y_offset, MARKER_FONT_SIZE, colour);
        row.activated = menu_activate_pressed(game.input);
    }
    return row;
}

void draw_row_label(const MenuRow &row, const char *label) {
    // The layout is read again: an action may have changed the window's size.
    const int x = centre_x() + (row.active ? ACTIVE_LABEL_X : LABEL_X);
    plat_draw_text(label, x, centre_y() + row.y_offset, row.font_size, row.colour);
}

// A row of the title or the settings screen, numbered from 1.
static MenuRow screen_row(Game &game, int64_t number) {
    const int y_offset = FIRST_ROW_Y + MENU_FONT_SIZE * static_cast<int>(number - 1);
    return menu_row(game, number, y_offset, ROW_COLOUR, MENU_FONT_SIZE);
}

//----------------------------------------------------------------------------------
// Title
//----------------------------------------------------------------------------------

void update_title_screen(Game &game) {
    menu_move(game, 1, 3);
    plat_clear_background(MENU_BACKGROUND);

    if (game.save.progress_code == GAME_COMPLETE_CODE) {
        draw_heading("Zantu");
        plat_set_window_title("Zantu");
    } else {
        draw_heading("Brenk");
    }

    MenuRow start = screen_row(game, 1);
    if (start.activated) {
        game.screen = LEVEL_SELECT;
        game.menu_selection = 0; // "BACK"
    }
    draw_row_label(start, "Start");

    MenuRow settings = screen_row(game, 2);
    if (settings.activated) {
        game.screen = SETTINGS;
        game.menu_selection = 1; // "FPS"
    }
    draw_row_label(settings, "Settings");

    MenuRow exit = screen_row(game, 3);
    if (exit.activated) game.running = false; // no save is written
    draw_row_label(exit, "Exit");
}

//----------------------------------------------------------------------------------
// Settings
//----------------------------------------------------------------------------------

// Up by 0.01 within 0.01 to 1.0 (1.0 itself steps to 1.01); from anywhere else,
// an edited save's -3.4e38 or NaN included, back to 0.01 in one step.
float settings_step(float value) {
    return value >= SETTINGS_STEP && value <= 1.0f ? value + SETTINGS_STEP : SETTINGS_STEP;
}

void update_settings_screen(Game &game) {
    Savefile &save = game.save;
    menu_move(game, 1, 5);
    plat_clear_background(MENU_BACKGROUND);
    draw_heading("Settings");

    MenuRow fps = screen_row(game, 1);
    if (fps.activated) {
        save.target_fps = save.target_fps == FPS_LOW ? FPS_HIGH : FPS_LOW;
        plat_set_target_fps(save.target_fps);
    }
    draw_row_label(fps, save.target_fps == FPS_LOW ? "FPS: 60" : save.target_fps == FPS_HIGH ? "FPS: 144" : "FPS: ???");

    MenuRow fullscreen = screen_row(game, 2);
    if (fullscreen.activated) plat_toggle_borderless_windowed(); // unlike F4, the cursor stays free
    draw_row_label(fullscreen, "Fullscreen");

    // Three decimals, rounded: 0.32 reads "0.320" and a value just under 1.0 reads "1.000".
    char label[64];
    MenuRow sensitivity = screen_row(game, 3);
    if (sensitivity.activated) save.sensitivity = settings_step(save.sensitivity);
    std::snprintf(label, sizeof label, "Sensitivity: %.3f", static_cast<double>(save.sensitivity));
    draw_row_label(sensitivity, label);

    MenuRow volume = screen_row(game, 4);
    if (volume.activated) {
        save.volume = settings_step(save.volume);
        plat_set_master_volume(applied_volume(save.volume));
        save_save(&save);
    }
    std::snprintf(label, sizeof label, "Volume: %.3f", static_cast<double>(save.volume));
    draw_row_label(volume, label);

    MenuRow back = screen_row(game, 5);
    if (back.activated) {
        save_save(&save);
        game.menu_selection = 1; // "Start"
        game.screen = TITLE;
    }
    draw_row_label(back, "Back");
}

//----------------------------------------------------------------------------------
// Level select
//----------------------------------------------------------------------------------

void update_level_select(Game &game) {
    const int progress = progress_index(game.save.progress_code);
    const int64_t last_row = progress < LEVEL_COUNT ? progress + 1 : LEVEL_COUNT;
    menu_move(game, 0, last_row);
    plat_clear_background(MENU_BACKGROUND);

    // "BACK", then a row for each level: "LEVEL N", and "THE END" last.
    for (int r = 0; r <= LEVEL_COUNT; ++r) {
        const int y_offset = FIRST_LEVEL_ROW_Y + LEVEL_FONT_SIZE * r;
        const Color colour = r == LEVEL_COUNT ? LAST_LEVEL_ROW_COLOUR : ROW_COLOUR;
        const int level = r - 1; // row 0 is "BACK"
        if (level > progress) {
            // Locked: no marker, no reaction.
            plat_draw_text("???", centre_x() + LABEL_X, centre_y() + y_offset, LEVEL_FONT_SIZE, colour);
            continue;
        }
        MenuRow row = menu_row(game, r, y_offset, colour, LEVEL_FONT_SIZE, !game.input_consumed);
        if (row.activated) {
            if (r == 0) {
                game.screen = TITLE;
                game.menu_selection = 1;    // "Start"
                game.input_consumed = true; // so "LEVEL 0", now selected, stays still
            } else {
                start_level(game, level_table()[level]);
            }
        }
        const std::string label = r == 0 ? "BACK" : r == LEVEL_COUNT ? "THE END" : "LEVEL " + std::to_string(level);
        draw_row_label(row, label.c_str());
    }
}

void start_level(Game &game, const LevelEntry &entry) {
    game.current_level = entry;
    parse_level(entry.document, game.loaded_level);
    reset_run(game);
    game.screen = PLAYING;
}
