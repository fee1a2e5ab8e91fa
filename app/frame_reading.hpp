// frame_reading.hpp: a frame as the real backend read it, in the form a
// replay keeps (the desktop's and the web page's entries both record and race with it).
#pragma once

#include "frame_source.hpp"
#include "replay.hpp"

inline FrameInput frame_input_of(const frame_source::FrameReading &reading) {
    FrameInput in;
    in.dt = reading.dt;
    in.mouse = reading.input.mouse_delta;
    in.wheel = reading.input.wheel;
    in.pressed = reading.input.pressed;
    in.has_clock = reading.clock_read;
    in.clock_ns = reading.clock_ns;
    return in;
}
