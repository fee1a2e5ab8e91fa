// sound.hpp: which music plays on which screen.
#pragma once

struct Game;

// The music step of the current screen, at the start of its drawing.
void update_music(Game &game);
