// main.cpp: the game's entry: start-up, the loop, shut-down.
//
//   brenk                               plays
//   brenk --record FILE [--trace FILE2] plays, and writes the session as a
//                                       replay (and the avatar, frame by
//                                       frame, as brenk-sim trace prints it)
//   brenk --replay FILE                 shows a replay in the window; prints
//                                       its runs as brenk-sim play does; exit
//                                       0 when its expectation holds, 1 when
//                                       not, 2 when it cannot be read
#include <string>

#include "frame_source.hpp"
#include "runs.hpp"
#include "shell.hpp"

namespace {

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FAILS = 1;   // a shader failure; a replay whose expectation fails
constexpr int EXIT_REFUSED = 2; // an unknown option; a file that cannot be read or written

// A line of equal frames is written once it ends, or once it has lasted this
// long: a crash loses less than a second of play.
constexpr double RECORD_HOLD_SECONDS = 1.0;

int play() {
    static Game game; // large; lives for the whole run
    if (!start_up(game)) return EXIT_FAILS;
    do {
        run_frame(game);
    } while (game.running);
    shut_down(game);
    return EXIT_NORMAL;
}

void print_lines(const std::string &text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        plat_print_line(text.substr(at, end - at).c_str());
        at = end + 1;
    }
}

frame_source::FrameReading reading_of(const FrameInput &in) {
    frame_source::FrameReading frame;
    frame.input.pressed = in.pressed;
    frame.input.mouse_delta = in.mouse;
    frame.input.wheel = in.wheel;
    frame.dt = in.dt;
    frame.clock_read = in.has_clock;
    frame.clock_ns = in.clock_ns;
    return frame;
}

// Every frame of the script, unless the viewer quits first; false when they did.
bool play_script(Game &game, RunLog &log, const Replay &script) {
    for (const FrameSpan &span : script.frames)
        for (int64_t i = 0; i < span.count; ++i) {
            if (frame_source::viewer_quits()) return false;
            frame_source::play_frame(reading_of(span.input));
            run_frame(game);
            log_frame(log, game);
        }
    return true;
}

int replay(const std::string &path) {
    Replay script;
    ReplayError error;
    if (!load_replay(path, script, error)) {
        plat_print_error(replay_error_text(path, error).c_str());
        return EXIT_REFUSED;
    }
    frame_source::start_script();
    static Game game;
    PlayResult result;
    result.started = start_up(game);
    if (result.started) {
        RunLog log;
        apply_replay_start(game, log, script);
        const bool whole = play_script(game, log, script);
        end_run_log(log);
        if (!whole)
            plat_print_error(("the viewer stopped the replay after " + std::to_string(log.frames_played) + " of " +
                              std::to_string(total_frames(script)) + " frames")
                                 .c_str());
        result.runs = log.runs;
        result.progress_code = game.save.DO_NOT_CHANGE;
        result.frames = log.frames_played;
        result.player = game.player;
        shut_down(game);
    }
    print_lines(play_report(path, script, result));
    return expectation_failures(script, result).empty() ? EXIT_NORMAL : EXIT_FAILS;
}

// The session's frames, written as replay lines as they come.
struct Recorder {
    OutputFile file;
    std::string path;
    FrameSpan pending;
    bool has_pending = false;
    double pending_seconds = 0;
    bool failed = false;
};

void write_recorded(Recorder &rec, const std::string &text) {
    if (rec.failed || append_output_file(rec.file, text)) return;
    rec.failed = true;
    plat_print_error(("brenk: the recording \"" + rec.path + "\" could not be written on").c_str());
}

void record_frame(Recorder &rec, const frame_source::FrameReading &reading) {
    FrameInput in;
    in.dt = reading.dt;
    in.mouse = reading.input.mouse_delta;
    in.wheel = reading.input.wheel;
    in.pressed = reading.input.pressed;
    in.has_clock = reading.clock_read;
    in.clock_ns = reading.clock_ns;
    if (rec.has_pending && rec.pending.input == in) {
        rec.pending.count++;
    } else {
        if (rec.has_pending) write_recorded(rec, frame_line_text(rec.pending));
        rec.pending = FrameSpan{1, in};
        rec.has_pending = true;
        rec.pending_seconds = 0;
    }
    rec.pending_seconds += in.dt;
    if (rec.pending_seconds >= RECORD_HOLD_SECONDS) {
        write_recorded(rec, frame_line_text(rec.pending));
        rec.has_pending = false;
    }
}

bool open_output(const std::string &path, OutputFile &file, const char *what) {
    std::string error;
    if (open_output_file(path, file, error)) return true;
    plat_print_error(("brenk: cannot write the " + std::string(what) + " \"" + path + "\": " + error).c_str());
    return false;
}

int record(const std::string &path, const std::string &trace_path) {
    Recorder rec;
    rec.path = path;
    OutputFile trace;
    if (!open_output(path, rec.file, "recording")) return EXIT_REFUSED;
    if (!trace_path.empty() && !open_output(trace_path, trace, "trace")) return EXIT_REFUSED;

    frame_source::start_recording();
    static Game game;
    if (!start_up(game)) return EXIT_FAILS;

    // The session as it began: the title, with the save as start-up read it.
    Replay header;
    header.start.kind = StartKind::title;
    header.sensitivity = game.save.mouse_sense;
    header.save = ReplaySave{true, game.save.target_fps, game.save.DO_NOT_CHANGE, game.save.volume};
    write_recorded(rec, replay_header_text(header));
    if (trace.file != nullptr) append_output_file(trace, trace_heading() + "\n");

    RunLog log;
    begin_run_log(log, game);
    bool last = false;
    while (!last) {
        run_frame(game);
        log_frame(log, game);
        last = !game.running;
        if (last) end_run_log(log); // its clock reading is the last frame's
        record_frame(rec, frame_source::last_frame());
        if (trace.file != nullptr) append_output_file(trace, trace_line(log.frames_played, game.player) + "\n");
    }
    if (rec.has_pending) write_recorded(rec, frame_line_text(rec.pending));
    if (trace.file != nullptr)
        for (size_t i = 0; i < log.runs.size(); ++i)
            append_output_file(trace, describe_run(static_cast<int>(i) + 1, log.runs[i]) + "\n");
    close_output_file(rec.file);
    close_output_file(trace);
    shut_down(game);
    return rec.failed ? EXIT_FAILS : EXIT_NORMAL;
}

int usage() {
    plat_print_error("usage: brenk [--replay FILE | --record FILE [--trace FILE]]");
    return EXIT_REFUSED;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 1) return play();
    const std::string option = argv[1];
    if (option == "--replay" && argc == 3) return replay(argv[2]);
    if (option == "--record" && argc == 3) return record(argv[2], "");
    if (option == "--record" && argc == 5 && std::string(argv[3]) == "--trace") return record(argv[2], argv[4]);
    return usage();
}
