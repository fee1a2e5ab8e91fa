// platform.hpp: the only calls the game makes to the outside world.
//
// Two implementations exist and one is chosen at link time: raylib_backend.cpp
// (the real window, input, clock, audio and files) and headless_backend.cpp
// (scripted input, fixed frame times, a simulated clock and audio, recorded
// draw calls). The game library is the same in both.
//
// raylib's plain value types (Vector2, Rectangle, Color, Camera2D) are used
// as they are; its pure collision tests are called directly by the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "raylib.h"

//----------------------------------------------------------------------------------
// Input: read once per frame into a plain record
//----------------------------------------------------------------------------------

// Every key and button the game reacts to.
enum Button : int {
    BUTTON_F1,
    BUTTON_F4,
    BUTTON_F9,
    BUTTON_ESCAPE,
    BUTTON_R,
    BUTTON_ENTER,
    BUTTON_SPACE,
    BUTTON_UP,
    BUTTON_DOWN,
    BUTTON_LEFT,
    BUTTON_RIGHT,
    BUTTON_MOUSE_LEFT,
    BUTTON_MOUSE_RIGHT,
    BUTTON_MOUSE_MIDDLE,
    BUTTON_COUNT
};

// Names of the buttons as written in replays ("F1", "ENTER", "MOUSE_LEFT"...).
extern const char *const button_names[BUTTON_COUNT];

// What the player did since the last frame.
struct Input {
    uint32_t pressed = 0;      // bit (1 << Button) set when pressed this frame
    Vector2 mouse_delta{0, 0}; // mouse motion in window pixels
    float wheel = 0;           // wheel movement, positive away from the user
};

inline bool is_pressed(const Input &input, Button b) { return (input.pressed >> b) & 1u; }
inline void press(Input &input, Button b) { input.pressed |= 1u << b; }

//----------------------------------------------------------------------------------
// Handles to resources the platform owns
//----------------------------------------------------------------------------------

struct SoundHandle {
    int id = -1;
};
struct TargetHandle {
    int id = -1;
    int width = 0;
    int height = 0;
};
struct ShaderHandle {
    int id = -1;
};

//----------------------------------------------------------------------------------
// Window, frame and clock
//----------------------------------------------------------------------------------

void plat_set_target_fps(int fps);
// Opens the resizable window; false when there is none, with the window
// system's reason.
bool plat_open_window(int width, int height, const char *title, std::string &reason);
void plat_set_window_min_size(int width, int height);
void plat_init_audio();
void plat_disable_exit_key();
bool plat_window_should_close();
void plat_close_window();
void plat_set_window_title(const char *title);
void plat_set_window_icon_png(const unsigned char *png, int length);
void plat_toggle_borderless_windowed();
void plat_disable_cursor();
void plat_enable_cursor();
int plat_screen_width();
int plat_screen_height();
float plat_frame_time(); // seconds the last frame took, as raylib reports it
int64_t plat_now_ns();   // monotonic clock in nanoseconds
Input plat_read_input(); // this frame's input

//----------------------------------------------------------------------------------
// Drawing
//----------------------------------------------------------------------------------

void plat_begin_drawing();
void plat_end_drawing();
void plat_clear_background(Color color);
void plat_draw_rectangle_rec(Rectangle rec, Color color);
void plat_draw_triangle(Vector2 p1, Vector2 p2, Vector2 p3, Color color);
void plat_draw_circle_v(Vector2 center, float radius, Color color);
void plat_draw_line_ex(Vector2 from, Vector2 to, float thickness, Color color);
void plat_draw_text(const char *text, int x, int y, int font_size, Color color);
void plat_draw_fps(int x, int y);
void plat_begin_mode_2d(Camera2D camera);
void plat_end_mode_2d();
// Until plat_end_scissor_mode, drawing fills only pixels of this rectangle
// (x, y from the top left of the window or of the target drawn into).
void plat_begin_scissor_mode(int x, int y, int width, int height);
void plat_end_scissor_mode();

TargetHandle plat_load_render_target(int width, int height);
void plat_begin_texture_mode(TargetHandle target);
void plat_end_texture_mode();
void plat_draw_target_v(TargetHandle target, Vector2 position, Color tint);
void plat_draw_target_pro(TargetHandle target, Rectangle source, Rectangle dest, Vector2 origin, float rotation,
                          Color tint);

// A fragment shader over raylib's default vertex shader.
ShaderHandle plat_load_fragment_shader(const char *fragment_source);
bool plat_is_shader_valid(ShaderHandle shader);
void plat_begin_shader_mode(ShaderHandle shader);
void plat_end_shader_mode();

//----------------------------------------------------------------------------------
// Audio
//----------------------------------------------------------------------------------

SoundHandle plat_load_sound_wav(const unsigned char *wav, int length);
void plat_play_sound(SoundHandle sound);
void plat_stop_sound(SoundHandle sound);
bool plat_is_sound_playing(SoundHandle sound);
void plat_set_master_volume(float volume);

//----------------------------------------------------------------------------------
// The save file, a small file in the working directory
//----------------------------------------------------------------------------------

enum class ReadResult { ok, cannot_open, read_error, too_large };

// Reads the whole named file. On ok, `text` holds its bytes (empty for an
// empty file). Anything but a regular file cannot be opened, without blocking;
// a file of more than `max_size` bytes is too_large and is not read.
ReadResult plat_read_file(const char *name, size_t max_size, std::string &text);

// Writes `size` bytes as the whole content of the named file, exactly when a
// plain open of the name for writing would succeed, and into the file that
// open reaches (the kernel following a link to its final target). Where it
// can, the bytes go to a temporary file of a name of its own beside the
// target, are flushed to disk and renamed over it, keeping its owner, group
// and permission bits, so a write that breaks off leaves the old content;
// otherwise the file is written in place without being cut short first: the
// new bytes go over the old padded with blanks to the old length, then the
// file is cut, so at every moment it holds the old text or the new one (the
// bytes must be a text that trailing blanks leave whole, as JSON is). Returns
// whether the file now holds the bytes; if not, `reason` says why in the
// system's words.
bool plat_write_file(const char *name, const char *bytes, size_t size, std::string &reason);

//----------------------------------------------------------------------------------
// Diagnostics
//----------------------------------------------------------------------------------

// One whole line on standard output, flushed at once.
void plat_print_line(const char *line);

// One whole line on the error stream, flushed at once: failures the player
// may want to know about.
void plat_print_error(const char *line);
