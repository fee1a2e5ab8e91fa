// Ghosts: the best runs kept (first, better, worse, as fast, late), a ghost
// aligned to the run clock whatever the two frame rates, the difference at
// the verdict, ghosts of another version of a level and hostile ghost files
// set aside, and a ghost that never changes the run it is raced against.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "ghosts.hpp"
#include "headless.hpp"
#include "runner.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;

const std::string REPLAYS = std::string(BRENK_SOURCE_DIR) + "/tests/replays/";

Replay proof(const std::string &name) {
    Replay replay;
    ReplayError error;
    EXPECT_TRUE(load_replay(REPLAYS + name, replay, error)) << name << ": " << error.message;
    return replay;
}

// The replay with its last frame (the verdict, in a proof) read at `clock_ns`:
// the same motion, judged at another time.
Replay judged_at(Replay replay, int64_t clock_ns) {
    FrameSpan &last = replay.frames.back();
    if (last.count > 1) {
        last.count--;
        replay.frames.push_back(FrameSpan{1, last.input});
    }
    replay.frames.back().input.has_clock = true;
    replay.frames.back().input.clock_ns = clock_ns;
    return replay;
}

// Whether a draw call is the ghost's own: its figure, or the difference at the verdict.
bool ghosts_own(const headless::DrawCall &call) {
    if (call.kind == headless::DrawKind::text) return call.text[0] == '+' || call.text[0] == '-';
    return call.color.r == 255 && call.color.g == 255 && call.color.b == 255 && call.color.a == 200;
}

// A session of the headless game with ghosts beside it.
struct Session {
    PlayResult result;
    std::vector<std::string> trace;  // the avatar, frame by frame
    std::vector<std::string> errors; // the error stream
    std::vector<Ghost> raced;        // the Game's ghost after each frame
    std::vector<uint64_t> draws;     // each frame's draw calls but the ghost's own, as a hash
    std::vector<std::string> texts;  // every text drawn
    std::vector<Vector2> ghost_body; // where each frame drew the ghost's body (NaN: not drawn)
};

uint64_t fold(uint64_t hash, const void *bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char *>(bytes)[i]) * 0x100000001b3u;
    return hash;
}

Session play_with_ghosts(const Replay &replay, const std::string &folder, bool keep_bests,
                         const std::string &race_file = "", const Ghost *forced = nullptr) {
    Session session;
    Simulation sim;
    session.result.started = sim_begin(sim, replay);
    headless::set_recording(true);
    GhostKeeper keeper;
    keeper.folder = folder;
    const bool ghosts = keep_bests || !race_file.empty();
    if (ghosts) begin_ghosts(keeper, sim.game, keep_bests, race_file);
    if (forced != nullptr) sim.game.ghost = *forced;
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count; ++i) {
            headless::clear_draw_calls();
            sim_step(sim, span.input);
            if (ghosts) ghosts_after_frame(keeper, sim.game, span.input);
            session.trace.push_back(trace_line(sim.frames_played, sim.game.player));
            session.raced.push_back(sim.game.ghost);
            uint64_t hash = 0xcbf29ce484222325u;
            Vector2 body{NAN, NAN};
            for (const headless::DrawCall &call : headless::draw_calls()) {
                if (call.kind == headless::DrawKind::text) session.texts.push_back(call.text);
                if (ghosts_own(call)) {
                    if (call.kind == headless::DrawKind::circle && call.v[2] == 34.0f) body = {call.v[0], call.v[1]};
                    continue;
                }
                hash = fold(hash, &call.kind, sizeof call.kind);
                hash = fold(hash, &call.target, sizeof call.target);
                hash = fold(hash, call.v, sizeof call.v);
                hash = fold(hash, &call.color, sizeof call.color);
                hash = fold(hash, call.text.data(), call.text.size());
            }
            session.draws.push_back(hash);
            session.ghost_body.push_back(body);
        }
    sim_end(sim);
    headless::set_recording(false);
    session.result.runs = sim.runs;
    session.errors = headless::error_lines();
    return session;
}

// The kept best as brenk-sim plays it: its one run.
RunRecord played_kept(const std::string &path) {
    Replay replay;
    ReplayError error;
    EXPECT_TRUE(load_replay(path, replay, error)) << error.message;
    const PlayResult result = play_replay(replay);
    EXPECT_TRUE(expectation_failures(replay, result).empty());
    return result.runs.empty() ? RunRecord{} : result.runs[0];
}

constexpr int64_t SECOND = 1'000'000'000;

TEST(Ghosts, TheBestPassedRunIsKeptFirstBetterNotWorseNotAsFastNotLate) {
    const Replay level_0 = proof("level_0.replay");
    struct Case {
        const char *what;
        int64_t verdict_ns;
        int64_t kept_ns; // the kept best's time after the run
    } cases[] = {
        {"the first pass", 2 * SECOND, 2 * SECOND},
        {"a faster one", 1'900'000'000, 1'900'000'000},
        {"a slower one", 2'100'000'000, 1'900'000'000},
        {"one as fast", 1'900'000'000, 1'900'000'000},
        {"one a nanosecond faster", 1'899'999'999, 1'899'999'999},
        {"a late finish (the pass time is 5.16 s)", 5'160'000'000, 1'899'999'999},
    };
    TempDir dir;
    const std::string folder = dir.file("brenk_ghosts");
    const std::string kept = folder + "/level_0.replay";
    std::string before;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Session session = play_with_ghosts(judged_at(level_0, c.verdict_ns), folder, true);
        ASSERT_EQ(session.result.runs.size(), 1u);
        EXPECT_TRUE(session.errors.empty()) << session.errors.front();
        const std::string text = read_text(kept);
        const RunRecord run = played_kept(kept);
        EXPECT_EQ(run.outcome, Outcome::passed);
        EXPECT_EQ(run.run_time_ns, c.kept_ns);
        EXPECT_EQ(run.frames, 112);
        if (c.kept_ns != c.verdict_ns) {
            EXPECT_EQ(text, before) << "a run that is no best leaves the kept one alone";
        }
        before = text;
    }
    // An ordinary replay: its level, the level's version, its one passed run.
    EXPECT_NE(before.find("\nstart level 0\n"), std::string::npos);
    EXPECT_NE(before.find("\ndocument "), std::string::npos);
    EXPECT_NE(before.find("\nexpect runs passed@112\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("brenk_save"))) << "keeping a best never touches the save";
}

// A restart key begins the run in the very frame it is pressed: that frame is the kept run's first.
TEST(Ghosts, ARunBegunByARestartKeyIsKeptAsItWasPlayed) {
    TempDir dir;
    const std::string folder = dir.file("brenk_ghosts");
    Replay restarted = proof("level_0.replay");
    FrameSpan first = restarted.frames.front();
    first.count = 1;
    first.input.pressed = 1u << BUTTON_R;
    restarted.frames.front().count--;
    restarted.frames.insert(restarted.frames.begin(), first);
    restarted.expect = Expectation{};
    const Session session = play_with_ghosts(restarted, folder, true);
    ASSERT_EQ(session.result.runs.size(), 2u);
    ASSERT_EQ(session.result.runs[1].outcome, Outcome::passed);
    const RunRecord run = played_kept(folder + "/level_0.replay");
    EXPECT_EQ(run.run_time_ns, session.result.runs[1].run_time_ns);
    // The reset's own frame moved the avatar too; the kept replay plays it as its first.
    EXPECT_EQ(run.frames, session.result.runs[1].frames + 1);
}

// A kept best is raced on its level from the next run on, and the verdict shows the difference.
TEST(Ghosts, AKeptBestIsRacedAndTheVerdictShowsTheDifference) {
    TempDir dir;
    const std::string folder = dir.file("brenk_ghosts");
    play_with_ghosts(proof("level_0_144.replay"), folder, true);
    const Session race = play_with_ghosts(proof("level_0.replay"), folder, true);
    ASSERT_FALSE(race.raced.front().path.empty());
    EXPECT_EQ(race.raced.front().run_time_ns, 2'055'555'424);
    EXPECT_FALSE(std::isnan(race.ghost_body.front().x)) << "the ghost is drawn from the run's first frame";
    EXPECT_NE(std::find(race.texts.begin(), race.texts.end(), "-0.19s"), race.texts.end());
    EXPECT_EQ(played_kept(folder + "/level_0.replay").run_time_ns, 1'866'666'816) << "the faster run is kept";
    // The next run races the new best.
    const Session again = play_with_ghosts(proof("level_0.replay"), folder, true);
    EXPECT_EQ(again.raced.front().run_time_ns, 1'866'666'816);
    EXPECT_NE(std::find(again.texts.begin(), again.texts.end(), "+0.00s"), again.texts.end());
}

// From the title, through the level list: the level's kept best is raced from its first frame.
TEST(Ghosts, AKeptBestIsRacedOnALevelStartedFromTheList) {
    TempDir dir;
    const std::string folder = dir.file("brenk_ghosts");
    fs::create_directory(folder);
    write_text(folder + "/level_0.replay", read_text(REPLAYS + "level_0.replay"));
    const Session session = play_with_ghosts(proof("title_to_level_0.replay"), folder, true);
    EXPECT_TRUE(session.errors.empty()) << session.errors.front();
    EXPECT_TRUE(session.raced[1].path.empty()) << "no ghost on the level list";
    EXPECT_FALSE(session.raced[2].path.empty()) << "LEVEL 0 started in the third frame";
    EXPECT_FALSE(std::isnan(session.ghost_body[3].x));
}

TEST(Ghosts, TheDifferenceIsInHundredthsRounded) {
    const struct {
        int64_t run_ns, ghost_ns;
        const char *text;
    } cases[] = {
        {1'860'000'000, 2'280'000'000, "-0.42s"}, {2'380'000'000, 2'280'000'000, "+0.10s"},
        {2'000'000'000, 2'000'000'000, "+0.00s"}, {1'999'999'999, 2'000'000'000, "-0.00s"},
        {2'005'000'000, 2'000'000'000, "+0.01s"}, {2'004'999'999, 2'000'000'000, "+0.00s"},
        {0, 83'995'000'000, "-84.00s"},           {(int64_t{1} << 62) - 1, 0, "+4611686018.43s"},
    };
    for (const auto &c : cases) EXPECT_EQ(ghost_difference_text(c.run_ns, c.ghost_ns), c.text);
}

// A 144 fps ghost raced at 60 fps is where its run was at the same run time, not at the same frame.
TEST(Ghosts, AGhostIsAlignedToTheRunClockWhateverTheFrameRates) {
    const Replay fast = proof("level_0_144.replay");
    PreparedGhost ghost;
    std::string why;
    ASSERT_TRUE(prepare_ghost(fast, ghost, why)) << why;
    // The 144 fps run's own positions by its clock.
    std::vector<std::pair<int64_t, Vector2>> at;
    {
        Simulation sim;
        ASSERT_TRUE(sim_begin(sim, fast));
        for (const FrameSpan &span : fast.frames)
            for (int64_t i = 0; i < span.count && at.size() < 296; ++i) {
                sim_step(sim, span.input);
                at.push_back({headless::now_ns() - sim.game.timer.run_start, sim.game.player.pos});
            }
    }
    // Raced at 60 fps: in each frame, the ghost drawn where the 144 fps run was then.
    Replay idle = proof("level_0.replay");
    idle.frames = {FrameSpan{100, FrameInput{}}}; // the player's own moves do not matter: only the run clock
    const Session race = play_with_ghosts(idle, "", false, "", &ghost.ghost);
    int checked = 0;
    for (int frame = 0; frame < 100; ++frame) {
        const int64_t now = (frame + 1) * 16'666'667; // the clock after each 1/60 s frame
        const Vector2 drawn = race.ghost_body[frame];
        for (size_t j = 0; j + 1 < at.size(); ++j) {
            if (!(at[j].first <= now && now <= at[j + 1].first)) continue;
            const Vector2 a = at[j].second, b = at[j + 1].second;
            EXPECT_GE(drawn.y, std::min(a.y, b.y) - 1e-3f) << "frame " << frame;
            EXPECT_LE(drawn.y, std::max(a.y, b.y) + 1e-3f) << "frame " << frame;
            EXPECT_GE(drawn.x, std::min(a.x, b.x) - 1e-3f) << "frame " << frame;
            EXPECT_LE(drawn.x, std::max(a.x, b.x) + 1e-3f) << "frame " << frame;
            checked++;
            break;
        }
    }
    EXPECT_EQ(checked, 100);
    // Frame 24 at 60 fps is 0.4 s into the run: 57.6 frames of the ghost's, not its 25th.
    EXPECT_GT(race.ghost_body[23].y, at[56].second.y - 1e-3f);
    // The pose between samples is in proportion to the time between them.
    Ghost two;
    two.path = {GhostSample{0, {0, 0}, {10, 0}}, GhostSample{1000, {100, -50}, {110, -50}}};
    Vector2 pos, hand;
    ghost_pose(two, 250, pos, hand);
    EXPECT_EQ(pos.x, 25.0f);
    EXPECT_EQ(pos.y, -12.5f);
    EXPECT_EQ(hand.x, 35.0f);
    ghost_pose(two, -5, pos, hand);
    EXPECT_EQ(pos.x, 0.0f);
    ghost_pose(two, 5000, pos, hand);
    EXPECT_EQ(pos.x, 100.0f);
}

TEST(Ghosts, AGhostOfAnotherVersionOfTheLevelIsSetAsideAndLeftAlone) {
    TempDir dir;
    const std::string folder = dir.file("brenk_ghosts");
    play_with_ghosts(proof("level_0_144.replay"), folder, true);
    const std::string kept = folder + "/level_0.replay";
    std::string text = read_text(kept);
    const size_t at = text.find("\ndocument ") + 10;
    text[at] = text[at] == '0' ? '1' : '0';
    write_text(kept, text);
    const Session session = play_with_ghosts(judged_at(proof("level_0.replay"), 4 * SECOND), folder, true);
    EXPECT_TRUE(session.raced.front().path.empty());
    ASSERT_EQ(session.errors.size(), 1u);
    EXPECT_EQ(session.errors[0], "no ghost from " + kept + ": made on another version of level 0");
    // Old replays have no such line: a proof is raced, checked by playing it.
    const Session raced =
        play_with_ghosts(proof("level_0.replay"), dir.file("none"), false, REPLAYS + "level_0.replay");
    EXPECT_FALSE(raced.raced.front().path.empty());
    EXPECT_TRUE(raced.errors.empty());
}

// Hostile ghost files: one line on the error stream, and the level plays on without a ghost.
TEST(Ghosts, ABadGhostFileIsRefusedInOneLineAndTheLevelPlaysOn) {
    const std::string level_0 = read_text(REPLAYS + "level_0.replay");
    const std::string level_1 = read_text(REPLAYS + "level_1.replay");
    const std::string header = "brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n";
    struct Case {
        const char *what;
        std::function<void(const std::string &path)> make;
        std::string line_end; // how the error line ends
    } cases[] = {
        {"a link to a good ghost",
         [&](const std::string &path) {
             write_text(path + ".real", level_0);
             std::error_code error; // Windows under Wine makes none: the case is then left out
             fs::create_symlink(path + ".real", path, error);
         },
         ": not a regular file"},
        {"a folder", [](const std::string &path) { fs::create_directory(path); }, ": not a regular file"},
        {"a FIFO",
         [](const std::string &path) {
#ifndef _WIN32
             ::mkfifo(path.c_str(), 0644);
#else
             (void)path; // no FIFOs: the case is left out
#endif
         },
         ": not a regular file"},
        {"larger than a replay may be",
         [](const std::string &path) {
             write_text(path, "");
             fs::resize_file(path, MAX_REPLAY_BYTES + 1);
         },
         ": larger than a replay may be (128 MiB)"},
        {"not a replay",
         [](const std::string &path) {
             write_text(path, "\x7f"
                              "ELF\n");
         },
         ":1: a replay begins with \"brenk-replay 1\""},
        {"cut short in its header", [&](const std::string &path) { write_text(path, header.substr(0, 40)); },
         ": the header never ends: no \"frames\" line (the last line has no line feed: left out)"},
        {"another level's run", [&](const std::string &path) { write_text(path, level_1); }, ": not a run of level 0"},
        {"a session from the title",
         [&](const std::string &path) { write_text(path, read_text(REPLAYS + "title_to_level_0.replay")); },
         ": not a run of level 0"},
        {"a run too slow",
         [&](const std::string &path) {
             write_text(path, write_replay(judged_at(proof("level_0.replay"), 6 * SECOND)));
         },
         ": its first run does not pass its level (failed)"},
        {"a run that never ends", [&](const std::string &path) { write_text(path, header + "2 1/60 0 0 0\n"); },
         ": its first run does not pass its level (unfinished)"},
        {"a run of more frames than a ghost may have",
         [&](const std::string &path) { write_text(path, header + "9000000 0 0 0 0\n"); },
         ": its first run does not pass its level (unfinished)"},
        {"a bad hash", [&](const std::string &path) { write_text(path, "brenk-replay 1\ndocument xyz\n"); },
         ":2: \"document\" takes the level document's hash, 16 hex digits"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.file("brenk_ghosts");
        fs::create_directory(folder);
        const std::string path = folder + "/level_0.replay";
        c.make(path);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error))) continue; // a kind this system cannot make
        // Judged late, so that no new best is written in its place.
        const Session session = play_with_ghosts(judged_at(proof("level_0.replay"), 6 * SECOND), folder, true);
        ASSERT_EQ(session.errors.size(), 1u);
        EXPECT_EQ(session.errors[0], "no ghost from " + path + c.line_end);
        EXPECT_TRUE(session.raced.front().path.empty());
        ASSERT_EQ(session.result.runs.size(), 1u);
        EXPECT_EQ(session.result.runs[0].outcome, Outcome::failed) << "the level plays on";
    }
    // --ghost FILE goes through the replay reader, `start file` containment and all.
    TempDir dir;
    write_text(dir.file("outside.replay"),
               "brenk-replay 1\nstart file ../x.json 5\nsensitivity 1\nexpect any\nframes\n");
    const Session session =
        play_with_ghosts(proof("level_0.replay"), dir.file("none"), false, dir.file("outside.replay"));
    ASSERT_EQ(session.errors.size(), 1u);
    EXPECT_NE(session.errors[0].find("is not in the replay's folder"), std::string::npos) << session.errors[0];
    EXPECT_TRUE(session.raced.front().path.empty());
}

// A ghost's run on the shapes near its avatar plays exactly as on the whole
// level, and as the game played it: on every proof, sample by sample.
TEST(Ghosts, AGhostPlaysItsRunAsTheGameDoes) {
    int proofs = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(REPLAYS)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("level_") || entry.path().extension() != ".replay" || name.starts_with("level_9"))
            continue;
        SCOPED_TRACE(name);
        Replay replay = proof(name);
        // The hand down at the reset, as a kept best may carry it: a first frame without gravity.
        if (name == "level_0.replay") replay.hand_landed = true;
        GhostSim sims[2];
        for (int whole = 0; whole < 2; ++whole) {
            GhostSim &sim = sims[whole];
            ASSERT_TRUE(begin_ghost_sim(sim, replay_level_entry(replay), ghost_start_of(replay)));
            sim.use_near = whole == 0;
            for (const FrameSpan &span : replay.frames)
                for (int64_t i = 0; i < span.count; ++i) {
                    Input input;
                    input.pressed = span.input.pressed;
                    input.mouse_delta = span.input.mouse;
                    ghost_sim_frame(sim, input, span.input.dt, span.input.has_clock, span.input.clock_ns);
                }
        }
        ASSERT_EQ(sims[0].ghost.path.size(), sims[1].ghost.path.size());
        for (size_t i = 0; i < sims[0].ghost.path.size(); ++i) {
            const GhostSample &a = sims[0].ghost.path[i], &b = sims[1].ghost.path[i];
            ASSERT_TRUE(a.run_ns == b.run_ns && float_bits(a.pos.x) == float_bits(b.pos.x) &&
                        float_bits(a.pos.y) == float_bits(b.pos.y) && float_bits(a.hand.x) == float_bits(b.hand.x) &&
                        float_bits(a.hand.y) == float_bits(b.hand.y))
                << "sample " << i;
        }
        // As the game itself played it: the avatar frame by frame, the run's end and time.
        Simulation game;
        ASSERT_TRUE(sim_begin(game, replay));
        size_t frame = 0;
        for (const FrameSpan &span : replay.frames)
            for (int64_t i = 0; i < span.count && frame + 1 < sims[0].ghost.path.size(); ++i) {
                sim_step(game, span.input);
                const GhostSample &ghost = sims[0].ghost.path[++frame];
                ASSERT_TRUE(float_bits(ghost.pos.x) == float_bits(game.game.player.pos.x) &&
                            float_bits(ghost.pos.y) == float_bits(game.game.player.pos.y) &&
                            float_bits(ghost.hand.x) == float_bits(game.game.player.hand.x) &&
                            float_bits(ghost.hand.y) == float_bits(game.game.player.hand.y))
                    << "frame " << frame;
            }
        const PlayResult played = play_replay(replay);
        ASSERT_FALSE(played.runs.empty());
        if (played.runs[0].outcome == Outcome::passed) {
            EXPECT_EQ(sims[0].end, GhostEnd::passed);
            EXPECT_EQ(sims[0].run_time_ns, played.runs[0].run_time_ns);
            EXPECT_EQ(sims[0].frames, played.runs[0].frames);
        } else {
            EXPECT_NE(sims[0].end, GhostEnd::passed);
        }
        proofs++;
    }
    EXPECT_EQ(proofs, 18);
}

// On every proof: the avatar frame by frame the same with a ghost shown and
// without, and the draw calls the same but for the ghost's own.
TEST(Ghosts, AGhostNeverChangesTheRun) {
    PreparedGhost ghost;
    std::string why;
    ASSERT_TRUE(prepare_ghost(proof("level_0_144.replay"), ghost, why)) << why;
    int proofs = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(REPLAYS)) {
        if (entry.path().extension() != ".replay") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Replay replay = proof(entry.path().filename().string());
        const Session without = play_with_ghosts(replay, "", false);
        const Session with = play_with_ghosts(replay, "", false, "", &ghost.ghost);
        EXPECT_EQ(with.trace, without.trace);
        EXPECT_EQ(with.draws, without.draws);
        EXPECT_EQ(with.result.runs.size(), without.result.runs.size());
        proofs++;
    }
    EXPECT_GE(proofs, 20);
}

} // namespace
