// replay.hpp: the replay file: how a run starts, what it should come to, and
// every frame's input as run-length lines. docs/replays.md describes the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "levels.hpp"
#include "save.hpp"
#include "platform.hpp"

// No replay may hold more frames than this (about 46 hours at 60 frames a second).
constexpr int64_t MAX_REPLAY_FRAMES = 10'000'000;
// The clock a replay gives or adds up from its frame times stays below this
// (2^62 ns, about 146 years): run times, differences of two readings, then
// never overflow. Any finite frame time of 0 or more is read (a machine
// suspended in mid-game records a frame of minutes) as long as the clock
// stays within it.
constexpr int64_t MAX_CLOCK_NS = int64_t{1} << 62;
// A replay file larger than this is refused unread: about 12 hours of play at
// 60 frames a second with the mouse moving in every frame.
constexpr size_t MAX_REPLAY_BYTES = size_t{128} << 20;
// A level document named by a replay larger than this is refused unread (the
// largest built-in level is about 130 KB).
constexpr size_t MAX_LEVEL_DOCUMENT_BYTES = size_t{4} << 20;
// Text of a replay echoed in a message is cut after this many bytes; a path
// is shown whole, however deep.
constexpr size_t MAX_ECHO_BYTES = 60;
constexpr size_t MAX_PATH_ECHO_BYTES = 4096;
// Mouse motion and wheel values beyond this are refused as nonsense.
constexpr float MAX_INPUT_MAGNITUDE = 1e6f;

// How a run ended. `finished` is the final level, which has no verdict.
enum class Outcome { passed, failed, finished, died, unfinished };
const char *outcome_name(Outcome outcome);

enum class StartKind {
    level, // a row of the level table, started as the level list starts it
    title, // the title screen with a fresh save: the whole game from its first frame
    file,  // a level document of our own, played as row 0 with its own pass time
};

struct ReplayStart {
    StartKind kind = StartKind::level;
    int level = 0;        // the table row, for StartKind::level
    std::string file;     // the document's path as written, for StartKind::file
    double pass_time = 0; // seconds, for StartKind::file
    std::string document; // the document's text, once loaded
};

// One frame's input and frame time, and the clock when the frame gives it.
struct FrameInput {
    float dt = 1.0f / 60.0f;
    Vector2 mouse{0, 0};
    float wheel = 0;
    uint32_t pressed = 0;   // bit (1 << Button)
    bool has_clock = false; // else the clock advances by dt
    int64_t clock_ns = 0;   // what the monotonic clock reads in this frame
};

// A float's bits (std::bit_cast, which the web build's C++ library lacks).
inline uint32_t float_bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The same input bit for bit: -0 and 0 are different inputs.
inline bool operator==(const FrameInput &a, const FrameInput &b) {
    return float_bits(a.dt) == float_bits(b.dt) && float_bits(a.mouse.x) == float_bits(b.mouse.x) &&
           float_bits(a.mouse.y) == float_bits(b.mouse.y) && float_bits(a.wheel) == float_bits(b.wheel) &&
           a.pressed == b.pressed && a.has_clock == b.has_clock && a.clock_ns == b.clock_ns;
}

// `count` equal frames in a row.
struct FrameSpan {
    int64_t count = 1;
    FrameInput input;
};

struct ExpectedRun {
    Outcome outcome = Outcome::unfinished;
    int64_t frames = -1; // -1: any number of frames
};

struct Expectation {
    bool check_runs = false;
    std::vector<ExpectedRun> runs; // every run, in order
    bool check_progress = false;
    int32_t progress_code = 0; // the stored progress code at the end
};

struct Replay {
    ReplayStart start;
    // The save the game starts with: a fresh one with this sensitivity
    // ("sensitivity"), or every field as given ("save": a recording made with a
    // save of its own).
    Savefile save;
    bool save_given = false;
    bool carry_aim = false;   // `aim X Y`: the run begins with this aim offset
    Vector2 aim_offset{0, 0}; // set after the start is made, before the first frame
    // `hand landed`: the run begins with the hand down on a collider, as the
    // frame before a restart can leave it (a kept best run carries it).
    bool hand_landed = false;
    // `document HASH`: the level document the run was made on, by
    // level_document_hash; a ghost of another version of the level is set aside.
    bool has_document_hash = false;
    uint64_t document_hash = 0;
    Expectation expect;
    std::vector<FrameSpan> frames;
    // The line left out because the text ended in it without a line feed (a
    // recording cut short, as by a full disk); 0 when the text ends whole.
    int cut_line = 0;
};

// What went wrong where, for a replay that cannot be read.
struct ReplayError {
    int line = 0; // 1-based; 0 when the whole file is at fault
    std::string message;
};

// Text of a replay, a level document or a path, safe to echo on a terminal:
// bytes outside printable ASCII as \xNN, and cut after MAX_ECHO_BYTES bytes
// ("..." and the whole length then follow).
std::string echo_text(std::string_view text, size_t max_bytes = MAX_ECHO_BYTES);
// A path, made safe the same way but shown whole.
std::string echo_path(std::string_view path);

// Reads a replay text. A `start file` document is not loaded here (see load_replay).
bool parse_replay(std::string_view text, Replay &replay, ReplayError &error);

// Reads a replay file, and for `start file` the document it names, which
// lies in the replay's folder or one below it.
bool load_replay(const std::string &path, Replay &replay, ReplayError &error);

// The replay's text, in the form parse_replay reads; equal adjacent spans are merged.
std::string write_replay(const Replay &replay);

// The header of write_replay's text, up to and with the "frames" line.
std::string replay_header_text(const Replay &replay);

// One frame line of write_replay's text, with its line feed.
std::string frame_line_text(const FrameSpan &span);

// A float in the replay's forms: decimal, hexadecimal ("0x1p-6") or a fraction
// of two integers ("1/60", computed as float / float). Finite values only.
bool parse_replay_float(std::string_view token, float &value);

// The shortest text that reads back to exactly `value` ("1/60" for 1.0f / 60.0f).
std::string format_replay_float(float value);

// The row `start` plays: a table row, or row 0's codes with the file's pass time.
LevelEntry replay_level_entry(const Replay &replay);

int64_t total_frames(const Replay &replay);

// The hash a replay's `document` line gives: 64-bit FNV-1a of the level
// document's text, written as 16 lower-case hex digits.
uint64_t level_document_hash(std::string_view document);
