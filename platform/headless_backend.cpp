// headless_backend.cpp: the platform without a window, for tests and tools.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "headless.hpp"
#include "platform.hpp"
#include "platform_files.hpp"

namespace {

// Stands in for a whole machine with one plain record. The control functions in namespace headless
// set its input, clock, window size and failures; the plat_ calls answer from it and write back
// what the game did; the accessors hand that to a test. Nothing moves by itself: time passes only
// when the caller moves the clock. Keeping it in one object lets reset restore the defaults below
// by a single assignment.
struct State {
    Input input;
    float dt = 0;
    int64_t clock_ns = 0;
    int width = 1280, height = 720;
    bool close_requested = false;
    bool shader_valid = true;
    std::string window_failure; // why no window opens; empty: it opens
    std::string save_dir = ".";
    bool files_in_memory = false;
    std::map<std::string, std::string> memory_files; // by name, when files_in_memory
    bool recording = false;
    std::vector<headless::DrawCall> calls;
    std::vector<std::string> lines;
    std::vector<std::string> error_lines;
    // A SoundHandle's id is an index into this list, so entries must keep their places while
    // handles are in use.
    std::vector<headless::SoundState> sounds;
    std::vector<TargetHandle> targets;
    int shaders = 0;
    // The id of the render target being drawn into, or -1 for the window; target ids start at 0,
    // so the two cannot clash.
    int current_target = -1;
    float volume = 1.0f;
    int fps = 0;
    bool cursor_disabled = false;
    std::string title;
    bool window_open = false;
    bool borderless = false;
    int fps_draws = 0;
};

State state;

// Stamps each call with the target current at this moment, so where a caller changes
// current_target relative to this call matters. That field is kept up even while recording is off,
// so recording switched on halfway through a target still names it correctly.
void record(headless::DrawCall call) {
    if (!state.recording) return;
    call.target = state.current_target;
    state.calls.push_back(std::move(call));
}

// Fills v from the front and leaves the rest 0. The loop checks no bound, so a call may pass at
// most the 12 numbers v holds; the longest here, texture_pro, passes 11.
headless::DrawCall call_of(headless::DrawKind kind, std::initializer_list<float> values, Color color = {0, 0, 0, 0}) {
    headless::DrawCall call;
    call.kind = kind;
    int i = 0;
    for (float v : values) call.v[i++] = v;
    call.color = color;
    return call;
}

// Little-endian whatever the host, and with no alignment needed: bytes 44 AC 00 00 (hex) give 68 +
// 172 * 256 = 44100. The top byte is widened to unsigned first, as shifting it as an int could
// reach the sign bit.
uint32_t read_u32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t read_u16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The duration of a PCM WAV clip, from its format and data chunks.
int64_t wav_length_ns(const unsigned char *wav, int length) {
    // A clip that is not RIFF/WAVE gets length 0, and so never counts as playing.
    if (length < 12 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 8, "WAVE", 4) != 0) return 0;
    uint32_t rate = 0, block = 0;
    for (long at = 12; at + 8 <= length;) {
        uint32_t size = read_u32(wav + at + 4);
        // The 24 bytes are the chunk's 8-byte header and the 16 bytes of the basic format. The
        // sample rate lies at 12 and the bytes per frame, all channels together, at 20.
        if (std::memcmp(wav + at, "fmt ", 4) == 0 && at + 24 <= length) {
            rate = read_u32(wav + at + 12);
            block = read_u16(wav + at + 20);
        } else if (std::memcmp(wav + at, "data", 4) == 0) {
            // The format has to come before the data; this also keeps both divisions below from
            // dividing by zero.
            if (rate == 0 || block == 0) return 0;
            int64_t frames = size / block;
            // Multiplied before dividing, to keep the fraction of a second: 88200 bytes at 2 per
            // frame and 44100 Hz are 44100 frames, or 1000000000 ns. A 32-bit size times 1e9 still
            // fits in int64_t.
            return frames * 1000000000LL / rate;
        }
        // Chunks are padded to even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return 0;
}

} // namespace

//----------------------------------------------------------------------------------
// Control
//----------------------------------------------------------------------------------

namespace headless {

// Sounds, targets and in-memory files go too, so handles from before a reset must not be used
// after it. The write budget lives outside State and needs its own call.
void reset() {
    state = State{};
    no_broken_file_writes();
}
void next_frame(const Input &input, float dt) {
    state.input = input;
    state.dt = dt;
    // Worked out in double and rounded to the nearest nanosecond: a dt of 1/60 as a float adds
    // 16666668 ns.
    state.clock_ns += static_cast<int64_t>(static_cast<double>(dt) * 1e9 + 0.5);
}
void set_window_size(int width, int height) {
    state.width = width;
    state.height = height;
}
void request_close(bool close) { state.close_requested = close; }
void set_shader_valid(bool valid) { state.shader_valid = valid; }
void set_window_failure(const std::string &reason) { state.window_failure = reason; }
void set_save_dir(const std::string &dir) { state.save_dir = dir; }
void keep_files_in_memory() { state.files_in_memory = true; }
void set_recording(bool on) { state.recording = on; }
void advance_clock_ns(int64_t ns) { state.clock_ns += ns; }
void break_next_write_after(size_t bytes) { break_next_file_write_after(bytes); }
void set_clock_ns(int64_t ns) { state.clock_ns = ns; }
// The live list, not a copy: later draws, a clear or a reset change what the caller sees.
const std::vector<DrawCall> &draw_calls() { return state.calls; }
void clear_draw_calls() { state.calls.clear(); }
const std::vector<std::string> &printed_lines() { return state.lines; }
void clear_printed_lines() { state.lines.clear(); }
const std::vector<std::string> &error_lines() { return state.error_lines; }
int64_t now_ns() { return state.clock_ns; }
// An id that was never handed out throws std::out_of_range. The reference points into the vector,
// so loading another sound may leave it dangling.
const SoundState &sound(SoundHandle handle) { return state.sounds.at(handle.id); }
bool sound_playing(SoundHandle handle) {
    const SoundState &s = sound(handle);
    // The end is exclusive: a clip of 1000 ns started at 5000 plays at 5999 and no longer at 6000.
    // Running out does not set `stopped`; only the clock tells.
    return !s.stopped && state.clock_ns - s.started_ns < s.length_ns;
}
float master_volume() { return state.volume; }
int target_fps() { return state.fps; }
bool cursor_disabled() { return state.cursor_disabled; }
std::string window_title() { return state.title; }
bool window_open() { return state.window_open; }
bool borderless() { return state.borderless; }
int fps_draws() { return state.fps_draws; }

} // namespace headless

//----------------------------------------------------------------------------------
// The platform calls
//----------------------------------------------------------------------------------

using headless::DrawKind;

void plat_set_target_fps(int fps) { state.fps = fps; }
// The requested size is ignored; the screen stays at what State or set_window_size says. On
// failure neither the title nor window_open changes.
bool plat_open_window(int, int, const char *title, std::string &reason) {
    if (!state.window_failure.empty()) {
        reason = state.window_failure;
        return false;
    }
    state.window_open = true;
    state.title = title;
    return true;
}
void plat_set_window_min_size(int, int) {}
void plat_init_audio() {}
void plat_disable_exit_key() {}
bool plat_window_should_close() { return state.close_requested; }
void plat_close_window() { state.window_open = false; }
void plat_set_window_title(const char *title) { state.title = title; }
void plat_set_window_icon_png(const unsigned char *, int) {}
void plat_toggle_borderless_windowed() { state.borderless = !state.borderless; }
void plat_disable_cursor() { state.cursor_disabled = true; }
void plat_enable_cursor() { state.cursor_disabled = false; }
int plat_screen_width() { return state.width; }
int plat_screen_height() { return state.height; }
float plat_frame_time() { return state.dt; }
int64_t plat_now_ns() { return state.clock_ns; }
Input plat_read_input() { return state.input; }

void plat_begin_drawing() { record(call_of(DrawKind::begin_drawing, {})); }
void plat_end_drawing() { record(call_of(DrawKind::end_drawing, {})); }
void plat_clear_background(Color color) { record(call_of(DrawKind::clear, {}, color)); }
void plat_draw_rectangle_rec(Rectangle r, Color color) {
    record(call_of(DrawKind::rectangle, {r.x, r.y, r.width, r.height}, color));
}
void plat_draw_triangle(Vector2 p1, Vector2 p2, Vector2 p3, Color color) {
    record(call_of(DrawKind::triangle, {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y}, color));
}
void plat_draw_circle_v(Vector2 c, float radius, Color color) {
    record(call_of(DrawKind::circle, {c.x, c.y, radius}, color));
}
void plat_draw_line_ex(Vector2 a, Vector2 b, float thickness, Color color) {
    record(call_of(DrawKind::line, {a.x, a.y, b.x, b.y, thickness}, color));
}
void plat_draw_text(const char *text, int x, int y, int font_size, Color color) {
    // Saves building the call and copying the text when record would drop it anyway.
    if (!state.recording) return;
    headless::DrawCall call = call_of(DrawKind::text, {}, color);
    call.text = text;
    call.x = x;
    call.y = y;
    call.size = font_size;
    record(std::move(call));
}
void plat_draw_fps(int x, int y) {
    // Counted before record can drop the call, so fps_draws works with recording off.
    state.fps_draws++;
    headless::DrawCall call = call_of(DrawKind::fps, {});
    call.x = x;
    call.y = y;
    record(std::move(call));
}
void plat_begin_mode_2d(Camera2D c) {
    record(call_of(DrawKind::begin_mode_2d, {c.offset.x, c.offset.y, c.target.x, c.target.y, c.rotation, c.zoom}));
}
void plat_end_mode_2d() { record(call_of(DrawKind::end_mode_2d, {})); }
void plat_begin_scissor_mode(int x, int y, int width, int height) {
    record(call_of(DrawKind::begin_scissor, {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                             static_cast<float>(height)}));
}
void plat_end_scissor_mode() { record(call_of(DrawKind::end_scissor, {})); }

TargetHandle plat_load_render_target(int width, int height) {
    TargetHandle handle{static_cast<int>(state.targets.size()), width, height};
    state.targets.push_back(handle);
    return handle;
}
void plat_begin_texture_mode(TargetHandle target) {
    // Set before recording, so the begin_texture call already carries the new target.
    state.current_target = target.id;
    record(call_of(DrawKind::begin_texture, {}));
}
void plat_end_texture_mode() {
    // Recorded before the target is cleared, so the end belongs to the same target as its begin.
    // There is no stack: ending returns to the window.
    record(call_of(DrawKind::end_texture, {}));
    state.current_target = -1;
}
void plat_draw_target_v(TargetHandle target, Vector2 p, Color tint) {
    headless::DrawCall call = call_of(DrawKind::texture_v, {p.x, p.y}, tint);
    // The target drawn from goes into `size`, because record fills `target` with the one drawn
    // into.
    call.size = target.id;
    record(std::move(call));
}
void plat_draw_target_pro(TargetHandle target, Rectangle s, Rectangle d, Vector2 o, float rotation, Color tint) {
    // In v, the source is at 0 to 3, the destination at 4 to 7, the origin at 8 and 9 and the
    // rotation at 10.
    headless::DrawCall call = call_of(
        DrawKind::texture_pro, {s.x, s.y, s.width, s.height, d.x, d.y, d.width, d.height, o.x, o.y, rotation}, tint);
    call.size = target.id;
    record(std::move(call));
}

ShaderHandle plat_load_fragment_shader(const char *) { return ShaderHandle{state.shaders++}; }
bool plat_is_shader_valid(ShaderHandle) { return state.shader_valid; }
void plat_begin_shader_mode(ShaderHandle) { record(call_of(DrawKind::begin_shader, {})); }
void plat_end_shader_mode() { record(call_of(DrawKind::end_shader, {})); }

SoundHandle plat_load_sound_wav(const unsigned char *wav, int length) {
    headless::SoundState s;
    s.length_ns = wav_length_ns(wav, length);
    state.sounds.push_back(s);
    return SoundHandle{static_cast<int>(state.sounds.size()) - 1};
}
void plat_play_sound(SoundHandle sound) {
    headless::SoundState &s = state.sounds.at(sound.id);
    // Playing a sound that is still running starts it over: each handle has one start time, so
    // plays never overlap.
    s.started_ns = state.clock_ns;
    s.stopped = false;
    s.plays++;
}
void plat_stop_sound(SoundHandle sound) {
    headless::SoundState &s = state.sounds.at(sound.id);
    s.stopped = true;
    // Counts calls, even on a sound already stopped or run out.
    s.stops++;
}
bool plat_is_sound_playing(SoundHandle sound) { return headless::sound_playing(sound); }
void plat_set_master_volume(float volume) { state.volume = volume; }

ReadResult plat_read_file(const char *name, size_t max_size, std::string &text) {
    if (state.files_in_memory) {
        // Looked up with find, since operator[] would create an empty file for a missing name.
        // `text` is left alone unless the read succeeds.
        auto it = state.memory_files.find(name);
        if (it == state.memory_files.end()) return ReadResult::cannot_open;
        if (it->second.size() > max_size) return ReadResult::too_large;
        text = it->second;
        return ReadResult::ok;
    }
    return read_file_at(state.save_dir + "/" + name, text, max_size);
}
bool plat_write_file(const char *name, const char *bytes, size_t size, std::string &reason) {
    if (state.files_in_memory) {
        // Replaces the whole file and asks for no write budget, so break_next_write_after does not
        // cut these writes short.
        state.memory_files[name] = std::string(bytes, size);
        return true;
    }
    return write_file_at(state.save_dir + "/" + name, bytes, size, reason);
}

void plat_print_line(const char *line) { state.lines.push_back(line); }

void plat_print_error(const char *line) { state.error_lines.push_back(line); }
