// web/main.cpp: the game's entry in a browser. The browser drives the frames
// (a frame per animation frame, as many as the frame cap lets through); the
// six sound clips are made here, by the same generator that makes them for
// the desktop build, into the space the page reserves for them, so the page
// downloads the generator rather than the clips. Five are made before
// start-up, the ending after the first frame.
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets.hpp"
#include "shell.hpp"
#include "wav_files.hpp"
#include "web_platform.hpp"

namespace {

// The ending (five minutes of music, three quarters of the making) is heard
// only in the last level: it is made after the first frame, while the page
// asks for the click that starts the sound.
constexpr AssetId LATE_SOUND = ASSET_ENDING_MUSIC;

// Makes one clip into its asset's space; false when the clip is not the size
// its space was reserved at (a generator the page was not built with).
bool make_sound(AssetId id, const char *file_name) {
    for (const brenk::snd::SoundFile &file : brenk::snd::SOUND_FILES) {
        if (std::strcmp(file.name, file_name) != 0) continue;
        const std::vector<char> bytes = brenk::snd::sound_file_bytes(file);
        const Asset space = asset(id);
        if (bytes.size() != space.size) return false;
        std::memcpy(const_cast<unsigned char *>(space.data), bytes.data(), bytes.size());
        return true;
    }
    return false;
}

// Every sound asset's clip, by its file name: the late one or all the others.
bool make_sounds(bool late) {
    static constexpr struct {
        AssetId id;
        const char *file;
    } sounds[] = {
#define BRENK_ASSET(id, name)
#define BRENK_SOUND(id, name) {ASSET_##id, #name ".wav"},
#include "asset_list.inc"
    };
    for (const auto &sound : sounds)
        if ((sound.id == LATE_SOUND) == late && !make_sound(sound.id, sound.file)) return false;
    return true;
}

void stop(Game &game, const char *message) {
    emscripten_cancel_main_loop();
    shut_down(game);
    web::page_stopped(message);
}

void browser_frame(void *state) {
    static int frames = 0;
    if (!web::frame_due()) return;
    Game &game = *static_cast<Game *>(state);
    run_frame(game);
    if (!game.running) return stop(game, "Brenk has ended. Reload the page to play again.");
    if (++frames != 1) return;
    if (!make_sounds(true)) return stop(game, "The sounds could not be made: this page was built badly.");
    web::reload_sound(game.sounds.ending_music, asset(LATE_SOUND).data, static_cast<int>(asset(LATE_SOUND).size));
}

} // namespace

int main() {
    static Game game; // lives for the whole page
    if (!make_sounds(false)) {
        web::page_stopped("The sounds could not be made: this page was built badly.");
        return 1;
    }
    if (!start_up(game)) {
        web::page_stopped("Brenk cannot start here: this browser gives no WebGL 2, or its graphics driver cannot "
                          "build the lens shader.");
        return 1;
    }
    web::page_running();
    emscripten_set_main_loop_arg(browser_frame, &game, 0, 1);
    return 0;
}
