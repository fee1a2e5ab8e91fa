// make_levels: writes the ten level documents into a directory.
//   make_levels DIR   -> DIR/level_0.json ... DIR/level_9.json
// A document that already holds the text is left alone, so its time stays and
// the game that embeds it is not built again for nothing. A level beyond what
// a level document may hold (level_refusal) is refused, and nothing after it
// is written.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "level_sources.hpp"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_levels DIR\n");
        return 2;
    }
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        std::string path = std::string(argv[1]) + "/level_" + std::to_string(i) + ".json";
        const Level level = authored_level(i);
        // The game refuses a document beyond what a level may hold, its own too.
        const std::string refusal = level_refusal(level);
        if (!refusal.empty()) {
            std::fprintf(stderr, "make_levels: level %d %s\n", i, refusal.c_str());
            return 1;
        }
        const std::string text = write_level(level);
        {
            std::ifstream in(path, std::ios::binary);
            const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (in.is_open() && old == text) continue;
        }
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out) {
            std::fprintf(stderr, "make_levels: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
