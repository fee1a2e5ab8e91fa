// solve.cpp: the route solver behind `brenk-sim solve`.
#include "solve.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "gameplay.hpp"
#include "check.hpp"
#include "level_sources.hpp"
#include "runner.hpp"

namespace {

// Lateral distance from the route costs this much progress per unit.
constexpr float LATERAL_COST = 0.5f;
// The longest decision the search holds, in frames.
constexpr int MAX_HOLD_FRAMES = 32;

} // namespace

//----------------------------------------------------------------------------------
// The route
//----------------------------------------------------------------------------------

Route make_route(std::vector<Vector2> points) {
    // `at[i]` is the length walked to reach point i, so both vectors have the same size and `at`
    // starts at 0. Points (0,0), (3,4), (3,10) give 0, 5, 11.
    Route route;
    route.points = std::move(points);
    float total = 0;
    for (size_t i = 0; i < route.points.size(); ++i) {
        if (i > 0) {
            total += std::hypot(route.points[i].x - route.points[i - 1].x, route.points[i].y - route.points[i - 1].y);
        }
        route.at.push_back(total);
    }
    return route;
}

// Projects `pos` onto each segment in the window and keeps the nearest. With fewer than two points
// the loop never runs, and the result has an infinite `lateral`.
Standing stand(const Route &route, int segment, Vector2 pos, int ahead) {
    Standing best;
    best.lateral = INFINITY;
    // The last segment starts at the last point but one, so `s + 1` below stays inside the vector.
    int last = static_cast<int>(route.points.size()) - 2;
    for (int s = segment; s <= std::min(segment + ahead, last); ++s) {
        Vector2 a = route.points[s], b = route.points[s + 1];
        float dx = b.x - a.x, dy = b.y - a.y;
        float length2 = dx * dx + dy * dy;
        // A segment of zero length would divide by zero; t = 0 measures from its first point
        // instead.
        float t = length2 > 0 ? ((pos.x - a.x) * dx + (pos.y - a.y) * dy) / length2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        float lateral = std::hypot(pos.x - (a.x + t * dx), pos.y - (a.y + t * dy));
        // The `<=` gives a tie to the later segment. A body nearest to a shared corner counts as
        // standing on the next leg, so `direction` already points along it.
        if (lateral <= best.lateral) {
            float length = std::sqrt(length2);
            best.segment = s;
            best.progress = route.at[s] + t * length;
            best.lateral = lateral;
            best.direction = length > 0 ? Vector2{dx / length, dy / length} : Vector2{1, 0};
        }
    }
    return best;
}

float route_score(const Standing &standing, const Player &player, float lookahead_seconds) {
    Vector2 velocity{-player.vel_x, -player.vel_y};
    float along = velocity.x * standing.direction.x + velocity.y * standing.direction.y;
    return standing.progress - LATERAL_COST * standing.lateral + lookahead_seconds * along;
}

// An overlap of exactly zero still counts as clear.
bool body_clear_of_spikes(const Level &level, Vector2 pos) { return spike_overlap(level, pos) <= 0; }

//----------------------------------------------------------------------------------
// The search
//----------------------------------------------------------------------------------

bool advance_stroke(Stroke &stroke, Vector2 mouse, const HandLimits &limits) {
    const float value[2] = {mouse.x, mouse.y};
    // At most 7, so that the eight recorded reversals always include the one the test below looks
    // back to.
    const int kept = std::clamp(limits.max_reversals, 0, 7);
    for (int axis = 0; axis < 2; ++axis) {
        int8_t sign = value[axis] > 0 ? 1 : value[axis] < 0 ? -1 : 0;
        // A motionless axis keeps its last sign: right, rest, left is still one reversal. An axis
        // that has never moved has sign 0, so its first motion is not a reversal.
        if (sign == 0) continue;
        if (stroke.sign[axis] != 0 && sign != stroke.sign[axis]) {
            // `frames[count - kept]` is the oldest of the newest `kept` reversals. With 2 allowed
            // at 60 frames a second and reversals at frames 10 and 50, a third at frame 65 is
            // refused (55 < 60), and one at frame 70 is accepted. On a refusal the x axis may
            // already have been updated, so the caller must drop the stroke, as `search_run` does.
            int &count = stroke.reversal_count[axis];
            int64_t *frames = stroke.reversals[axis];
            // With `kept` reversals already inside the last second, this one is one too many.
            if (count >= kept && (kept == 0 || stroke.frame - frames[count - kept] < frames_per_second(limits)))
                return false;
            // A full record drops its oldest entry, which keeps the newest last and leaves room
            // for this one.
            if (count == 8) {
                std::copy(frames + 1, frames + 8, frames);
                --count;
            }
            frames[count++] = stroke.frame;
        }
        stroke.sign[axis] = sign;
    }
    stroke.mouse = mouse;
    stroke.frame++;
    return true;
}

// From 2 toward 10 with a change limit of 3 gives 5; from 8 toward 10 it gives 10. The result
// never passes the target, so a motion that starts within the motion limit stays there as long as
// its targets do.
float toward(float from, float target, const HandLimits &limits) {
    return std::clamp(target, from - limits.max_change, from + limits.max_change);
}

namespace {

// Where a stroke may head, per axis, as shares of the motion limit.
constexpr float TARGET_SHARES[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};

// One node of the search tree. It carries its own player and stroke, so any candidate can be
// continued without replaying what led to it; the rest of the `Game` is shared by all candidates.
struct Candidate {
    Player player;
    Stroke stroke;
    int segment = 0;
    float score = 0;
    float progress = 0;
    // -1 marks the root, which has no decision before it.
    int parent = -1;                // index in the previous generation
    int finish_frame = -1;          // frame of the decision in which the finish was touched
    Vector2 steps[MAX_HOLD_FRAMES]; // the decision's mouse motion, frame by frame
};

// Cells for telling near-identical candidates apart.
uint64_t cell_of(const Candidate &c) {
    // Rounding down keeps cells the same size on both sides of zero, and the mask turns a negative
    // cell number into 12 bits: -1 with size 3 falls in cell -1, stored as 0xfff.
    auto q = [](float v, float size) {
        return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v / size)) & 0xfff);
    };
    // The stroke is not part of the key. Two candidates in the same cell with different mouse
    // motion or reversal history count as the same, and the better scored one stays.
    const Player &p = c.player;
    return q(p.pos.x, 3) | q(p.pos.y, 3) << 12 | q(p.vel_x, 40) << 24 | q(p.vel_y, 40) << 36 |
           q(p.hand.x - p.pos.x, 8) << 48 | (q(p.hand.y - p.pos.y, 8) & 0xff) << 56;
}

// Coarse cells of the body's position.
uint64_t place_of(const Candidate &c) {
    // Each axis fills its own 32 bits: x = 70 falls in cell 2, y = -5 in cell -1.
    auto q = [](float v) { return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v / 32.0f)) & 0xffffffff); };
    return q(c.player.pos.x) | q(c.player.pos.y) << 32;
}

// The frames a run of `level` may last under `settings`.
int64_t frame_limit_of(int level, const SolveSettings &settings) {
    // A limit given in the settings overrides the level's pass time altogether.
    if (settings.frame_limit > 0) return settings.frame_limit;
    const LevelEntry &entry = level_table()[level];
    const double fps = frames_per_second(settings.hand);
    if (entry.pass_time <= 0) return static_cast<int64_t>(60 * fps);
    // One frame less than the share allows, so the run ends strictly inside it. A pass time of 20
    // s with a share of 0.8 at 60 frames a second gives 960 - 1 = 959 frames.
    return static_cast<int64_t>(std::floor(entry.pass_time * settings.frame_budget_share * fps)) - 1;
}

// The beam search from the game as it stands at a run's start, with the hand
// as `stroke` left it. Returns the mouse motion of every frame up to the one
// that touches the finish, or nothing. The game's player is left as it was.
bool search_run(Game &game, int level, const SolveSettings &settings, const Stroke &stroke, std::vector<Vector2> &mouse,
                SolveResult &result) {
    // The search steps candidates through the live game's player, so the start is saved here and
    // put back on both ways out.
    const Player start_player = game.player;
    const HandLimits &hand = settings.hand;
    const Route route = make_route(authored_route(level));
    // `back()` needs a route with at least one point.
    result.route_length = route.at.back();
    const int64_t frame_limit = frame_limit_of(level, settings);
    // Also the length of every decision, so it must not exceed the size of `Candidate::steps`.
    const int pattern = std::clamp(hand.hold_frames, 1, MAX_HOLD_FRAMES);

    // Generation g holds the candidates kept after g decisions. All generations stay in memory,
    // because `parent` is an index into the one before and the way back at the end follows it.
    std::vector<std::vector<Candidate>> generations;
    Candidate first;
    first.player = start_player;
    first.stroke = stroke;
    generations.push_back({first});
    bool finished = false;
    // A decision starts only when all its frames fit the limit. With a limit of 959 and decisions
    // of 8 frames, the last one begins at frame 944 and ends at 952.
    for (int64_t frames = 0; frames + pattern <= frame_limit && !finished; frames += pattern) {
        // This reference points into `generations`, so it must not be used after the `push_back`
        // at the end of the round, which may move the elements.
        const std::vector<Candidate> &beam = generations.back();
        std::vector<Candidate> next;
        next.reserve(beam.size() * std::size(TARGET_SHARES) * std::size(TARGET_SHARES));
        for (size_t b = 0; b < beam.size(); ++b) {
            for (float share_x : TARGET_SHARES) {
                for (float share_y : TARGET_SHARES) {
                    const float tx = share_x * hand.max_motion, ty = share_y * hand.max_motion;
                    Candidate c = beam[b];
                    c.parent = static_cast<int>(b);
                    c.finish_frame = -1;
                    // Every child starts from its parent's player; without this it would carry on
                    // from where the previous sibling stopped.
                    game.player = c.player;
                    bool within_limits = true;
                    for (int f = 0; f < pattern; ++f) {
                        // The motion ramps instead of jumping. From rest toward 10 with a change
                        // limit of 3, the frames are 3, 6, 9, 10, and then 10 until the decision
                        // ends.
                        Vector2 m{toward(c.stroke.mouse.x, tx, hand), toward(c.stroke.mouse.y, ty, hand)};
                        if (!advance_stroke(c.stroke, m, hand)) {
                            within_limits = false;
                            break;
                        }
                        c.steps[f] = m;
                        // A fresh input each frame, so that nothing but the mouse motion acts on
                        // the step.
                        game.input = Input{};
                        game.input.mouse_delta = m;
                        update_player(game, hand.frame_time);
                        if (game.player.dead) break;
                        // The drawn body stays clear of the spikes, not only its sample points.
                        if (!body_clear_of_spikes(game.loaded_level, game.player.pos)) {
                            // Marked dead by hand, so that the test after the loop drops it like
                            // any other death. As this comes before the finish test, a frame that
                            // overlaps a spike never counts as a finish.
                            game.player.dead = true;
                            break;
                        }
                        if (game.player.finished) {
                            c.finish_frame = f;
                            break;
                        }
                    }
                    c.player = game.player;
                    if (!within_limits || c.player.dead) continue;
                    // Measured once per decision, starting from the parent's segment. The default
                    // window therefore lets a candidate move on by two segments at most in one
                    // decision, and never back.
                    Standing s = stand(route, c.segment, c.player.pos);
                    c.segment = s.segment;
                    c.progress = s.progress;
                    c.score = route_score(s, c.player, settings.lookahead_seconds);
                    if (c.finish_frame >= 0) c.score = 1e9f - static_cast<float>(c.finish_frame);
                    next.push_back(c);
                }
            }
        }
        // Every child died or broke the hand's limits. `finished` is still false, so the search
        // reports failure.
        if (next.empty()) break;
        // Equal scores keep the order in which they were made, which the same replay from the same
        // settings depends on.
        std::stable_sort(next.begin(), next.end(),
                         [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
        std::vector<Candidate> kept;
        std::unordered_set<uint64_t> cells;
        std::unordered_map<uint64_t, int> places;
        for (const Candidate &c : next) {
            // Best first, so the candidate that claims a cell is the best one in it. A cell stays
            // claimed even if the cap per place then drops its candidate.
            if (!cells.insert(cell_of(c)).second) continue;
            // A few candidates per place: the beam spreads out instead of
            // piling up against one obstacle.
            if (++places[place_of(c)] > settings.per_place) continue;
            kept.push_back(c);
            if (static_cast<int>(kept.size()) >= settings.beam_width) break;
        }
        // `kept` is not empty here: the first candidate meets no claimed cell, and it passes the
        // cap when `per_place` is at least 1. The maximum runs over all settings tried, since they
        // share one `result`.
        result.best_progress = std::max<double>(result.best_progress, kept.front().progress);
        if (settings.verbose) {
            const Player &p = kept.front().player;
            std::fprintf(stderr, "frame %lld: %zu kept, progress %.0f, body (%.0f, %.0f), velocity (%.0f, %.0f)\n",
                         static_cast<long long>(frames + pattern), kept.size(), kept.front().progress, p.pos.x, p.pos.y,
                         -p.vel_x, -p.vel_y);
        }
        // A finisher's score is close to 1e9, far above route scores, so it sorts to the front and
        // looking there is enough.
        finished = kept.front().finish_frame >= 0;
        generations.push_back(std::move(kept));
    }
    game.player = start_player;
    if (!finished) return false;

    // Back from the finishing candidate to the first pattern.
    mouse.clear();
    // Index 0 is the finisher at the front of the last generation. The walk stops before
    // generation 0, the root, which has no steps. Frames are collected last to first and reversed
    // at the end: three decisions of 8 frames with `finish_frame` 2 in the last give 3 + 8 + 8 =
    // 19.
    int index = 0;
    for (size_t g = generations.size() - 1; g > 0; --g) {
        const Candidate &c = generations[g][index];
        // Steps after the finishing frame were never filled in, so only the frames up to and
        // including it count.
        int count = c.finish_frame >= 0 ? c.finish_frame + 1 : pattern;
        for (int f = count - 1; f >= 0; --f) mouse.push_back(c.steps[f]);
        index = c.parent;
    }
    std::reverse(mouse.begin(), mouse.end());
    return true;
}

// Tries a few settings in a fixed order, wider beams last.
bool search_run_widening(Game &game, int level, const SolveSettings &base, const Stroke &stroke,
                         std::vector<Vector2> &mouse, SolveResult &result) {
    for (int widen : {1, 3}) {
        // 1 << 20 is more than the widest beam the command line allows (3 times 100000), so that
        // pass is stopped by the beam width and not by the cap.
        for (int per_place : {1 << 20, base.per_place}) {
            SolveSettings settings = base;
            settings.beam_width = base.beam_width * widen;
            settings.per_place = per_place;
            if (search_run(game, level, settings, stroke, mouse, result)) return true;
        }
    }
    return false;
}

// `pressed` is a mask with one bit per button, as in `1u << BUTTON_ENTER`.
void add_frame(Replay &replay, float frame_time, Vector2 mouse, uint32_t pressed = 0) {
    FrameSpan span;
    span.input.dt = frame_time;
    span.input.mouse = mouse;
    span.input.pressed = pressed;
    replay.frames.push_back(span);
}

} // namespace

// `sim_begin` brings the game to the start of the level and the search works on that state. The
// finished replay is not played here; the caller has to check it. `found` is set last, so an early
// return reports failure but keeps the progress reached.
SolveResult solve_level(int level, const SolveSettings &settings) {
    SolveResult result;
    Replay replay;
    replay.start.kind = StartKind::level;
    replay.start.level = level;
    replay.save.sensitivity = PROOF_SENSITIVITY;
    Simulation sim;
    if (!sim_begin(sim, replay)) return result;
    std::vector<Vector2> mouse;
    if (!search_run_widening(sim.game, level, settings, Stroke{}, mouse, result)) return result;

    const float frame_time = settings.hand.frame_time;
    for (Vector2 m : mouse) add_frame(replay, frame_time, m);
    const LevelEntry &entry = level_table()[level];
    const bool final_level = is_final_level(entry);
    // The final level is confirmed: back to the level list with the game completed.
    if (final_level) add_frame(replay, frame_time, mouse.back(), 1u << BUTTON_ENTER);
    // The expected length is that of the run alone. The confirm frame added for the final level
    // comes after the finish and is not counted.
    replay.expect.check_runs = true;
    replay.expect.runs.push_back(
        ExpectedRun{final_level ? Outcome::finished : Outcome::passed, static_cast<int64_t>(mouse.size())});
    if (final_level) {
        replay.expect.check_progress = true;
        replay.expect.progress_code = entry.reward_code;
    }
    result.found = true;
    result.frames = static_cast<int64_t>(mouse.size());
    result.replay = replay;
    return result;
}

// One simulation and one stroke last through the whole game. Each level is searched from the live
// state, then played for real, so the next search starts from what the game has actually become,
// with the hand still moving as it was.
SolveResult solve_whole_game(const SolveSettings &settings) {
    SolveResult result;
    Replay replay;
    replay.start.kind = StartKind::title;
    replay.save.sensitivity = PROOF_SENSITIVITY;
    Simulation sim;
    if (!sim_begin(sim, replay)) return result;
    const HandLimits &hand = settings.hand;
    Stroke stroke;
    // Set one full hold back, so the hand is free to decide at frame 0.
    int64_t last_decision = -hand.hold_frames; // the frame the latest decision began
    auto frame = [&](Vector2 mouse, uint32_t pressed) {
        // The change has to be taken before `advance_stroke`, which overwrites `stroke.mouse`.
        Vector2 change{mouse.x - stroke.mouse.x, mouse.y - stroke.mouse.y};
        if (change.x != 0 || change.y != 0) last_decision = stroke.frame;
        advance_stroke(stroke, mouse, hand);
        add_frame(replay, hand.frame_time, mouse, pressed);
        sim_step(sim, replay.frames.back().input);
    };
    // The hand keeps its stroke until its latest decision has been held long enough.
    auto hold = [&] {
        while (stroke.frame - last_decision < hand.hold_frames) frame(stroke.mouse, 0);
    };
    // The mouse comes to rest again, as fast as the hand may let it, and stays a while.
    auto settle = [&] {
        // Slowing down is a decision of its own, so the previous one is held out first. From a
        // motion of 5 with a change limit of 2 the frames are 3, 1, 0, and with a hold of 8 five
        // frames of rest follow.
        hold();
        if (stroke.mouse.x != 0 || stroke.mouse.y != 0) last_decision = stroke.frame;
        // Ends only if the change limit is above zero. `toward` stops at 0 and never crosses it,
        // so no axis reverses here and the result of `advance_stroke` needs no check.
        while (stroke.mouse.x != 0 || stroke.mouse.y != 0) {
            Vector2 m{toward(stroke.mouse.x, 0, hand), toward(stroke.mouse.y, 0, hand)};
            add_frame(replay, hand.frame_time, m, 0);
            advance_stroke(stroke, m, hand);
            sim_step(sim, replay.frames.back().input);
        }
        hold();
    };
    frame(stroke.mouse, 1u << BUTTON_ENTER); // "Start"
    frame(stroke.mouse, 1u << BUTTON_DOWN);  // from "BACK" to "LEVEL 0"
    frame(stroke.mouse, 1u << BUTTON_ENTER);
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        std::vector<Vector2> mouse;
        // The search gets the current stroke, so its first motion follows from the last menu frame
        // and earlier reversals still count against the limit.
        if (!search_run_widening(sim.game, level, settings, stroke, mouse, result)) return result;
        const int64_t run_start = stroke.frame;
        // The search has already held these motions to the limits from this same stroke, so
        // `advance_stroke` only keeps the record up to date.
        for (Vector2 m : mouse) {
            add_frame(replay, hand.frame_time, m, 0);
            advance_stroke(stroke, m, hand);
            sim_step(sim, replay.frames.back().input);
        }
        const int64_t pattern = std::clamp(hand.hold_frames, 1, MAX_HOLD_FRAMES);
        // The run's last decision may have been cut short by the finish, so its first frame is
        // worked out for `hold`. A run from frame 100 with 19 frames and decisions of 8 gives 100
        // + 18 / 8 * 8 = 116.
        last_decision = run_start + (static_cast<int64_t>(mouse.size()) - 1) / pattern * pattern;
        const bool final_level = level == FINAL_LEVEL_INDEX;
        replay.expect.runs.push_back(
            ExpectedRun{final_level ? Outcome::finished : Outcome::passed, static_cast<int64_t>(mouse.size())});
        // Counts the runs only, not the frames spent in menus or settling.
        result.frames += static_cast<int64_t>(mouse.size());
        frame(stroke.mouse, 1u << BUTTON_ENTER); // the confirm: back to the level list
        settle();
        frame(stroke.mouse, 1u << BUTTON_DOWN); // the next row (after "THE END", "BACK")
        frame(stroke.mouse, 1u << BUTTON_ENTER);
    }
    frame(stroke.mouse, 0); // the title, drawn once: it now reads "Zantu"
    // Switched on only now, because each run's entry was added after the run had been played.
    replay.expect.check_runs = true;
    replay.expect.check_progress = true;
    replay.expect.progress_code = level_table()[FINAL_LEVEL_INDEX].reward_code;
    result.found = true;
    result.replay = replay;
    return result;
}

std::vector<std::vector<Vector2>> body_paths(const Replay &replay) {
    std::vector<std::vector<Vector2>> paths;
    Simulation sim;
    if (!sim_begin(sim, replay)) return paths;
    // `run_count` is the number of runs already ended, so it serves as the index of the run under
    // way. Frames outside a run add nothing.
    auto record = [&] {
        if (!sim.in_run) return;
        const auto run = static_cast<size_t>(sim.run_count);
        if (paths.size() < run + 1) paths.resize(run + 1);
        paths[run].push_back(sim.game.player.pos);
    };
    // The position before the first frame, for a replay that starts directly in a level.
    record();
    for (const FrameSpan &span : replay.frames) {
        for (int64_t i = 0; i < span.count; ++i) {
            // A step can end a run and raise the count. If run 0 ends, the count goes from 0 to 1,
            // and the last position must still go to `paths[0]`, which `record` would no longer
            // do.
            const auto runs_before = static_cast<size_t>(sim.run_count);
            sim_step(sim, span.input);
            if (static_cast<size_t>(sim.run_count) > runs_before) {
                // The frame that ended the run still belongs to it.
                if (paths.size() < runs_before + 1) paths.resize(runs_before + 1);
                paths[runs_before].push_back(sim.game.player.pos);
            }
            record();
        }
    }
    sim_end(sim);
    // Growing the vector can leave runs without points. Once those are removed, an index is no
    // longer sure to be the run's number.
    std::erase_if(paths, [](const std::vector<Vector2> &p) { return p.empty(); });
    return paths;
}

// Infinite when there are no paths, so a caller's "nearer than" test fails by itself.
float distance_to_paths(Vector2 point, const std::vector<std::vector<Vector2>> &paths) {
    float best = INFINITY;
    for (const std::vector<Vector2> &path : paths) {
        for (size_t i = 0; i < path.size(); ++i) {
            // The last point is paired with itself, a segment of zero length, so a path of one
            // point is measured too.
            Vector2 a = path[i], b = i + 1 < path.size() ? path[i + 1] : path[i];
            float dx = b.x - a.x, dy = b.y - a.y;
            float length2 = dx * dx + dy * dy;
            float t = length2 > 0 ? std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / length2, 0.0f, 1.0f) : 0;
            best = std::min(best, std::hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy)));
        }
    }
    return best;
}

// Samples the centre and nine points on each side. As they all belong to the rectangle, the result
// is never below the true distance, but a path passing between samples can give a little more. On
// an 80 x 40 rectangle the samples lie 10 apart along the top and 5 apart down the sides.
float distance_to_paths(const Rectangle &r, const std::vector<std::vector<Vector2>> &paths) {
    float best = distance_to_paths(Vector2{r.x + r.width / 2, r.y + r.height / 2}, paths);
    for (int k = 0; k <= 8; ++k) {
        const float f = static_cast<float>(k) / 8.0f;
        const Vector2 outline[4] = {{r.x + f * r.width, r.y},
                                    {r.x + f * r.width, r.y + r.height},
                                    {r.x, r.y + f * r.height},
                                    {r.x + r.width, r.y + f * r.height}};
        for (Vector2 p : outline) best = std::min(best, distance_to_paths(p, paths));
    }
    return best;
}
