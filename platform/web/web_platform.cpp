// web_platform.cpp: the frame cap, the save kept in IndexedDB, the console
// and the page's messages, for the web build.
#include "web_platform.hpp"

#include <emscripten.h>

#include <string_view>

#include "frame_cap.hpp"

namespace {
FrameCap frame_cap;

// clang-format off
EM_JS(void, js_persist_files, (), {
    // One synchronisation at a time; a write during one asks for another.
    const state = Module.brenkFiles || (Module.brenkFiles = {busy: false, again: false, held: []});
    const flush = function() {
        while (state.held.length > 0) {
            const line = state.held.shift();
            (line.error ? console.error : console.log)(line.text);
        }
    };
    const run = function() {
        state.busy = true;
        FS.syncfs(false, function(err) {
            if (err) console.warn("brenk: the save could not be stored in this browser: " + err);
            if (state.again) {
                state.again = false;
                run();
                return;
            }
            state.busy = false;
            flush();
        });
    };
    if (state.busy) state.again = true;
    else run();
});

EM_JS(void, js_print_line, (const char *line, int error), {
    const text = UTF8ToString(line);
    const state = Module.brenkFiles;
    if (state && state.busy) state.held.push({text: text, error: error});
    else (error ? console.error : console.log)(text);
});

EM_JS(void, js_cursor_held, (int held), { Module.brenkCursorCaptured = held != 0; });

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

void cursor_held(bool held) { js_cursor_held(held ? 1 : 0); }

void page_running() { js_page_running(); }
void page_stopped(const char *message) { js_page_stopped(message); }

} // namespace web
