// menus.cpp: the menu list and the three menu screens.
#include "menus.hpp"

#include "shell.hpp"

void update_title_screen(Game &) { plat_clear_background(Color{19, 3, 16, 255}); }
void update_settings_screen(Game &) { plat_clear_background(Color{19, 3, 16, 255}); }
void update_level_select(Game &) { plat_clear_background(Color{19, 3, 16, 255}); }

void start_level(Game &game, const LevelEntry &entry) {
    game.current_level = entry;
    parse_level(entry.document, game.loaded_level);
    reset_run(game);
    game.screen = PLAYING;
}
