// Replays as untrusted files: what a recording holds is read back, sizes and
// paths are held to limits, echoed text is safe on a terminal, a recording cut
// short (a full disk) reads up to its last whole line, and the tools' output
// files refuse what would destroy or hang.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "gameplay.hpp"
#include "headless.hpp"
#include "runner.hpp"
#include "save.hpp"
#include "test_support.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;

const std::string LEVEL_0 = "brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n";

// A machine suspended in mid-game: the recorder writes the long frame as it
// was measured, and the reader plays it; the run clock counts the whole pause.
TEST(ReplayFiles, ARecordedLongPausePlaysBack) {
    Replay recorded;
    recorded.frames = {FrameSpan{10, FrameInput{}}, FrameSpan{1, FrameInput{62.317196f}},
                       FrameSpan{1, FrameInput{1.0f / 60.0f, {0, 0}, 0, 0, true, 62'500'000'000}},
                       FrameSpan{1, FrameInput{86400.0f}}};
    const std::string text = LEVEL_0 + frame_line_text(recorded.frames[0]) + frame_line_text(recorded.frames[1]) +
                             frame_line_text(recorded.frames[2]) + frame_line_text(recorded.frames[3]);
    EXPECT_NE(text.find("\n1 62.317196 0 0 0\n"), std::string::npos) << text;

    Replay r;
    ReplayError e;
    ASSERT_TRUE(parse_replay(text, r, e)) << e.line << ": " << e.message;
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.frames[1].input.dt, 62.317196f);
    PlayResult result = play_replay(r);
    EXPECT_TRUE(expectation_failures(r, result).empty());
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.frames, 13);
    EXPECT_EQ(result.runs[0].outcome, Outcome::unfinished);
    EXPECT_EQ(result.runs[0].run_time_ns, 62'500'000'000 + 86'400'000'000'000);
}

TEST(ReplayFiles, EchoedTextIsSafeAndShort) {
    const std::string osc52 = "\x1b]52;c;aGVsbG8=\x07";
    const std::string huge(100000, 'A');
    struct Case {
        std::string text;
        const char *shown;
    } cases[] = {
        {"brenk-replay 1\nstart title\n" + osc52 + " 1\n", "\"\\x1b]52;c;aGVsbG8=\\x07\""},
        {LEVEL_0 + "1 1/60 0 0 0 " + osc52 + "\n", "\"\\x1b]52;c;aGVsbG8=\\x07\""},
        {LEVEL_0 + "1 1/60 0 0 0 \xc2\x9b[31m\n", "\"\\xc2\\x9b[31m\""},
        {"brenk-replay 1\nstart title\n" + huge + "\n", "... (100000 bytes)\""},
        {LEVEL_0 + "1 " + huge + " 0 0 0\n", "... (100000 bytes)\""},
    };
    for (const Case &c : cases) {
        Replay r;
        ReplayError e;
        ASSERT_FALSE(parse_replay(c.text, r, e));
        EXPECT_NE(e.message.find(c.shown), std::string::npos) << e.message;
        EXPECT_LT(e.message.size(), 300u);
        for (unsigned char byte : e.message) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << e.message;
    }
    EXPECT_EQ(echo_text("MOUSE_LEFT"), "MOUSE_LEFT");
}

// A frame's step-backs end within a bound whatever the level's coordinates;
// colliders billions of units wide used to take billions of steps.
TEST(ReplayFiles, StepBackWorkIsBoundedWhateverTheColliders) {
    Level level;
    for (int i = 0; i < 3; ++i) level.colliders.push_back(Rectangle{-1.7e38f, -1.7e38f, 3.4e38f, 3.4e38f});
    const float most = (MAX_STEP_BACK_STEPS + 3) * HAND_STEP_BACK * 1.01f; // the float sums drift a little

    HandContact down = collide_hand(level, Vector2{1000, 1000}, Vector2{1000, 1010});
    EXPECT_TRUE(down.landed);
    EXPECT_EQ(down.hand.x, 1000.0f);
    EXPECT_LE(std::fabs(down.hand.y - 1010.0f), most);
    HandContact side = collide_hand(level, Vector2{1000, 1000}, Vector2{1010, 1000});
    EXPECT_LE(std::fabs(side.hand.x - 1010.0f), most);

    float vel_x = 50;
    const float x = resolve_body_x(level, 1000, 1010, 1000, vel_x);
    EXPECT_EQ(vel_x, 0.0f);
    EXPECT_LE(std::fabs(x - 1010.0f), (MAX_STEP_BACK_STEPS + 3) * BODY_STEP_BACK);
}

// The clock a replay gives stays far below the top of 64 bits, so run times
// never overflow; a reading near the top is refused.
TEST(ReplayFiles, RunTimesNearTheClockLimitStayExact) {
    Replay r;
    ReplayError e;
    ASSERT_TRUE(parse_replay(LEVEL_0 + "1 1/60 0 0 0 R clock=4611686000000000000\n"
                                       "1 1/60 0 0 0 ESCAPE clock=4611686010000000000\n",
                             r, e))
        << e.message;
    PlayResult result = play_replay(r);
    ASSERT_EQ(result.runs.size(), 2u);
    EXPECT_EQ(result.runs[1].run_time_ns, 10'000'000'000);
    EXPECT_FALSE(parse_replay(LEVEL_0 + "1 1/60 0 0 0 R clock=9223372036854775000\n1 1/60 0 0 0 ESCAPE\n", r, e));
}

// A replay that restarts in every frame has a run in every frame: the first
// and the last runs are kept and told, those between only counted, and every
// one is still held to the run expected in its place.
TEST(ReplayFiles, ARunInEveryFrameIsCountedNotKept) {
    const auto repeat = [](const std::string &word, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += " " + word;
        return text;
    };
    const std::string restarts = "1000 1/60 0 0 0 R\n"; // 1001 runs: the last one has no frame
    struct Case {
        const char *name;
        std::string expected;
        std::vector<std::string> failures;
    } cases[] = {
        {"one in the middle differs",
         repeat("unfinished", 499) + " died" + repeat("unfinished", 501),
         {"run 500: expected died, got unfinished@1"}},
        {"every one differs", repeat("died", 1001),
         [] {
             std::vector<std::string> f;
             for (int i = 1; i <= static_cast<int>(DIFFERING_RUNS_KEPT); ++i)
                 f.push_back("run " + std::to_string(i) + ": expected died, got unfinished@1");
             f.push_back(std::to_string(1001 - DIFFERING_RUNS_KEPT) + " more runs differ from the expected ones");
             return f;
         }()},
        {"one too few", repeat("unfinished", 1000), {"expected 1000 runs, played 1001"}},
    };
    for (const Case &c : cases) {
        Replay r;
        ReplayError e;
        ASSERT_TRUE(parse_replay("brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect runs" + c.expected +
                                     "\nframes\n" + restarts,
                                 r, e))
            << e.message;
        const PlayResult result = play_replay(r);
        EXPECT_EQ(result.run_count, 1001) << c.name;
        EXPECT_LE(result.runs.size(), FIRST_RUNS_KEPT + 2 * LAST_RUNS_KEPT) << c.name;
        EXPECT_EQ(expectation_failures(r, result), c.failures) << c.name;

        const std::vector<std::string> lines = run_lines(result.runs, result.run_count);
        ASSERT_EQ(lines.size(), FIRST_RUNS_KEPT + 1 + LAST_RUNS_KEPT) << c.name;
        EXPECT_EQ(lines[0], "run 1: level 0, unfinished, 0.016666668 s, 1 frames");
        EXPECT_EQ(lines[FIRST_RUNS_KEPT - 1].rfind("run 100: ", 0), 0u) << lines[FIRST_RUNS_KEPT - 1];
        EXPECT_EQ(lines[FIRST_RUNS_KEPT], "runs 101 to 901: 801 runs, not shown");
        EXPECT_EQ(lines[FIRST_RUNS_KEPT + 1].rfind("run 902: ", 0), 0u) << lines[FIRST_RUNS_KEPT + 1];
        EXPECT_EQ(lines.back(), "run 1001: level 0, unfinished, 0.000000000 s, 0 frames");
    }
}

// A replay stopped by the viewer falls short of any expectation, "expect any" too.
TEST(ReplayFiles, AReplayStoppedEarlyFailsEvenExpectingAnything) {
    Replay r;
    ReplayError e;
    ASSERT_TRUE(parse_replay(LEVEL_0 + "100 1/60 0 0 0\n", r, e));
    PlayResult result = play_replay(r);
    EXPECT_TRUE(expectation_failures(r, result).empty());
    result.frames = 40;
    auto failures = expectation_failures(r, result);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "stopped after 40 of 100 frames");
}

#ifndef _WIN32
// The headless game keeps its save in memory: a killed brenk-sim leaves nothing behind.
TEST(ReplayFiles, ASimulationLeavesNothingInTheTemporaryFolder) {
    TempDir tmp;
    const char *before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    setenv("TMPDIR", tmp.path.c_str(), 1);
    Replay r;
    ReplayError e;
    ASSERT_TRUE(parse_replay("brenk-replay 1\nstart level 0\nsave 0.32 60 358 0.06\nexpect any\nframes\n", r, e));
    {
        Simulation sim;
        ASSERT_TRUE(sim_begin(sim, r));
        std::string text;
        sim.game.save.progress_code = 78;
        save_save(&sim.game.save);
        EXPECT_EQ(plat_read_file("brenk_save", SIZE_MAX, text), ReadResult::ok);
        EXPECT_NE(text.find("78"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(tmp.path));
    }
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
#endif

//----------------------------------------------------------------------------------
// Files
//----------------------------------------------------------------------------------

struct LoadCase {
    const char *name;
    std::string replay_text;
    const char *message_part; // nullptr: the replay loads
};

std::string load_error(const std::string &path) {
    Replay r;
    ReplayError e;
    if (load_replay(path, r, e)) return "";
    return e.message;
}

std::string file_start(const std::string &path) {
    return "brenk-replay 1\nstart file " + path + " 5\nsensitivity 0.32\nexpect any\nframes\n1 1/60 0 0 0\n";
}

TEST(ReplayFiles, TheLevelDocumentLiesInTheReplaysFolder) {
    TempDir outside;
    TempDir dir;
    const std::string level = read_text(std::string(BRENK_SOURCE_DIR) + "/tests/replays/lava_below.json");
    fs::create_directory(dir.path / "sub");
    write_text((dir.path / "sub" / "level.json").string(), level);
    write_text(outside.file("level.json"), level);
    fs::create_directory(dir.path / "folder.json");
    std::vector<LoadCase> cases = {
        {"below", file_start("sub/level.json"), nullptr},
        {"dotted", file_start("./sub/../sub/level.json"), "not in the replay's folder"},
        {"up", file_start("../level.json"), "not in the replay's folder"},
        {"absolute", file_start(outside.file("level.json")), "not in the replay's folder"},
        {"missing", file_start("sub/none.json"), "cannot read the level document"},
        {"a folder", file_start("folder.json"), "cannot read the level document"},
        {"control bytes", file_start("\x1b[2J.json"), "\\x1b[2J.json"},
    };
#ifndef _WIN32 // links need privileges there
    fs::create_symlink(outside.file("level.json"), dir.path / "link.json");
    fs::create_symlink("sub/level.json", dir.path / "inner.json");
    fs::create_symlink(outside.path, dir.path / "away");
    cases.push_back({"linked out", file_start("link.json"), "cannot read the level document"});
    cases.push_back({"linked in", file_start("inner.json"), nullptr});
    cases.push_back({"through a folder linked out", file_start("away/level.json"), "cannot read the level document"});
#endif
    for (const LoadCase &c : cases) {
        const std::string path = dir.file("case.replay");
        write_text(path, c.replay_text);
        const std::string error = load_error(path);
        if (c.message_part == nullptr) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_NE(error.find(c.message_part), std::string::npos) << c.name << ": " << error;
        }
    }
}

#ifndef _WIN32
// A link that leads out of the replay's folder tells nothing of what lies
// outside: the same message whether its target is there or not, and the same
// as for a document that is missing.
TEST(ReplayFiles, ALinkLeadingOutTellsNothingOfItsTarget) {
    TempDir outside;
    TempDir dir;
    write_text(outside.file("there.json"), read_text(std::string(BRENK_SOURCE_DIR) + "/tests/replays/lava_below.json"));
    fs::create_symlink(outside.file("there.json"), dir.path / "doc.json");
    write_text(dir.file("case.replay"), file_start("doc.json"));
    const std::string to_a_file = load_error(dir.file("case.replay"));
    fs::remove(dir.path / "doc.json");
    fs::create_symlink(outside.file("none.json"), dir.path / "doc.json");
    EXPECT_EQ(load_error(dir.file("case.replay")), to_a_file);
    fs::remove(dir.path / "doc.json");
    EXPECT_EQ(load_error(dir.file("case.replay")), to_a_file);
    EXPECT_NE(to_a_file, "");
}

// The document is checked on the file it is read from: a link swapped to lead
// out while the replay loads is never read through.
TEST(ReplayFiles, ALinkSwappedWhileTheReplayLoadsIsNotFollowedOut) {
    TempDir outside;
    TempDir dir;
    const std::string inner = read_text(std::string(BRENK_SOURCE_DIR) + "/tests/replays/lava_below.json");
    const std::string outer = read_text(std::string(BRENK_SOURCE_DIR) + "/tests/replays/finish_below.json");
    ASSERT_NE(inner, outer);
    write_text(dir.file("inner.json"), inner);
    write_text(outside.file("outer.json"), outer);
    write_text(dir.file("case.replay"), file_start("doc.json"));
    fs::create_symlink("inner.json", dir.path / "doc.json");
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        // Each swap replaces the link in one rename: it always leads somewhere.
        for (int i = 0; !done; ++i) {
            const fs::path next = dir.path / "next.json";
            std::error_code ec;
            fs::create_symlink(i % 2 ? fs::path("inner.json") : fs::path(outside.file("outer.json")), next, ec);
            fs::rename(next, dir.path / "doc.json", ec);
        }
    });
    int inside_reads = 0, outside_reads = 0;
    for (int i = 0; i < 2000; ++i) {
        Replay r;
        ReplayError e;
        if (!load_replay(dir.file("case.replay"), r, e)) continue;
        (r.start.document == outer ? outside_reads : inside_reads)++;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(outside_reads, 0) << inside_reads << " loads read the document inside";
    EXPECT_GT(inside_reads, 0);
}
#endif

// Too large a replay or level document is refused without being read whole.
TEST(ReplayFiles, OversizedFilesAreRefused) {
    TempDir dir;
    const std::string big_replay = dir.file("big.replay");
    write_text(big_replay, LEVEL_0);
    fs::resize_file(big_replay, MAX_REPLAY_BYTES + 1); // sparse: no disk is filled
    EXPECT_NE(load_error(big_replay).find("larger than a replay may be (128 MiB)"), std::string::npos)
        << load_error(big_replay);

    write_text(dir.file("big.json"), "{");
    fs::resize_file(dir.file("big.json"), MAX_LEVEL_DOCUMENT_BYTES + 1);
    write_text(dir.file("doc.replay"), file_start("big.json"));
    EXPECT_NE(load_error(dir.file("doc.replay")).find("larger than a level may be (4 MiB)"), std::string::npos)
        << load_error(dir.file("doc.replay"));

    // Within the size, but with more shapes than a level may hold: refused, saying so.
    Level crowded;
    crowded.colliders.assign(MAX_LEVEL_SHAPES + 1, Rectangle{0, 0, 1, 1});
    for (size_t i = 0; i < crowded.colliders.size(); ++i) crowded.colliders[i].x = 2.0f * static_cast<float>(i);
    write_text(dir.file("crowded.json"), write_level(crowded));
    write_text(dir.file("crowded.replay"), file_start("crowded.json"));
    EXPECT_EQ(load_error(dir.file("crowded.replay")), "the level document \"" + dir.file("crowded.json") +
                                                          "\" holds 4097 shapes; a level may hold at most 4096");
}

// A disk that fills mid-recording: the write says why, and the file reads up
// to its last whole line; the unfinished last one is left out, with a note.
TEST(ReplayFiles, ARecordingCutByAFullDiskReadsToItsLastWholeLine) {
    TempDir dir;
    const std::string path = dir.file("cut.replay");
    OutputFile file;
    std::string error;
    ASSERT_TRUE(open_output_file(path, file, error)) << error;
    ASSERT_TRUE(begin_output_file(file, error)) << error;
    ASSERT_TRUE(append_output_file(file, LEVEL_0 + "120 1/60 0 0 0\n", error)) << error;
    headless::break_next_write_after(2);
    EXPECT_FALSE(append_output_file(file, "120 1/60 3 0 0\n", error));
    EXPECT_EQ(error, "No space left on device");
    close_output_file(file);
    EXPECT_EQ(read_text(path), LEVEL_0 + "120 1/60 0 0 0\n12");

    Replay r;
    ReplayError e;
    ASSERT_TRUE(load_replay(path, r, e)) << e.message;
    EXPECT_EQ(total_frames(r), 120);
    EXPECT_EQ(r.cut_line, 7);
    EXPECT_EQ(replay_cut_note("cut.replay", r),
              "cut.replay:7: the last line has no line feed (a recording cut short?): it is left out");
    ASSERT_TRUE(parse_replay(LEVEL_0 + "1 1/60 0 0 0\n# the end", r, e));
    EXPECT_EQ(r.cut_line, 0); // a comment is no cut line
}

#ifndef _WIN32
// Output files are checked and opened without emptying them; a FIFO or a
// folder is refused at once; the file is only emptied when the writing begins.
TEST(ReplayFiles, OutputFilesRefuseWhatWouldHangOrDestroy) {
    TempDir dir;
    const std::string precious = dir.file("precious.replay");
    write_text(precious, "keep me\n");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    fs::create_directory(dir.path / "folder");

    struct Case {
        std::string path;
        const char *error; // nullptr: it opens
    } cases[] = {
        {dir.file("fifo"), "not a regular file"},
        {dir.file("folder"), "not a regular file"},
        {dir.file("none/x.replay"), "No such file or directory"},
        {dir.file("precious.replay/x"), "Not a directory"},
        {precious, nullptr},
        {dir.file("new.replay"), nullptr},
    };
    for (const Case &c : cases) {
        std::string error;
        OutputFile file;
        EXPECT_EQ(check_output_path(c.path, error), c.error == nullptr) << c.path;
        const bool opened = open_output_file(c.path, file, error);
        EXPECT_EQ(opened, c.error == nullptr) << c.path;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error) << c.path;
        }
        discard_output_file(file, c.path);
    }
    EXPECT_EQ(read_text(precious), "keep me\n");      // opened and closed: untouched
    EXPECT_FALSE(fs::exists(dir.file("new.replay"))); // made by the opening, so discarded

    OutputFile file;
    std::string error;
    ASSERT_TRUE(open_output_file(precious, file, error));
    EXPECT_EQ(read_text(precious), "keep me\n");
    ASSERT_TRUE(begin_output_file(file, error));
    ASSERT_TRUE(append_output_file(file, "new\n", error));
    close_output_file(file);
    EXPECT_EQ(read_text(precious), "new\n");

    fs::create_symlink(precious, dir.path / "link");
    EXPECT_TRUE(same_file(precious, dir.file("link")));
    EXPECT_TRUE(same_file(precious, (dir.path / "folder" / ".." / "precious.replay").string()));
    EXPECT_FALSE(same_file(precious, dir.file("fifo")));
    EXPECT_FALSE(same_file(precious, dir.file("nothing")));
}
#endif

} // namespace
