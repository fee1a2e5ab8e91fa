// raylib_backend.cpp: the real window, input, clock, audio and files.
// One call of raylib for each call of the game, nothing more; and the frame
// sources of frame_source.hpp, for recording and playing replays.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

#include "device_clock.hpp"
#include "frame_source.hpp"
#include "gamepad_library.hpp"
#include "platform.hpp"
#include "platform_files.hpp"
#include "raylib.h"
#include "resident_pages.hpp"

#ifdef __EMSCRIPTEN__ // the browser's side: frame cap, shader form, save, console
#include "web_platform.hpp"
#else
#define GLFW_INCLUDE_NONE // the window system's errors only, no OpenGL header
#include "GLFW/glfw3.h"
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h> // ALSA's error handler, in the libasound raylib's audio opens
#endif

namespace {
std::vector<Sound> sounds;
std::vector<RenderTexture2D> targets;
std::vector<Shader> shaders;

const int button_keys[BUTTON_COUNT] = {
    KEY_F1,
    KEY_F4,
    KEY_F9,
    KEY_ESCAPE,
    KEY_R,
    KEY_ENTER,
    KEY_SPACE,
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    -MOUSE_BUTTON_LEFT - 1,
    -MOUSE_BUTTON_RIGHT - 1,
    -MOUSE_BUTTON_MIDDLE - 1,
};

enum class Source { devices, recording, script };
Source source = Source::devices;
frame_source::FrameReading frame; // the frame under way, recorded or scripted
int64_t clock_origin_ns = 0;      // recording: the clock counts from here

// Script pace: frame k is shown at pace_origin_ns plus the frame times before it.
int64_t pace_origin_ns = -1;
int64_t pace_elapsed_ns = 0;
// A script behind its pace by more than this starts its pace again, rather
// than rush the frames after a slow one.
constexpr int64_t MAX_PACE_LAG_NS = 50'000'000;
// A frame's wait comes in slices this short, each followed by a look at the
// window and Escape: a long frame (a recording of a machine suspended in
// mid-game) must not leave the viewer unheard.
constexpr int64_t PACE_SLICE_NS = 20'000'000;
bool viewer_quit = false; // the viewer closed the window or pressed Escape, seen during a wait

// Script: the save file, in memory only.
std::map<std::string, std::string> memory_files;

// The keys pressed in the events of the last poll, also those released again
// within it: after a long frame a short press and its release arrive at one
// poll, and the key's state alone (IsKeyPressed) then shows nothing. Takes
// them from raylib's queue, which the next poll empties anyway.
std::vector<int> keys_pressed_at_poll() {
    std::vector<int> keys;
    for (int i = 0; i < 64; ++i) { // raylib's queue holds 16
        const int key = GetKeyPressed();
        if (key == 0) break;
        keys.push_back(key);
    }
    return keys;
}

bool key_pressed(int key, const std::vector<int> &at_poll) {
    return IsKeyPressed(key) || std::find(at_poll.begin(), at_poll.end(), key) != at_poll.end();
}

// The viewer of a replay asks it to stop: the window closed, or Escape.
bool viewer_asks_to_stop() { return WindowShouldClose() || key_pressed(KEY_ESCAPE, keys_pressed_at_poll()); }

#ifdef __EMSCRIPTEN__ // all since the last frame the game ran, which the cap may have skipped browser frames since
Input device_input() {
    Input input;
    const web::InputSince since = web::take_input();
    for (int b = 0; b < BUTTON_COUNT; ++b) {
        int code = button_keys[b];
        bool down = code >= 0 ? since.key_pressed[code] : since.mouse_button_pressed[-code - 1];
        if (down) press(input, static_cast<Button>(b));
    }
    input.mouse_delta = since.pointer_held ? since.held_motion : GetMouseDelta();
    input.wheel = since.wheel;
    web::count_input(input);
    return input;
}
#else
Input device_input() {
    Input input;
    const std::vector<int> at_poll = keys_pressed_at_poll();
    for (int b = 0; b < BUTTON_COUNT; ++b) {
        int code = button_keys[b];
        bool down = code >= 0 ? key_pressed(code, at_poll) : IsMouseButtonPressed(-code - 1);
        if (down) press(input, static_cast<Button>(b));
    }
    input.mouse_delta = GetMouseDelta();
    input.wheel = GetMouseWheelMove();
    return input;
}
#endif
} // namespace

//----------------------------------------------------------------------------------
// Frame sources
//----------------------------------------------------------------------------------

namespace frame_source {

void start_recording() {
    source = Source::recording;
    clock_origin_ns = device_clock_ns();
}

FrameReading last_frame() { return frame; }

void start_script() {
    source = Source::script;
    frame = FrameReading{};
}

void play_frame(const FrameReading &next) {
    const int64_t dt_ns = static_cast<int64_t>(static_cast<double>(next.dt) * 1e9 + 0.5);
    const int64_t clock_ns = next.clock_read ? next.clock_ns : frame.clock_ns + dt_ns;
    frame = next;
    frame.clock_ns = clock_ns;

    const int64_t now = device_clock_ns();
    if (pace_origin_ns < 0) pace_origin_ns = now;
    const int64_t due = pace_origin_ns + pace_elapsed_ns;
    if (now > due + MAX_PACE_LAG_NS)
        pace_origin_ns += now - due;
    else
        for (int64_t at = now; at < due && !viewer_quit; at = device_clock_ns()) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(due - at < PACE_SLICE_NS ? due - at : PACE_SLICE_NS));
            PollInputEvents();
            viewer_quit = viewer_asks_to_stop();
        }
    pace_elapsed_ns += dt_ns;
}

void start_devices() { source = Source::devices; }

bool viewer_quits() {
    viewer_quit = viewer_quit || viewer_asks_to_stop();
    return viewer_quit;
}

} // namespace frame_source

//----------------------------------------------------------------------------------
// The platform calls
//----------------------------------------------------------------------------------

// The libraries' lines on the error stream, each marked as raylib's: "raylib:
// KIND: message", line ends dropped. One write for the whole line: raylib's
// audio thread may log at the same time.
static void write_marked_line(const char *kind, const char *message, size_t length) {
    while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r')) --length;
    char line[1024 + 32];
    const int total = std::snprintf(line, sizeof line, "raylib: %s: %.*s\n", kind, static_cast<int>(length), message);
    if (total > 0) std::fwrite(line, 1, std::min(static_cast<size_t>(total), sizeof line - 1), stderr);
}

// The length vsnprintf wrote into a buffer of `size` bytes.
static size_t written(int n, size_t size) { return n < 0 ? 0 : std::min(static_cast<size_t>(n), size - 1); }

// raylib's log: its warnings and errors go to the error stream, each line
// marked as raylib's; its INFO chatter goes nowhere. Standard output carries
// the game's own lines only (raylib itself would print to it).
static void raylib_log(int level, const char *text, va_list args) {
    if (level < LOG_WARNING) return;
    const char *kind = level == LOG_WARNING ? "WARNING" : level == LOG_ERROR ? "ERROR" : "FATAL";
    char message[1024];
    write_marked_line(kind, message, written(std::vsnprintf(message, sizeof message, text, args), sizeof message));
    if (level >= LOG_FATAL) std::exit(EXIT_FAILURE); // as raylib's own log does
}

// Set before the first raylib call, which may already log.
[[maybe_unused]] const bool raylib_log_routed = (SetTraceLogLevel(LOG_WARNING), SetTraceLogCallback(raylib_log), true);

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// ALSA's own error lines ("ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown
// PCM default", dozens of them on a machine without a sound server) go to the
// same sink, as warnings: "raylib: WARNING: ALSA: pcm.c:2666:(...) ...".
namespace alsa {
using ErrorHandler = void (*)(const char *file, int line, const char *function, int err, const char *fmt, ...);
using SetErrorHandler = int (*)(ErrorHandler);
using StrError = const char *(*)(int);
StrError strerror_of = nullptr;

void log_error(const char *file, int line, const char *function, int err, const char *fmt, ...) {
    char message[1024];
    size_t length = written(
        std::snprintf(message, sizeof message, "ALSA: %s:%d:(%s) ", file ? file : "?", line, function ? function : "?"),
        sizeof message);
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        length +=
            written(std::vsnprintf(message + length, sizeof message - length, fmt, args), sizeof message - length);
        va_end(args);
    }
    if (err != 0 && strerror_of) {
        const char *reason = strerror_of(err);
        length += written(std::snprintf(message + length, sizeof message - length, ": %s", reason ? reason : "?"),
                          sizeof message - length);
    }
    write_marked_line("WARNING", message, length);
}

// raylib's miniaudio opens libasound itself when the audio device starts, and
// may close it again. Opened here first and never closed, the library stays
// loaded with the handler set. Without libasound there is nothing to route.
void route_log() {
    void *library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    strerror_of = reinterpret_cast<StrError>(dlsym(library, "snd_strerror"));
    if (auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set_handler(log_error);
}
} // namespace alsa
#endif

// A script keeps its own pace. In a browser raylib never waits: the browser
// drives the frames and the entry point runs those the cap lets through.
#ifdef __EMSCRIPTEN__
void plat_set_target_fps(int fps) {
    SetTargetFPS(0);
    web::set_frame_cap(fps);
}
#else
void plat_set_target_fps(int fps) { SetTargetFPS(source == Source::script ? 0 : fps); }
#endif
bool plat_open_window(int width, int height, const char *title, std::string &reason) {
#ifdef _WIN32
    hold_gamepad_library();
#endif
    SetConfigFlags(FLAG_WINDOW_RESIZABLE);
    InitWindow(width, height, title);
#ifdef __EMSCRIPTEN__
    if (!IsWindowReady()) {
        reason = "the browser gave no WebGL 2 context";
        return false;
    }
    web::gather_input();
    return true;
#else
    if (IsWindowReady()) return true;
    // raylib gives up at GLFW's first error and asks GLFW nothing more, so
    // GLFW's last error is the reason ("X11: Failed to open display :7").
    const char *description = nullptr;
    glfwGetError(&description);
    reason = description ? description : "the window system gave no reason";
    return false;
#endif
}
void plat_set_window_min_size(int width, int height) { SetWindowMinSize(width, height); }
void plat_init_audio() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    alsa::route_log();
#endif
    InitAudioDevice();
}
void plat_disable_exit_key() { SetExitKey(KEY_NULL); }
#ifdef __EMSCRIPTEN__ // a tab closes without asking the page (raylib's answer would sleep)
bool plat_window_should_close() { return false; }
#else
bool plat_window_should_close() { return WindowShouldClose(); }
#endif
void plat_close_window() { CloseWindow(); }
void plat_set_window_title(const char *title) { SetWindowTitle(title); }
#ifdef __EMSCRIPTEN__ // the page's icon (icon.png beside it) stands for the window's
void plat_set_window_icon_png(const unsigned char *, int) {}
#else
void plat_set_window_icon_png(const unsigned char *png, int length) {
    Image icon = LoadImageFromMemory(".png", png, length);
    SetWindowIcon(icon);
}
#endif
#ifdef __EMSCRIPTEN__ // raylib's would move the canvas (freeing the pointer) and size it to the screen
void plat_toggle_borderless_windowed() { web::toggle_fullscreen(); }
#else
void plat_toggle_borderless_windowed() { ToggleBorderlessWindowed(); }
#endif
// A script's cursor is the game's, not the viewer's.
void plat_disable_cursor() {
    if (source != Source::script) DisableCursor();
#ifdef __EMSCRIPTEN__
    web::cursor_held(true);
#endif
}
void plat_enable_cursor() {
    if (source != Source::script) EnableCursor();
#ifdef __EMSCRIPTEN__
    web::cursor_held(false);
#endif
}
int plat_screen_width() { return GetScreenWidth(); }
int plat_screen_height() { return GetScreenHeight(); }
float plat_frame_time() {
    if (source == Source::script) return frame.dt;
    const float dt = GetFrameTime();
    if (source == Source::recording) frame.dt = dt;
    return dt;
}

#ifndef _WIN32 // Windows: QueryPerformanceCounter, in windows_clock.cpp
int64_t device_clock_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
#endif

int64_t plat_now_ns() {
    if (source == Source::devices) return device_clock_ns();
    if (source == Source::recording && !frame.clock_read) {
        frame.clock_read = true;
        frame.clock_ns = device_clock_ns() - clock_origin_ns;
    }
    return frame.clock_ns;
}

Input plat_read_input() {
    if (source == Source::script) return frame.input;
    if (source == Source::devices) return device_input();
    frame = frame_source::FrameReading{};
    frame.input = device_input();
    return frame.input;
}

void plat_begin_drawing() { BeginDrawing(); }
void plat_end_drawing() { EndDrawing(); }
void plat_clear_background(Color color) { ClearBackground(color); }
void plat_draw_rectangle_rec(Rectangle rec, Color color) { DrawRectangleRec(rec, color); }
void plat_draw_triangle(Vector2 p1, Vector2 p2, Vector2 p3, Color color) { DrawTriangle(p1, p2, p3, color); }
void plat_draw_circle_v(Vector2 center, float radius, Color color) { DrawCircleV(center, radius, color); }
void plat_draw_line_ex(Vector2 from, Vector2 to, float thickness, Color color) {
    DrawLineEx(from, to, thickness, color);
}
void plat_draw_text(const char *text, int x, int y, int font_size, Color color) {
    DrawText(text, x, y, font_size, color);
}
void plat_draw_fps(int x, int y) { DrawFPS(x, y); }
void plat_begin_mode_2d(Camera2D camera) { BeginMode2D(camera); }
void plat_end_mode_2d() { EndMode2D(); }
void plat_begin_scissor_mode(int x, int y, int width, int height) { BeginScissorMode(x, y, width, height); }
void plat_end_scissor_mode() { EndScissorMode(); }

TargetHandle plat_load_render_target(int width, int height) {
    RenderTexture2D target = LoadRenderTexture(width, height);
    targets.push_back(target);
    return TargetHandle{static_cast<int>(targets.size()) - 1, target.texture.width, target.texture.height};
}
void plat_begin_texture_mode(TargetHandle target) { BeginTextureMode(targets[target.id]); }
void plat_end_texture_mode() { EndTextureMode(); }
void plat_draw_target_v(TargetHandle target, Vector2 position, Color tint) {
    DrawTextureV(targets[target.id].texture, position, tint);
}
void plat_draw_target_pro(TargetHandle target, Rectangle source, Rectangle dest, Vector2 origin, float rotation,
                          Color tint) {
    DrawTexturePro(targets[target.id].texture, source, dest, origin, rotation, tint);
}

ShaderHandle plat_load_fragment_shader(const char *fragment_source) {
#ifdef __EMSCRIPTEN__
    shaders.push_back(LoadShaderFromMemory(nullptr, web::glsl_es_fragment_source(fragment_source).c_str()));
#else
    shaders.push_back(LoadShaderFromMemory(nullptr, fragment_source));
#endif
    return ShaderHandle{static_cast<int>(shaders.size()) - 1};
}
bool plat_is_shader_valid(ShaderHandle shader) { return IsShaderValid(shaders[shader.id]); }
void plat_begin_shader_mode(ShaderHandle shader) { BeginShaderMode(shaders[shader.id]); }
void plat_end_shader_mode() { EndShaderMode(); }

SoundHandle plat_load_sound_wav(const unsigned char *wav, int length) {
#ifdef __EMSCRIPTEN__ // a clip the page makes later (web::reload_sound): silent until then
    if (length < 4 || std::memcmp(wav, "RIFF", 4) != 0) {
        sounds.push_back(Sound{});
        return SoundHandle{static_cast<int>(sounds.size()) - 1};
    }
#endif
    Wave wave = LoadWaveFromMemory(".wav", wav, length);
    sounds.push_back(LoadSoundFromWave(wave));
    release_read_only_pages(wav, static_cast<std::size_t>(length)); // read once: the decoded sound is kept
    return SoundHandle{static_cast<int>(sounds.size()) - 1};
}
#ifdef __EMSCRIPTEN__
void web::reload_sound(SoundHandle sound, const unsigned char *wav, int length) {
    UnloadSound(sounds[sound.id]);
    sounds[sound.id] = LoadSoundFromWave(LoadWaveFromMemory(".wav", wav, length));
}
#endif
void plat_play_sound(SoundHandle sound) { PlaySound(sounds[sound.id]); }
void plat_stop_sound(SoundHandle sound) { StopSound(sounds[sound.id]); }
bool plat_is_sound_playing(SoundHandle sound) { return IsSoundPlaying(sounds[sound.id]); }
void plat_set_master_volume(float volume) { SetMasterVolume(volume); }

ReadResult plat_read_file(const char *name, size_t max_size, std::string &text) {
    if (source != Source::script) return read_file_at(name, text, max_size);
    auto it = memory_files.find(name);
    if (it == memory_files.end()) return ReadResult::cannot_open;
    if (it->second.size() > max_size) return ReadResult::too_large;
    text = it->second;
    return ReadResult::ok;
}
bool plat_write_file(const char *name, const char *bytes, size_t size, std::string &reason) {
#ifdef __EMSCRIPTEN__
    if (source != Source::script) {
        const bool written = write_file_at(name, bytes, size, reason);
        web::persist_files();
        return written;
    }
#else
    if (source != Source::script) return write_file_at(name, bytes, size, reason);
#endif
    memory_files[name] = std::string(bytes, size);
    return true;
}

#ifdef __EMSCRIPTEN__
void plat_print_line(const char *line) { web::print_line(line, false); }
void plat_print_error(const char *line) { web::print_line(line, true); }
#else
void plat_print_line(const char *line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void plat_print_error(const char *line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
#endif
