// frame_cap.hpp: the settings' frame cap over the browser's animation frames.
// The browser calls the game at the display's rate; the cap lets through only
// the frames it allows. A plain record and a procedure of the time, so the
// desktop tests hold it too.
#pragma once

struct FrameCap {
    double period_ms = 0;      // 0: every animation frame runs
    double next_frame_ms = -1; // when the next frame is due; -1: at once
};

inline void set_frame_cap(FrameCap &cap, int fps) {
    cap.period_ms = fps > 0 ? 1000.0 / fps : 0;
    cap.next_frame_ms = -1;
}

// Whether the animation frame at `now_ms` runs. A frame is due once its
// period has passed, less a quarter period for the jitter of the browser's
// frames (a 60 Hz display with the 60 cap runs every frame; a 144 Hz display
// runs every second or third, 60 a second on average). After a stall the
// count starts again rather than rush.
inline bool frame_cap_admits(FrameCap &cap, double now_ms) {
    if (cap.period_ms <= 0) return true;
    if (cap.next_frame_ms >= 0 && now_ms < cap.next_frame_ms - cap.period_ms / 4) return false;
    const bool restart = cap.next_frame_ms < 0 || now_ms > cap.next_frame_ms + cap.period_ms;
    cap.next_frame_ms = restart ? now_ms + cap.period_ms : cap.next_frame_ms + cap.period_ms;
    return true;
}
