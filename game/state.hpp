// state.hpp: the records every subsystem shares: the Game record that holds
// all state, the screen, the avatar, the run clock and the six sounds. The
// bottom of the game: every subsystem includes it, and it includes only the
// record headers of the levels and the save and the platform's types.
#pragma once

#include <cstdint>
#include <vector>

#include "levels.hpp"
#include "platform.hpp"
#include "save.hpp"

//----------------------------------------------------------------------------------
// Types
//----------------------------------------------------------------------------------

enum Screen : int64_t { TITLE = 0, SETTINGS = 1, LEVEL_SELECT = 2, PLAYING = 3 };

struct Player {
    Vector2 pos{960, 540};        // body centre
    float vel_x = 0;              // units/s; positive moves toward smaller x
    float vel_y = 0;              // units/s; positive moves up (smaller y)
    Vector2 hand{960, 540};       // hand centre
    Vector2 aim_offset{960, 540}; // aim point relative to the body
    Vector2 aim{960, 540};        // aim point in the world
    bool hand_landed = false;     // the hand came down onto a collider last update
    bool prev_ceiling = false;    // contact kinds of the previous update
    bool prev_side = false;
    bool dead = false;
    bool finished = false;
    Vector2 camera_focus{960, 540}; // what the world camera centres on
};

struct RunTimer {
    int64_t run_start = 0; // ns, monotonic clock at reset_run
    int64_t run_time = 0;  // ns, 0 until the run is timed
    bool timer_running = false;
};

// Where a ghost's body and hand were at a time of its run.
struct GhostSample {
    int64_t run_ns = 0; // the run clock, from the run's reset
    Vector2 pos{0, 0};
    Vector2 hand{0, 0};
};

// A run raced as a ghost while its level is played (ghost.hpp): its path by
// run time and its verdict's time. No path: no ghost, and nothing of it drawn.
struct Ghost {
    std::vector<GhostSample> path; // run times ascending, each once
    int64_t run_time_ns = 0;
};

// The sounds, a handle named for each sound of asset_list.inc, in load order.
struct Sounds {
#define BRENK_ASSET(id, name)
#define BRENK_SOUND(id, name) SoundHandle name;
#include "asset_list.inc"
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
    Ghost ghost; // the run raced on this level, set by the game's entry between frames
    // The layers draw every shape, also those out of view (ViewBound), over
    // all of their pixels, not only those the lens samples: for the check
    // that leaving those out changes no pixel.
    bool draw_all_shapes = false;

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

// The mouse cursor is disabled and captured; mouse motion steers the aim only
// then. The game's one global.
inline bool cursor_captured = false;
