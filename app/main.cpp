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
//   brenk --help, brenk --version       what the options are; the version
//   --ghosts, --ghost FILE              with any of the above: race your best
//                                       runs (kept in brenk_ghosts/), or FILE's
#include <string>
#include <vector>

#include "frame_reading.hpp"
#include "frame_source.hpp"
#include "ghosts.hpp"
#include "runs.hpp"
#include "save.hpp"
#include "shell.hpp"
#include "text_files.hpp"

namespace {

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FAILS = 1;   // a shader failure; a replay whose expectation fails
constexpr int EXIT_REFUSED = 2; // an unknown option; a file that cannot be read or written

// A line of equal frames is written once it ends, or once it has lasted this
// long: a crash loses less than a second of play.
constexpr double RECORD_HOLD_SECONDS = 1.0;

constexpr const char *USAGE = "usage: brenk [--ghosts] [--ghost FILE] [--replay FILE | --record FILE [--trace FILE]]";
constexpr const char *HELP[] = {
    "  (no option)            play",
    "  --replay FILE          show the replay FILE in the window; exit 0 when its",
    "                         expectation holds, 1 when not, 2 when it cannot be read",
    "  --record FILE          play, and write the session to FILE as a replay",
    "  --trace FILE           with --record: also write the avatar, frame by frame",
    "  --ghosts               race your best runs: the best passed run of each timed",
    "                         level is kept in brenk_ghosts/ and shown as a ghost",
    "  --ghost FILE           race the run in the replay FILE on the level it plays",
    "  --help, --version      this text; the version",
    "A recording or trace that exists is only emptied once the game has started;",
    "it must be a regular file, and neither the other one nor the save file.",
};

// --ghosts and --ghost FILE, taken from anywhere on the command line.
struct GhostOptions {
    bool keep_bests = false;
    std::string race_file;
    bool any() const { return keep_bests || !race_file.empty(); }
};

GhostOptions ghost_options;
GhostKeeper ghost_keeper; // lives for the whole run

void begin_ghosts(Game &game) {
    if (ghost_options.any()) begin_ghosts(ghost_keeper, game, ghost_options.keep_bests, ghost_options.race_file);
}

void ghosts_after(Game &game, const FrameInput &frame) {
    if (ghost_options.any()) ghosts_after_frame(ghost_keeper, game, frame);
}

int play() {
    static Game game; // lives for the whole run
    // With ghosts, each frame's readings are kept, for the runs to keep.
    if (ghost_options.any()) frame_source::start_recording();
    if (!start_up(game)) return EXIT_FAILS;
    begin_ghosts(game);
    do {
        run_frame(game);
        if (ghost_options.any()) ghosts_after(game, frame_input_of(frame_source::last_frame()));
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

// Every frame of the script, unless the viewer quits first; false when they
// did. A stop heard while a frame waits to be due ends the replay before that
// frame, the last one too.
bool play_script(Game &game, RunLog &log, const Replay &script) {
    for (const FrameSpan &span : script.frames)
        for (int64_t i = 0; i < span.count; ++i) {
            if (frame_source::viewer_quits()) return false;
            frame_source::play_frame(reading_of(span.input));
            if (frame_source::viewer_quits()) return false;
            run_frame(game);
            log_frame(log, game);
            ghosts_after(game, span.input);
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
    const std::string cut = replay_cut_note(path, script);
    if (!cut.empty()) plat_print_error(cut.c_str());
    frame_source::start_script();
    // The game's own lines about the save below are about the replay's save.
    plat_print_line("the replay plays with a save of its own, held in memory: brenk_save is not read or written");
    static Game game;
    PlayResult result;
    result.started = start_up(game);
    if (result.started) {
        RunLog log;
        apply_replay_start(game, log, script);
        begin_ghosts(game);
        const bool whole = play_script(game, log, script);
        end_run_log(log);
        if (!whole)
            plat_print_error(("the viewer stopped the replay after " + std::to_string(log.frames_played) + " of " +
                              std::to_string(total_frames(script)) + " frames")
                                 .c_str());
        take_runs(result, log);
        result.progress_code = game.save.progress_code;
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

// A trace beside the recording, written as it goes.
struct Trace {
    OutputFile file;
    std::string path;
    bool failed = false;
};

void print_write_failure(const char *what, const std::string &path, const std::string &error) {
    plat_print_error(
        ("brenk: the " + std::string(what) + " \"" + echo_path(path) + "\" could not be written on: " + error).c_str());
}

// Writing stops at the first failure: the file then ends in its last whole
// line, or in part of one, which the reader leaves out.
void write_recorded(Recorder &rec, const std::string &text) {
    std::string error;
    if (rec.failed || append_output_file(rec.file, text, error)) return;
    rec.failed = true;
    print_write_failure("recording", rec.path, error);
}

void write_traced(Trace &trace, const std::string &text) {
    std::string error;
    if (trace.file.file == nullptr || trace.failed || append_output_file(trace.file, text, error)) return;
    trace.failed = true;
    print_write_failure("trace", trace.path, error);
}

void record_frame(Recorder &rec, const frame_source::FrameReading &reading) {
    const FrameInput in = frame_input_of(reading);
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

bool refuse_output(const char *what, const std::string &path, const std::string &why) {
    plat_print_error(("brenk: cannot write the " + std::string(what) + " \"" + echo_path(path) + "\": " + why).c_str());
    return false;
}

// Every path is checked before any is opened, and opening empties nothing: a
// refused path leaves every file as it was.
bool open_outputs(Recorder &rec, Trace &trace) {
    std::string error;
    if (!check_output_path(rec.path, error)) return refuse_output("recording", rec.path, error);
    if (!trace.path.empty() && !check_output_path(trace.path, error)) return refuse_output("trace", trace.path, error);
    if (!open_output_file(rec.path, rec.file, error)) return refuse_output("recording", rec.path, error);
    if (!trace.path.empty() && !open_output_file(trace.path, trace.file, error)) {
        discard_output_file(rec.file, rec.path);
        return refuse_output("trace", trace.path, error);
    }
    // Both exist now, so links and other spellings of one file are seen.
    const bool traced = !trace.path.empty();
    const char *what = "recording";
    const std::string *clashing = &rec.path;
    const char *clash = nullptr;
    if (same_file(rec.path, SAVE_FILE_NAME)) {
        clash = "it is the save file";
    } else if (traced && same_file(rec.path, trace.path)) {
        clash = "it is the trace too";
    } else if (traced && same_file(trace.path, SAVE_FILE_NAME)) {
        what = "trace";
        clashing = &trace.path;
        clash = "it is the save file";
    }
    if (clash == nullptr) return true;
    const std::string shown = *clashing;
    discard_output_file(trace.file, trace.path);
    discard_output_file(rec.file, rec.path);
    return refuse_output(what, shown, clash);
}

// The game has started: the files are emptied and written from here on.
bool begin_outputs(Recorder &rec, Trace &trace) {
    std::string error;
    if (!begin_output_file(rec.file, error)) return refuse_output("recording", rec.path, error);
    if (trace.file.file != nullptr && !begin_output_file(trace.file, error))
        return refuse_output("trace", trace.path, error);
    return true;
}

int record(const std::string &path, const std::string &trace_path) {
    Recorder rec;
    rec.path = path;
    Trace trace;
    trace.path = trace_path;
    if (!open_outputs(rec, trace)) return EXIT_REFUSED;

    frame_source::start_recording();
    static Game game;
    if (!start_up(game)) {
        discard_output_file(trace.file, trace.path);
        discard_output_file(rec.file, rec.path);
        return EXIT_FAILS;
    }
    if (!begin_outputs(rec, trace)) {
        shut_down(game);
        return EXIT_REFUSED;
    }

    // The session as it began: the title, with the save as start-up read it.
    Replay header;
    header.start.kind = StartKind::title;
    header.save = game.save;
    header.save_given = true;
    write_recorded(rec, replay_header_text(header));
    write_traced(trace, trace_heading() + "\n");

    RunLog log;
    begin_run_log(log, game);
    begin_ghosts(game);
    bool last = false;
    while (!last) {
        run_frame(game);
        log_frame(log, game);
        ghosts_after(game, frame_input_of(frame_source::last_frame()));
        last = !game.running;
        if (last) end_run_log(log); // its clock reading is the last frame's
        record_frame(rec, frame_source::last_frame());
        write_traced(trace, trace_line(log.frames_played, game.player) + "\n");
    }
    if (rec.has_pending) write_recorded(rec, frame_line_text(rec.pending));
    for (const std::string &line : run_lines(log.runs, log.run_count)) write_traced(trace, line + "\n");
    close_output_file(rec.file);
    close_output_file(trace.file);
    shut_down(game);
    return rec.failed || trace.failed ? EXIT_FAILS : EXIT_NORMAL;
}

int usage() {
    plat_print_error(USAGE);
    return EXIT_REFUSED;
}

int help() {
    plat_print_line(USAGE);
    for (const char *line : HELP) plat_print_line(line);
    return EXIT_NORMAL;
}

} // namespace

int main(int argc, char **argv) {
    // The ghost options first, wherever they stand; the rest as without them.
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--ghosts" && !ghost_options.keep_bests) {
            ghost_options.keep_bests = true;
        } else if (word == "--ghost" && i + 1 < argc && ghost_options.race_file.empty() && argv[i + 1][0] != '\0') {
            ghost_options.race_file = argv[++i];
        } else if (word == "--ghosts" || word == "--ghost") {
            return usage();
        } else {
            rest.push_back(argv[i]);
        }
    }
    argc = static_cast<int>(rest.size());
    argv = rest.data();
    if (argc == 1) return play();
    const std::string option = argv[1];
    if (option == "--help" && argc == 2) return help();
    if (option == "--version" && argc == 2) {
        plat_print_line("brenk " BRENK_VERSION);
        return EXIT_NORMAL;
    }
    if (option == "--replay" && argc == 3) return replay(argv[2]);
    if (option == "--record" && argc == 3) return record(argv[2], "");
    if (option == "--record" && argc == 5 && std::string(argv[3]) == "--trace") return record(argv[2], argv[4]);
    return usage();
}
