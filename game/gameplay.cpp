// gameplay.cpp: movement, collision, hazards, the run clock and the verdict.
#include "gameplay.hpp"

#include "shell.hpp"

void update_player(Game &game, float) {
    if (!game.player.finished) game.player.camera_focus = game.player.pos;
}

void reset_run(Game &game) {
    Player &p = game.player;
    p.pos = game.loaded_level.start;
    p.hand = p.pos;
    p.vel_x = 0;
    p.vel_y = 0;
    p.dead = false;
    p.finished = false;
    game.timer.run_start = plat_now_ns();
    game.timer.run_time = 0;
    game.timer.timer_running = true;
    plat_disable_cursor();
    cursor_captured = true;
}

void judge_run(Game &) {}

void record_progress(Game &game, int32_t code) {
    if (progress_index(code) > progress_index(game.save.DO_NOT_CHANGE)) game.save.DO_NOT_CHANGE = code;
    save_save(&game.save);
}
