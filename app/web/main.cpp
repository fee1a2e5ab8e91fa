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
#include "../frame_reading.hpp"
#include "frame_source.hpp"
#include "ghosts.hpp"
#include "runs.hpp"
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

// Ghosts: the page's "race my best runs" starts the game with --ghosts (its
// kept bests in brenk_ghosts/ beside the save, in the browser's storage), and
// its "race a run" hands a replay to brenk_race_file.
bool keep_bests = false;
GhostKeeper ghost_keeper;

FrameInput frame_read() { return frame_input_of(frame_source::last_frame()); }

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
    const int written = ghost_keeper.bests_written;
    // Only a kept best needs the frame's readings; a raced run alone needs none.
    ghosts_after_frame(ghost_keeper, game, keep_bests ? frame_read() : FrameInput{});
    if (ghost_keeper.bests_written != written) web::persist_files();
    if (!game.running) return stop(game, "Brenk has ended. Reload the page to play again.");
    if (++frames != 1) return;
    if (!make_sounds(true)) return stop(game, "The sounds could not be made: this page was built badly.");
    web::reload_sound(game.sounds.ending_music, asset(LATE_SOUND).data, static_cast<int>(asset(LATE_SOUND).size));
}

} // namespace

// The page's "race a run": the replay the player picked, written at `path`;
// raced from the next run of the level it plays.
extern "C" EMSCRIPTEN_KEEPALIVE void brenk_race_file(const char *path) {
    ghost_keeper.file_ghost = PreparedGhost{};
    Replay replay;
    ReplayError error;
    std::string why;
    if (!load_replay(path, replay, error))
        plat_print_error(("no ghost from " + replay_error_text(path, error)).c_str());
    else if (!prepare_ghost(replay, ghost_keeper.file_ghost, why))
        plat_print_error(("no ghost from " + echo_path(path) + ": " + why).c_str());
}

int main(int argc, char **argv) {
    static Game game; // lives for the whole page
    for (int i = 1; i < argc; ++i) keep_bests = keep_bests || std::strcmp(argv[i], "--ghosts") == 0;
    if (keep_bests) frame_source::start_recording(); // each frame's readings, for the runs to keep
    if (!make_sounds(false)) {
        web::page_stopped("The sounds could not be made: this page was built badly.");
        return 1;
    }
    if (!start_up(game)) {
        web::page_stopped("Brenk cannot start here: this browser gives no WebGL 2, or its graphics driver cannot "
                          "build the lens shader.");
        return 1;
    }
    begin_ghosts(ghost_keeper, game, keep_bests, "");
    web::page_running();
    emscripten_set_main_loop_arg(browser_frame, &game, 0, 1);
    return 0;
}
