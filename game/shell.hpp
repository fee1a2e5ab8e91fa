// shell.hpp: start-up, the frame, the screen dispatch and shut-down, and the
// one record that holds all game state.
#pragma once

#include <cstdint>

#include "gameplay.hpp"
#include "levels.hpp"
#include "platform.hpp"
#include "save.hpp"

//----------------------------------------------------------------------------------
// Types
//----------------------------------------------------------------------------------

enum Screen : int64_t { TITLE = 0, SETTINGS = 1, LEVEL_SELECT = 2, PLAYING = 3 };

// The six sounds, in load order.
struct Sounds {
    SoundHandle title_music;
    SoundHandle menu_music;
    SoundHandle contact_sound;
    SoundHandle spike_sound;
    SoundHandle lava_sound;
    SoundHandle ending_music;
};

// Everything the game knows, owned by main and handed to the procedures by address.
struct Game {
    // Loop state
    Screen screen = TITLE;
    bool running = true;
    bool show_fps = false;
    int64_t menu_selection = 1;  // highlighted row, shared by the three menus
    bool input_consumed = false; // keeps a confirming press off the level list
    Input input;                 // this frame's input
    float dt = 0;                // this frame's time, seconds
    float scale_y = 0;           // window height / 1080
    float scale_x = 0;           // window width / 1920
    float view_scale = 0;        // the smaller of the two

    // The run
    Player player;
    RunTimer timer;
    LevelEntry current_level; // all zero until a level is started
    Level loaded_level;
    Savefile save;

    // Resources
    Sounds sounds;
    ShaderHandle fisheye_shader;
    TargetHandle world_rt;
    TargetHandle world_lens_rt;
    TargetHandle background_rt;
    TargetHandle hazard_rt;
    TargetHandle hazard_lens_rt;
    Rectangle background_source{0, 0, 0, 0}; // negative height: drawn once, upright
    Rectangle hazard_lens_source{0, 0, 0, 0};
    Rectangle world_lens_source{0, 0, 0, 0};
};

// The mouse cursor is disabled and captured; mouse motion steers the aim only then.
extern bool cursor_captured;

//----------------------------------------------------------------------------------
// Procedures
//----------------------------------------------------------------------------------

// Opens the window and audio, builds the shader, loads the assets, reads the
// save. Returns false when no window opens or the shader is unusable (the
// caller exits with 1).
bool start_up(Game &game);

// One frame: global keys, gameplay, off-screen passes, the current screen.
void run_frame(Game &game);

// F4, Escape while playing, F9 (remembered) and F1.
void handle_global_keys(Game &game, bool &f9_pressed);

// The current screen, between BeginDrawing and EndDrawing.
void draw_screen(Game &game);

// Closes the window and releases the level's arrays.
void shut_down(Game &game);
