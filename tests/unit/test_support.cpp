#include "test_support.hpp"

#include <fstream>
#include <random>
#include <sstream>

TempDir::TempDir() {
    static std::mt19937_64 rng(std::random_device{}());
    path = std::filesystem::temp_directory_path() / ("brenk_test_" + std::to_string(rng()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void write_text(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void HeadlessGame::start() {
    headless::reset();
    headless::set_save_dir(dir.path.string());
    cursor_captured = false;
    game = Game{};
    started = start_up(game);
}

void HeadlessGame::frame(std::initializer_list<Button> presses, Vector2 mouse, float wheel, float dt) {
    Input input;
    for (Button b : presses) press(input, b);
    input.mouse_delta = mouse;
    input.wheel = wheel;
    headless::next_frame(input, dt);
    run_frame(game);
}

void HeadlessGame::frames(int count, float dt) {
    for (int i = 0; i < count; ++i) frame({}, {0, 0}, 0, dt);
}
