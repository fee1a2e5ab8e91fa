// shell.hpp: start-up, the frame, the screen dispatch and shut-down: the order
// of the frame, and nothing else. The records live in state.hpp.
#pragma once

#include "state.hpp"

//----------------------------------------------------------------------------------
// Procedures
//----------------------------------------------------------------------------------

// Opens the window and audio, builds the shader, loads the assets, reads the
// save. Returns false when no window opens or the shader is unusable (the
// caller exits with 1).
bool start_up(Game &game);

// One frame: global keys, gameplay, off-screen passes, the current screen.
void run_frame(Game &game);

// F4, Escape while playing, and F9 (remembered for the end of the frame).
// F1 is read later in the frame, after the frame time.
void handle_global_keys(Game &game, bool &f9_pressed);

// The current screen, between BeginDrawing and EndDrawing.
void draw_screen(Game &game);

// Closes the window and releases the level's arrays.
void shut_down(Game &game);
