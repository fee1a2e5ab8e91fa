// test_support.hpp: a headless game for tests: a fresh machine, a save
// directory of its own, and frames driven by hand.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "headless.hpp"
#include "shell.hpp"

// A temporary directory removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    std::string file(const char *name) const { return (path / name).string(); }
};

// Writes `text` to a file, exactly.
void write_text(const std::string &path, const std::string &text);
// The whole file, or "<missing>".
std::string read_text(const std::string &path);

// A started headless game with its save in its own directory.
struct HeadlessGame {
    TempDir dir;
    Game game;
    bool started = false;

    // Resets the backend and runs start_up (an existing save can be written first with save_file()).
    void start();
    std::string save_file() const { return dir.file("brenk_save"); }

    // One frame with these presses, mouse motion and frame time.
    void frame(std::initializer_list<Button> presses = {}, Vector2 mouse = {0, 0}, float wheel = 0,
               float dt = 1.0f / 60.0f);
    void frames(int count, float dt = 1.0f / 60.0f);
};

#ifndef _WIN32
// Runs `body` in a child process, as the unprivileged user "nobody" when the
// tests run as root (root passes every permission check), and returns what
// `body` returned; "<child failed>" when the child crashed, could not drop its
// privileges or took longer than `timeout_s` seconds.
std::string in_unprivileged_child(const std::function<std::string()> &body, unsigned timeout_s = 10);

// The user and group `in_unprivileged_child` runs as.
unsigned unprivileged_uid();
unsigned unprivileged_gid();
#endif
