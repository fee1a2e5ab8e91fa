// menus.hpp: the shared menu list and the title, settings and level-select screens.
//
// Immediate mode: each frame a screen moves the selection, clears, and walks
// its rows top to bottom; a row draws itself and reports its activation, and
// the caller runs the row's action before the label is drawn, so a label that
// shows a setting shows the new value in the same frame:
//
//     MenuRow row = menu_row(game, 2, y_offset, colour, font_size);
//     if (row.activated) { ...the row's action... }
//     draw_row_label(row, "Settings");
#pragma once

#include <cstdint>

#include "state.hpp"

// One row of a menu for one frame.
struct MenuRow {
    int y_offset = 0; // pixels from the window's centre
    int font_size = 0;
    Color colour{0, 0, 0, 0};
    bool active = false;    // selected and allowed to react: the marker was drawn
    bool activated = false; // active and an Activate input fired this frame
};

// Down (key or wheel < 0) first, else Up (key or wheel > 0).
bool menu_down_pressed(const Input &input);
bool menu_up_pressed(const Input &input);

// Left, Right, Enter, middle, right, left mouse button, in that order.
bool menu_activate_pressed(const Input &input);

// Moves menu_selection one row down or up (Down wins), wrapping within first..last.
void menu_move(Game &game, int64_t first, int64_t last);

// A row is active when it is selected and `enabled`; an active row draws the
// ">" marker and tests Activate. The caller then acts and draws the label.
MenuRow menu_row(Game &game, int64_t number, int y_offset, Color colour, int font_size, bool enabled = true);

// The row's label, 64 pixels further right while the row is active.
void draw_row_label(const MenuRow &row, const char *label);

// The title screen: heading, "Start", "Settings", "Exit".
void update_title_screen(Game &game);

// The settings screen: FPS, Fullscreen, Sensitivity, Volume, Back.
void update_settings_screen(Game &game);

// The level list: "BACK", "LEVEL 0" to "LEVEL 8", "THE END".
void update_level_select(Game &game);

// Starts a level: copies the entry, parses its document, resets the run.
void start_level(Game &game, const LevelEntry &entry);

// The settings step for sensitivity and volume: +0.01 in f32 from 0.01 to 1.0,
// and 0.01 from any value outside that range.
float settings_step(float value);
