// headless.hpp: control of the headless backend, for tests and tools.
//
// Each frame's input and frame time come from the caller; the clock advances
// by the frame time; a sound plays for its clip's length after it is started,
// until stopped; draw calls are recorded only when asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.hpp"

namespace headless {

enum class DrawKind {
    begin_drawing,
    end_drawing,
    clear,
    rectangle,
    triangle,
    circle,
    line,
    text,
    fps,
    begin_mode_2d,
    end_mode_2d,
    begin_scissor,
    end_scissor,
    begin_texture,
    end_texture,
    texture_v,
    texture_pro,
    begin_shader,
    end_shader,
};

// One recorded call. `target` is the render target drawn into, or -1 for the window.
struct DrawCall {
    DrawKind kind = DrawKind::clear;
    int target = -1;
    float v[12] = {}; // the call's numbers in argument order (rectangles as x, y, w, h)
    Color color{0, 0, 0, 0};
    std::string text;           // DrawText's text
    int x = 0, y = 0, size = 0; // DrawText's position and size; the target id for textures
};

struct SoundState {
    int64_t length_ns = 0;  // the clip's duration
    int64_t started_ns = 0; // when it was last started
    bool stopped = true;
    int plays = 0; // PlaySound calls so far
    int stops = 0; // StopSound calls so far
};

// Everything back to a fresh machine: no window, clock 0, 1280 x 720, nothing recorded.
void reset();

// The next frame: its input and its frame time. The clock advances by dt.
void next_frame(const Input &input, float dt);

void set_window_size(int width, int height);
void request_close(bool close);                     // WindowShouldClose answers this
void set_shader_valid(bool valid);                  // what IsShaderValid answers
void set_window_failure(const std::string &reason); // no window opens, for this reason
void set_save_dir(const std::string &dir);          // where "brenk_save" lives
void keep_files_in_memory();                        // the save lives in memory until reset, not on disk
void set_recording(bool on);
void advance_clock_ns(int64_t ns);
// The next write of a file puts down only `bytes` bytes and then fails, as on a full disk.
void break_next_write_after(size_t bytes);
void set_clock_ns(int64_t ns); // the clock reads this until the next frame

const std::vector<DrawCall> &draw_calls();
void clear_draw_calls();
const std::vector<std::string> &printed_lines();
void clear_printed_lines();
const std::vector<std::string> &error_lines(); // the lines for the error stream

int64_t now_ns();
const SoundState &sound(SoundHandle handle);
bool sound_playing(SoundHandle handle);
float master_volume();
int target_fps();
bool cursor_disabled();
std::string window_title();
bool window_open();
bool borderless();
int fps_draws(); // DrawFPS calls so far

} // namespace headless
