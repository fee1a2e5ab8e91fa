// shell.cpp: start-up, the frame, the screen dispatch and shut-down.
#include "shell.hpp"

#include "assets.hpp"
#include "gameplay.hpp"
#include "menus.hpp"
#include "rendering.hpp"
#include "sound.hpp"

//----------------------------------------------------------------------------------
// Start-up and shut-down
//----------------------------------------------------------------------------------

bool start_up(Game &game) {
    // This rate holds only until the save is read; its target_fps replaces it further down.
    plat_set_target_fps(60);
    std::string reason;
    if (!plat_open_window(1280, 720, "Brenk", reason)) {
        // Without a window nothing else can work; the shader is not to blame.
        plat_print_error(("cannot open a window: " + reason).c_str());
        return false;
    }
    plat_set_window_min_size(1280, 720);
    plat_init_audio();
    plat_disable_exit_key(); // Escape belongs to the game

    // Building a shader needs the graphics context that comes with the window, so this has to stay
    // after plat_open_window.
    game.fisheye_shader = plat_load_fragment_shader(fisheye_shader_source());
    if (!plat_is_shader_valid(game.fisheye_shader)) {
        plat_print_line("Shader is aaaahhhaha!!!!");
        plat_print_line("please update... graphics driver?");
        return false;
    }
    plat_print_line("shader works!");

    load_sounds(game.sounds);

    Asset icon = asset(ASSET_ICON);
    plat_set_window_icon_png(icon.data, static_cast<int>(icon.size));

    load_layers(game);

    game.loaded_level = default_level();

    // Defaults go in first because load_save keeps the current value of whatever the file lacks,
    // and of everything when there is no file.
    game.save = Savefile{};
    load_save(&game.save);
    plat_set_target_fps(game.save.target_fps);
    // Only the applied volume is limited: a stored 1.5 plays at 1.0 while game.save.volume stays
    // 1.5.
    plat_set_master_volume(applied_volume(game.save.volume));

    game.screen = TITLE;
    game.menu_selection = 1;
    game.show_fps = false;
    game.player = Player{};
    game.timer = RunTimer{};
    return true;
}

void shut_down(Game &game) {
    plat_close_window();
    // Released, not just emptied.
    std::vector<Rectangle>().swap(game.loaded_level.colliders);
    std::vector<Rectangle>().swap(game.loaded_level.lava);
    std::vector<Spike>().swap(game.loaded_level.spikes);
}

//----------------------------------------------------------------------------------
// The frame
//----------------------------------------------------------------------------------

void handle_global_keys(Game &game, bool &f9_pressed) {
    const Input &in = game.input;
    // Either direction of the toggle leaves the cursor captured; cursor_captured is set along with
    // the platform call so that the next F1 releases it.
    if (is_pressed(in, BUTTON_F4)) {
        plat_toggle_borderless_windowed();
        plat_disable_cursor();
        cursor_captured = true;
    }
    // The screen changes before update_player and draw_screen run, so this same frame already
    // draws the level list. The lava sound is stopped here because the music step of LEVEL_SELECT
    // never touches it.
    if (is_pressed(in, BUTTON_ESCAPE) && game.screen == PLAYING) {
        reset_run(game);
        stop_lava(game.sounds);
        game.screen = LEVEL_SELECT;
    }
    f9_pressed = is_pressed(in, BUTTON_F9);
}

// F1 comes after the frame time is read: F4 then F1 in one frame releases the cursor.
static void handle_cursor_key(const Game &game) {
    if (!is_pressed(game.input, BUTTON_F1)) return;
    if (!cursor_captured) {
        cursor_captured = true;
        plat_disable_cursor();
    } else {
        cursor_captured = false;
        plat_enable_cursor();
    }
}

void draw_screen(Game &game) {
    // The music step sees the screen as it was before the menu update below; a change made there
    // reaches the music on the next frame.
    update_music(game);
    switch (game.screen) {
    case TITLE: update_title_screen(game); break;
    case SETTINGS: update_settings_screen(game); break;
    case LEVEL_SELECT: update_level_select(game); break;
    case PLAYING:
        // compose_level_view makes the window's black clear itself.
        compose_level_view(game);
        break;
    }
}

void run_frame(Game &game) {
    game.input = plat_read_input();
    game.input_consumed = false;
    game.running = !plat_window_should_close();

    bool f9_pressed = false;
    handle_global_keys(game, f9_pressed);

    game.dt = plat_frame_time();
    // Measured anew each frame, so a resize takes effect at once. The smaller ratio makes the
    // whole view fit: a 1600 x 720 window gives 0.833 across and 0.667 down, so view_scale is
    // 0.667 and the sides stay free.
    game.scale_y = static_cast<float>(plat_screen_height()) / static_cast<float>(VIRTUAL_HEIGHT);
    game.scale_x = static_cast<float>(plat_screen_width()) / static_cast<float>(VIRTUAL_WIDTH);
    game.view_scale = game.scale_x < game.scale_y ? game.scale_x : game.scale_y;

    handle_cursor_key(game);

    // Movement comes before the off-screen passes so that the layers show this frame's positions,
    // and those passes finish before drawing to the window begins.
    update_player(game, game.dt);
    render_layers(game);

    plat_begin_drawing();
    draw_screen(game);
    // On two bools, != flips show_fps when F9 was pressed and keeps it otherwise.
    game.show_fps = game.show_fps != f9_pressed;
    if (game.show_fps) plat_draw_fps(10, 10);
    plat_end_drawing();
}
