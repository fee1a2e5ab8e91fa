// web_platform.cpp: the frame cap, the input gathered between the frames the
// game runs, the save kept in IndexedDB, the console and the page's messages,
// for the web build.
#include "web_platform.hpp"

#include <emscripten.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <bit>
#include <string_view>

#include "frame_cap.hpp"

namespace {
FrameCap frame_cap;

// Keys and buttons come through raylib's own GLFW callbacks, which these
// stand in front of; the motion of the held pointer and the wheel straight
// from the page's events (js_gather_pointer).
web::InputSince gathered;
GLFWkeyfun raylib_key_callback = nullptr;
GLFWmousebuttonfun raylib_mouse_button_callback = nullptr;

void on_key(GLFWwindow *window, int key, int scancode, int action, int mods) {
    if (action == GLFW_PRESS && key >= 0 && key < web::INPUT_KEY_CODES) gathered.key_pressed[key] = true;
    if (raylib_key_callback) raylib_key_callback(window, key, scancode, action, mods);
}

void on_mouse_button(GLFWwindow *window, int button, int action, int mods) {
    if (action == GLFW_PRESS && button >= 0 && button < web::INPUT_MOUSE_BUTTONS)
        gathered.mouse_button_pressed[button] = true;
    if (raylib_mouse_button_callback) raylib_mouse_button_callback(window, button, action, mods);
}

// clang-format off
// The store and the held lines are the page's (files.js).
EM_JS(void, js_persist_files, (), { Module.brenkFiles.store(); });

// Motion while the pointer is held (raylib keeps the last event's only), and
// wheel steps as a desktop wheel counts them: at least one a notch, positive
// away from the player (raylib would pass the page's pixels, the other way).
// The page presses Escape for the player when the browser took the key to
// free the pointer and kept it from the page (Module.brenkPressEscape).
EM_JS(void, js_gather_pointer, (), {
    const canvas = Module.canvas;
    const gathered = Module.brenkPointer = {held: false, x: 0, y: 0, wheelX: 0, wheelY: 0, escape: false};
    Module.brenkPressEscape = function() { gathered.escape = true; };
    canvas.addEventListener("mousemove", function(event) {
        if (document.pointerLockElement !== canvas) return;
        gathered.held = true;
        gathered.x += event.movementX;
        gathered.y += event.movementY;
    }, true);
    canvas.addEventListener("wheel", function(event) {
        const unit = event.deltaMode === 1 ? 1 / 3 : event.deltaMode === 2 ? 80 : 1 / 100;
        const steps = function(delta) {
            const d = -delta * unit;
            return d === 0 ? 0 : d > 0 ? Math.max(d, 1) : Math.min(d, -1);
        };
        gathered.wheelX += steps(event.deltaX);
        gathered.wheelY += steps(event.deltaY);
    }, true);
});

// Writes the held motion and the wheel into out[0..2], 1 into out[3] when the
// page pressed Escape; whether the pointer was held.
EM_JS(int, js_take_pointer, (double *out), {
    const gathered = Module.brenkPointer;
    const at = out >> 3;
    const held = gathered.held || document.pointerLockElement === Module.canvas;
    HEAPF64[at] = gathered.x;
    HEAPF64[at + 1] = gathered.y;
    HEAPF64[at + 2] = Math.abs(gathered.wheelX) > Math.abs(gathered.wheelY) ? gathered.wheelX : gathered.wheelY;
    HEAPF64[at + 3] = gathered.escape ? 1 : 0;
    gathered.held = gathered.escape = false;
    gathered.x = gathered.y = gathered.wheelX = gathered.wheelY = 0;
    return held ? 1 : 0;
});

EM_JS(void, js_print_line, (const char *line, int error), { Module.brenkFiles.print(UTF8ToString(line), error != 0); });

EM_JS(void, js_count_input, (double x, double y, double wheel, int presses), {
    const taken = Module.brenkInputTaken || (Module.brenkInputTaken = {frames: 0, x: 0, y: 0, wheel: 0, presses: 0});
    taken.frames += 1;
    taken.x += x;
    taken.y += y;
    taken.wheel += wheel;
    taken.presses += presses;
});

EM_JS(void, js_cursor_held, (int held), { Module.brenkCursorCaptured = held != 0; });

// The page's full screen, of the game's box: the canvas stays where it is
// (so the pointer stays held) and fills the screen, letterboxed as the window.
EM_JS(void, js_toggle_fullscreen, (), {
    if (Module.brenkToggleFullscreen) Module.brenkToggleFullscreen();
});

EM_JS(void, js_page_running, (), {
    if (Module.brenkRunning) Module.brenkRunning();
});

EM_JS(void, js_page_stopped, (const char *message), {
    if (Module.brenkStopped) Module.brenkStopped(UTF8ToString(message));
});
// clang-format on

void replace_all(std::string &text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
} // namespace

namespace web {

void set_frame_cap(int fps) { ::set_frame_cap(frame_cap, fps); }

bool frame_due() { return frame_cap_admits(frame_cap, emscripten_get_now()); }

void gather_input() {
    GLFWwindow *window = glfwGetCurrentContext();
    raylib_key_callback = glfwSetKeyCallback(window, on_key);
    raylib_mouse_button_callback = glfwSetMouseButtonCallback(window, on_mouse_button);
    js_gather_pointer();
}

InputSince take_input() {
    double pointer[4];
    gathered.pointer_held = js_take_pointer(pointer) != 0;
    if (pointer[3] != 0) gathered.key_pressed[GLFW_KEY_ESCAPE] = true;
    gathered.held_motion = {static_cast<float>(pointer[0]), static_cast<float>(pointer[1])};
    gathered.wheel = static_cast<float>(pointer[2]);
    const InputSince taken = gathered;
    gathered = InputSince{};
    return taken;
}

// "#version 330" becomes "#version 300 es"; varying inputs become `in`, the
// fragment colour an output of our own, texture2D the one texture call.
// Desktop OpenGL reads every float at full precision: so does the page.
std::string glsl_es_fragment_source(const char *desktop_source) {
    std::string text = desktop_source;
    replace_all(text, "#version 330", "#version 300 es\nout highp vec4 brenk_frag_color;");
    replace_all(text, "precision mediump float;", "precision highp float;");
    replace_all(text, "varying ", "in ");
    replace_all(text, "gl_FragColor", "brenk_frag_color");
    replace_all(text, "texture2D(", "texture(");
    return text;
}

void persist_files() { js_persist_files(); }

void print_line(const char *line, bool error) { js_print_line(line, error ? 1 : 0); }

void count_input(const Input &input) {
    js_count_input(input.mouse_delta.x, input.mouse_delta.y, input.wheel, std::popcount(input.pressed));
}

void cursor_held(bool held) { js_cursor_held(held ? 1 : 0); }

void toggle_fullscreen() { js_toggle_fullscreen(); }

void page_running() { js_page_running(); }
void page_stopped(const char *message) { js_page_stopped(message); }

} // namespace web
