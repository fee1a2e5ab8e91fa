/*
 * Drives a headless game for tests and isolates what they touch on disk and in the process.
 * Starting resets the backend, points saves at the object's own temporary directory and only then
 * runs start_up; each frame hands input and a time step to the backend before run_frame uses them.
 * On POSIX a function can also run in a forked child without root rights, its text coming back
 * through a pipe. A crash, timeout or failed step yields one fixed string instead.
 */
#include "test_support.hpp"

#include <fstream>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

TempDir::TempDir() {
    // Seeded once per process from the system, so test processes running side by side pick
    // different directory names.
    static std::mt19937_64 rng(std::random_device{}());
    path = std::filesystem::temp_directory_path() / ("brenk_test_" + std::to_string(rng()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports file errors without throwing; an exception leaving a
    // destructor would end the program.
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
    // A global outside Game, so replacing the game would not clear a value left by an earlier
    // test.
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

#ifndef _WIN32 // users and child processes are POSIX's
unsigned unprivileged_uid() {
    if (::geteuid() != 0) return ::geteuid();
    const passwd *nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

unsigned unprivileged_gid() {
    if (::geteuid() != 0) return ::getegid();
    const passwd *nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

std::string in_unprivileged_child(const std::function<std::string()> &body, unsigned timeout_s) {
    const std::string failed = "<child failed>";
    const uid_t uid = unprivileged_uid();
    const gid_t gid = unprivileged_gid();
    int out[2];
    if (::pipe(out) != 0) return failed;
    // Without this flush the child would inherit pending output and could print it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return failed;
    if (child == 0) {
        ::close(out[0]);
        ::alarm(timeout_s);
        // Groups are dropped first and the user last, because after setuid the process no longer
        // has the right to change its groups.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) _exit(3);
        const std::string report = body();
        size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(out[1], report.data() + done, report.size() - done);
            if (n <= 0) _exit(4);
            done += static_cast<size_t>(n);
        }
        // Skips destructors and exit handlers, so the child's copies of the parent's objects do
        // nothing, such as a TempDir deleting a directory still in use.
        _exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    // Waiting comes after reading, since a child with more text than the pipe holds blocks until
    // it is read. A child ended by the alarm died from a signal, so WIFEXITED is false.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : failed;
}
#endif
