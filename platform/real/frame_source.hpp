// frame_source.hpp: where the real backend takes each frame's input, frame
// time and clock. By default from the devices, as always. Recording: from the
// devices, with what each frame read kept for the caller to write down.
// Script: from the caller, frame by frame, at the frames' own pace; the save
// file then lives in memory and the viewer's cursor is left free. The game
// itself cannot tell the three apart. The real backend's own: the headless
// backend takes its frames from the caller (headless.hpp).
#pragma once

#include <cstdint>

#include "platform.hpp"

namespace frame_source {

// What one frame took from the machine. The clock stands still within a
// recorded or scripted frame, so one reading stands for all of the frame's.
struct FrameReading {
    Input input;
    float dt = 0;
    bool clock_read = false; // recording: the frame read the clock; script: the frame gives it
    int64_t clock_ns = 0;
};

// From now on each frame's readings are kept; the clock counts from this moment.
void start_recording();

// What the frame now ending read: its input, its frame time and, if it read
// the clock, the clock. A frame begins when the game reads its input.
FrameReading last_frame();

// From now on input, frame time and clock come from play_frame; before the
// first frame the clock reads 0.
void start_script();

// The next frame's readings. Without a clock reading the clock advances by
// the frame time, rounded to whole nanoseconds. Waits until the frame is due:
// each frame is shown for its frame time (when the machine keeps up). The
// wait comes in short slices, each followed by a look at the window and
// Escape: a long frame does not leave the viewer unheard.
void play_frame(const FrameReading &frame);

// Back to the devices, as at start-up (for measurements that compare the two).
void start_devices();

// The viewer closed the window or pressed Escape (now, or during a wait).
bool viewer_quits();

} // namespace frame_source
