// frame_source.hpp: where the real backend takes each frame's input, frame
// time and clock. By default from the devices, as always. Recording: from the
// devices, with what each frame read kept for the caller to write down.
// Script: from the caller, frame by frame, at the frames' own pace; the save
// file then lives in memory and the viewer's cursor is left free. The game
// itself cannot tell the three apart.
//
// Beside them, the files of recording and replaying (common.cpp, both
// backends): output files written as they go, and input files read within a
// size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

// A text file written as it goes (a recording, a trace). Opening checks the
// path and opens it without emptying it: anything but a regular file is
// refused, and nothing blocks (a FIFO cannot hang the game). The file is
// emptied by begin_output_file, when the writing really begins; each append is
// handed to the system at once, so a crash of the game keeps what was written.
struct OutputFile {
    std::FILE *file = nullptr;
    bool created = false; // the opening made the file
};

// On failure `error` says why ("No such file or directory", "not a regular file").
bool check_output_path(const std::string &path, std::string &error);
bool open_output_file(const std::string &path, OutputFile &file, std::string &error);
bool begin_output_file(OutputFile &file, std::string &error);
// A write that breaks off (a full disk) may leave part of the text in the file.
bool append_output_file(OutputFile &file, std::string_view text, std::string &error);
void close_output_file(OutputFile &file);
// Closes the file, and removes it when the opening made it: nothing was written.
void discard_output_file(OutputFile &file, const std::string &path);

// Whether the two paths name one existing file (through links, or spelt apart).
bool same_file(const std::string &a, const std::string &b);

// A file read whole when it is a regular file of at most `max_bytes` bytes; a
// larger one is refused without being read whole.
enum class InputRead { ok, cannot_read, too_large };
InputRead read_input_file(const std::string &path, size_t max_bytes, std::string &text);
