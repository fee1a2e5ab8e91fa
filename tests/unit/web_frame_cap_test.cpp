// The settings' frame cap in the browser, which calls the game at the
// display's rate: the frames it lets through, over displays of every rate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame_cap.hpp"

namespace {

// The times of the animation frames a display of `hz` gives over `seconds`,
// each moved by up to `jitter_ms` either way (a fixed pattern, no randomness),
// with no frames at all from `stall_at_ms` for `stall_ms`.
std::vector<double> display_frames(double hz, double seconds, double jitter_ms = 0, double stall_at_ms = -1,
                                   double stall_ms = 0) {
    std::vector<double> times;
    const double period = 1000.0 / hz;
    for (int i = 0; i * period < seconds * 1000.0; ++i) {
        double t = i * period + jitter_ms * std::sin(i * 1.7);
        if (stall_at_ms >= 0 && t >= stall_at_ms && t < stall_at_ms + stall_ms) continue;
        times.push_back(t);
    }
    return times;
}

std::vector<double> admitted(int cap_fps, const std::vector<double> &frames) {
    FrameCap cap;
    set_frame_cap(cap, cap_fps);
    std::vector<double> out;
    for (double t : frames)
        if (frame_cap_admits(cap, t)) out.push_back(t);
    return out;
}

} // namespace

TEST(WebFrameCap, RunsTheCappedRateOnAnyDisplay) {
    struct Case {
        double display_hz;
        int cap;
        double jitter_ms;
        double want_fps;
    } cases[] = {
        {60, 60, 0, 60},    {144, 60, 0, 60},     {165, 60, 0, 60}, {240, 60, 0, 60},
        {144, 144, 0, 144}, {240, 144, 0, 144},   {60, 144, 0, 60}, {144, 60, 1.0, 60},
        {60, 60, 2.0, 60},  {144, 144, 0.5, 144}, {144, 0, 0, 144}, {75, 0, 1.0, 75},
    };
    for (const Case &c : cases) {
        const double seconds = 10;
        const std::vector<double> run = admitted(c.cap, display_frames(c.display_hz, seconds, c.jitter_ms));
        EXPECT_NEAR(run.size() / seconds, c.want_fps, 0.2)
            << c.display_hz << " Hz display, cap " << c.cap << ", jitter " << c.jitter_ms << " ms";
    }
}

TEST(WebFrameCap, AStallIsNotMadeUpInARush) {
    // Half a second without frames on a 144 Hz display with the 60 cap: the
    // frames after it keep the capped pace, none bunched to catch up.
    const std::vector<double> run = admitted(60, display_frames(144, 3, 0, 1000, 500));
    const double period = 1000.0 / 60;
    for (size_t i = 1; i < run.size(); ++i)
        EXPECT_GE(run[i] - run[i - 1], period * 0.75 - 1e-9) << "frames at " << run[i - 1] << " and " << run[i];
}

TEST(WebFrameCap, ANewCapTakesEffectAtOnce) {
    FrameCap cap;
    set_frame_cap(cap, 60);
    EXPECT_TRUE(frame_cap_admits(cap, 0));
    EXPECT_FALSE(frame_cap_admits(cap, 6.9));
    set_frame_cap(cap, 144);
    EXPECT_TRUE(frame_cap_admits(cap, 6.95));
    EXPECT_TRUE(frame_cap_admits(cap, 13.9));
}
