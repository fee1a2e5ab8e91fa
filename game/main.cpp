// main.cpp: the game's entry: start-up, the loop, shut-down.
#include "shell.hpp"

int main() {
    static Game game; // lives for the whole run
    if (!start_up(game)) return 1;
    do {
        run_frame(game);
    } while (game.running);
    shut_down(game);
    return 0;
}
