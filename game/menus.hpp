// menus.hpp: the shared menu list and the title, settings and level-select screens.
#pragma once

#include <cstdint>

#include "levels.hpp"
#include "raylib.h"

struct Game;

// Moves menu_selection one row down or up (Down wins), wrapping within first..last.
void menu_move(Game &game, int64_t first, int64_t last);

// The title screen: heading, "Start", "Settings", "Exit".
void update_title_screen(Game &game);

// The settings screen: FPS, Fullscreen, Sensitivity, Volume, Back.
void update_settings_screen(Game &game);

// The level list: "BACK", "LEVEL 0" to "LEVEL 8", "THE END".
void update_level_select(Game &game);

// Starts a level: copies the entry, parses its document, resets the run.
void start_level(Game &game, const LevelEntry &entry);

// The settings step for sensitivity and volume: +0.01 in f32, wrapping above 1.0 to 0.01.
float settings_step(float value);
