// web_platform.hpp: what the browser's side of the platform layer adds for
// the web build's entry point (app/web/main.cpp) and for raylib_backend.cpp.
// The browser drives the frames; the page (shell.html) shows the messages.
#pragma once

#include <string>

#include "platform.hpp"

namespace web {

// The settings' frame cap over the browser's frames: true when this
// animation frame is one the game runs. A cap of 0 runs every frame.
void set_frame_cap(int fps);
bool frame_due();

// The lens shader's OpenGL 3.3 source in the GLSL ES 3.00 form WebGL 2 takes.
std::string glsl_es_fragment_source(const char *desktop_source);

// The files written so far kept in the browser's IndexedDB. Lines printed
// while they are on their way are held and printed once they are there, so
// "saved game :sunglasses:" follows the stored save; a store that fails or
// does not finish in time is ended with "the save could not be stored: ..."
// in the console, and the next one tries again (platform/web/files.js).
void persist_files();

// Loads a sound again from its WAV bytes, under the same handle: for a clip
// made after start-up loaded its empty space.
void reload_sound(SoundHandle sound, const unsigned char *wav, int length);

// Printed lines go to the browser's console, in order with the held ones.
void print_line(const char *line, bool error);

// Whether the game holds the cursor. Escape frees the pointer in every
// browser, which may keep the key from the page: the page then presses
// Escape for the player; the click that takes the pointer back does nothing
// else.
void cursor_held(bool held);

// F4 and Settings' "Fullscreen": the page's full screen, where the browser
// (and a frame around the page) allows it; the game letterboxes as in a window.
void toggle_fullscreen();

// What the player did since the game last took its input. The browser calls
// the page at the display's rate and the cap runs the game in only some of
// those calls; raylib sees a key or button only by its state in the frames
// the game runs (a tap in between is lost) and keeps only the last event's
// motion of the held pointer and of the wheel. So the page gathers it all,
// from the opened window on, and each frame the game runs takes it.
constexpr int INPUT_KEY_CODES = 512; // raylib's key codes
constexpr int INPUT_MOUSE_BUTTONS = 8;
struct InputSince {
    bool key_pressed[INPUT_KEY_CODES] = {};
    bool mouse_button_pressed[INPUT_MOUSE_BUTTONS] = {};
    bool pointer_held = false; // the pointer was held (pointer lock) at some time since
    Vector2 held_motion{0, 0}; // its motion while held, in the page's pixels
    float wheel = 0;           // wheel steps, positive away from the player
};
void gather_input();
InputSince take_input();

// The page keeps a running total of the input the game took (its test holds
// the total to what it sent): Module.brenkInputTaken.
void count_input(const Input &input);

// The page shows that the game runs, or why it stopped.
void page_running();
void page_stopped(const char *message);

} // namespace web
