// check.cpp: the level figures of check.hpp, measured by playing the game.
#include "check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "gameplay.hpp"
#include "playtest.hpp"
#include "rendering.hpp"
#include "runner.hpp"
#include "solve.hpp"

namespace {

constexpr double LENS_PI = 3.14159265358979323846;
// World units across the whole layer the lens samples.
constexpr double LAYER_WIDTH = VIRTUAL_WIDTH / static_cast<double>(CAMERA_ZOOM);
constexpr double LAYER_HEIGHT = VIRTUAL_HEIGHT / static_cast<double>(CAMERA_ZOOM);
// Points along each edge of the screen for the outline of the view in the world.
constexpr int OUTLINE_STEPS = 256;

// The sine of half the aperture. It scales a screen distance, 1 at the middle of an edge, to the
// argument of asin in screen_to_layer. For an aperture of 90 degrees it would be 0.7071, and the
// middle of an edge would sample asin(0.7071) / pi = 0.25 of the layer away from the centre.
double lens_max_factor() { return std::sin(0.5 * static_cast<double>(LENS_APERTURE_DEGREES) * LENS_PI / 180.0); }

// The layer offset (in layer sizes, centre 0) that the screen point xy samples
// (screen edges at +-1): along xy, asin(|xy| maxFactor) / pi from the centre.
void screen_to_layer(double x, double y, double &u, double &v) {
    double d = std::sqrt(x * x + y * y);
    // The centre has no direction, and the divisions by d below would be 0 / 0.
    if (d == 0) {
        u = v = 0;
        return;
    }
    // asin takes at most 1, and d reaches sqrt(2) in the corners, so the factor may be at most 1 /
    // sqrt(2): an aperture of up to 90 degrees.
    double r = std::asin(d * lens_max_factor()) / LENS_PI;
    u = r * x / d;
    v = r * y / d;
}

// The edge of the view in world units. The points are offsets from the focus, so one outline
// serves every frame; the half extents give a quick test before the exact one.
struct Outline {
    std::vector<Vector2> points; // relative to the focus, around the screen's edge
    float half_width = 0, half_height = 0;
};

const Outline &view_outline() {
    // Built on the first call and kept, since the lens and the layer size are constants.
    static const Outline outline = [] {
        Outline o;
        // The first corner is repeated at the end, so that side + 1 is valid for the last side as
        // well.
        const double corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < OUTLINE_STEPS; ++k) {
                // f stops short of 1: the far corner of a side is the first point of the next, so
                // no point comes twice in the ring of 4 x 256.
                double f = static_cast<double>(k) / OUTLINE_STEPS;
                double x = corners[side][0] + f * (corners[side + 1][0] - corners[side][0]);
                double y = corners[side][1] + f * (corners[side + 1][1] - corners[side][1]);
                double u = 0, v = 0;
                screen_to_layer(x, y, u, v);
                Vector2 p{static_cast<float>(u * LAYER_WIDTH), static_cast<float>(v * LAYER_HEIGHT)};
                o.points.push_back(p);
                o.half_width = std::max(o.half_width, std::fabs(p.x));
                o.half_height = std::max(o.half_height, std::fabs(p.y));
            }
        return o;
    }();
    return outline;
}

// Twice the signed area of the triangle o, a, b: the sign tells on which side of the line o-a the
// point b lies, and 0 means on it. For o (0, 0), a (1, 0), b (0, 1) it is 1. The floats are
// widened before the subtraction, so that nearly collinear points keep their sign.
double cross(Vector2 o, Vector2 a, Vector2 b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// The segments meet when each has its ends on opposite sides of the other's line; an end exactly
// on the line counts as meeting. When all four products are 0 the segments share a line, and their
// ranges in x and y must overlap too: (0,0)-(1,0) and (2,0)-(3,0) pass the sign tests, but 1 < 2
// rules them out.
bool segments_cross(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0) != (d2 > 0) || d1 == 0 || d2 == 0) && ((d3 > 0) != (d4 > 0) || d3 == 0 || d4 == 0) &&
           !(d1 == 0 && d2 == 0 && d3 == 0 && d4 == 0 &&
             (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
              std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y)));
}

float distance_to_segment(Vector2 p, Vector2 a, Vector2 b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    // t is where the foot of the perpendicular falls, 0 at a and 1 at b; the clamp makes a point
    // beyond an end measure to that end. With a (0, 0), b (4, 0) and p (5, 3), t is 20 / 16,
    // clamped to 1, and the distance is sqrt(1 + 9). A segment of no length is treated as the
    // point a.
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return static_cast<float>(std::sqrt(ex * ex + ey * ey));
}

// Inside means on the same side of all three edges. Both signs are accepted because the corners
// may run either way round, and a point on an edge counts as inside.
bool inside_triangle(Vector2 p, const Spike &s) {
    double a = cross(s.p1, s.p2, p), b = cross(s.p2, s.p3, p), c = cross(s.p3, s.p1, p);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// The hazard's outline as a closed polygon.
std::vector<Vector2> hazard_polygon(const Level &level, HazardRef hazard) {
    // The corners go round the shape in order and the first is not repeated; whoever walks the
    // edges joins the last corner to the first.
    switch (hazard.kind) {
    case HazardKind::spike: {
        const Spike &s = level.spikes[hazard.index];
        return {s.p1, s.p2, s.p3};
    }
    case HazardKind::lava: {
        const Rectangle &r = level.lava[hazard.index];
        return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    }
    }
    return {};
}

// The game as played by a replay, frame by frame.
struct Trace {
    // Both vectors are indexed by the frame of the replay, counted from its very first frame,
    // which is also how check_proof uses a run's first_frame.
    std::vector<Vector2> pos;   // the body after each frame
    std::vector<Vector2> focus; // the camera focus each frame is drawn with
    std::vector<RunRecord> runs;
};

Trace trace_replay(const Replay &replay) {
    Trace trace;
    Simulation sim;
    // A replay that cannot begin gives an empty trace; check_proof sees no runs in it and returns
    // early.
    if (!sim_begin(sim, replay)) return trace;
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count; ++i) {
            sim_step(sim, span.input);
            trace.pos.push_back(sim.game.player.pos);
            trace.focus.push_back(sim.game.player.camera_focus);
        }
    sim_end(sim);
    trace.runs = sim.runs;
    return trace;
}

// A replay that starts the level directly and leaves the hand idle: one span of `frames` equal
// frames in which only the frame time is set. idle_runs adds the carried aim to it.
Replay level_start(int level, float frame_time, int64_t frames) {
    Replay replay;
    replay.start.kind = StartKind::level;
    replay.start.level = level;
    replay.save.sensitivity = PROOF_SENSITIVITY;
    FrameSpan span;
    span.count = frames;
    span.input.dt = frame_time;
    replay.frames.push_back(span);
    return replay;
}

// Rounds up, so the frames cover at least `seconds`: 1.1 s in frames of 0.25 s is 4.4, so 5. The
// small subtraction keeps a quotient that should be whole, but comes out a hair above, from
// gaining a frame.
int64_t frames_in(double seconds, float frame_time) {
    return static_cast<int64_t>(std::ceil(seconds / static_cast<double>(frame_time) - 1e-9));
}

std::string format(const char *pattern, double a, double b = 0, double c = 0) {
    // Longer text is cut to 199 characters by snprintf, not written past the end.
    char text[200];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

} // namespace

const char *hazard_kind_name(HazardKind kind) {
    switch (kind) {
    case HazardKind::spike: return "spike";
    case HazardKind::lava: return "lava";
    }
    return "?";
}

std::string hazard_name(HazardRef hazard) {
    // A negative index is a reference that was never set, as when a level has no hazards.
    if (hazard.index < 0) return "none";
    return std::string(hazard_kind_name(hazard.kind)) + " " + std::to_string(hazard.index);
}

// 0 anywhere inside the spike or on its edge, otherwise the distance to the nearest of the three
// sides. The inside test must come first, since the distance to the sides alone would be positive
// for a point within.
float distance_to_spike(Vector2 point, const Spike &spike) {
    if (inside_triangle(point, spike)) return 0;
    return std::min({distance_to_segment(point, spike.p1, spike.p2), distance_to_segment(point, spike.p2, spike.p3),
                     distance_to_segment(point, spike.p3, spike.p1)});
}

// How far the body's circle reaches into the spike it enters deepest, 0 when it touches none. With
// the centre inside a spike the distance is 0, so the result is the whole radius and can be no
// more.
float spike_overlap(const Level &level, Vector2 pos) {
    float deepest = 0;
    for (const Spike &spike : level.spikes) {
        const SpikeBounds b = spike_bounds(spike);
        // A centre farther than the radius outside the spike's bounds cannot overlap it, so the
        // exact distance is worked out for close spikes only.
        if (pos.x < b.left - BODY_RADIUS || pos.x > b.right + BODY_RADIUS || pos.y < b.top - BODY_RADIUS ||
            pos.y > b.bottom + BODY_RADIUS)
            continue;
        deepest = std::max(deepest, BODY_RADIUS - distance_to_spike(pos, spike));
    }
    return deepest;
}

float distance_to_rectangle(Vector2 point, const Rectangle &r) {
    // On each axis at most one of the two gaps is positive, and both are negative between the
    // sides, where the 0 wins. For a rectangle from (10, 0) to (30, 10) and the point (6, 13) the
    // gaps are 4 and 3, so the distance is 5; inside, it is 0.
    double dx = std::max({static_cast<double>(r.x) - point.x, 0.0, static_cast<double>(point.x) - (r.x + r.width)});
    double dy = std::max({static_cast<double>(r.y) - point.y, 0.0, static_cast<double>(point.y) - (r.y + r.height)});
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float distance_to_hazard(Vector2 point, const Level &level, HazardRef hazard) {
    switch (hazard.kind) {
    case HazardKind::spike: return distance_to_spike(point, level.spikes[hazard.index]);
    case HazardKind::lava: return distance_to_rectangle(point, level.lava[hazard.index]);
    }
    // Infinity never wins a search for the smallest distance.
    return std::numeric_limits<float>::infinity();
}

// A tie keeps the hazard met first, in the order of HAZARD_KINDS and then by index. A level with
// no hazards keeps the infinite distance, which level_failures then finds far enough from the
// start.
NearestHazard nearest_hazard(const Level &level, Vector2 point) {
    NearestHazard nearest;
    nearest.distance = std::numeric_limits<float>::infinity();
    for (HazardKind kind : HAZARD_KINDS) {
        const int count = static_cast<int>(hazard_count(level, kind));
        for (int k = 0; k < count; ++k) {
            HazardRef h{kind, k};
            float d = distance_to_hazard(point, level, h);
            if (d < nearest.distance) nearest = {h, d};
        }
    }
    return nearest;
}

bool point_in_lensed_view(Vector2 focus, Vector2 point) {
    // The inverse of the lens: the layer offset (u, v) is sampled by the screen
    // point along it at sin(pi r) / maxFactor, r = |(u, v)|, while r < 1/2.
    double u = (static_cast<double>(point.x) - focus.x) / LAYER_WIDTH;
    double v = (static_cast<double>(point.y) - focus.y) / LAYER_HEIGHT;
    double r = std::sqrt(u * u + v * v);
    // The focus itself is always in view; the division by r below could not handle it.
    if (r == 0) return true;
    // Past half a layer the sine falls again and would fold far points back onto the screen: r =
    // 0.9 would land where r = 0.1 does.
    if (r >= 0.5) return false;
    // The factor from layer offset to screen position: u * k and v * k are the screen coordinates,
    // whose edges are at +-1.
    double k = std::sin(LENS_PI * r) / (lens_max_factor() * r);
    return std::fabs(u * k) <= 1.0 && std::fabs(v * k) <= 1.0;
}

// Goes from the cheap tests to the dear one: bounding boxes, then corners in view, then the focus
// inside the shape, then edge against edge. The later tests matter for big shapes, which can cover
// part of the view with every corner outside it.
bool hazard_in_lensed_view(Vector2 focus, const Level &level, HazardRef hazard) {
    const Outline &outline = view_outline();
    std::vector<Vector2> shape = hazard_polygon(level, hazard);
    float min_x = shape[0].x, max_x = shape[0].x, min_y = shape[0].y, max_y = shape[0].y;
    for (Vector2 p : shape) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    // The extra unit on each side leaves room for float rounding, so that a shape just touching
    // the view goes on to the exact tests.
    if (max_x < focus.x - outline.half_width - 1 || min_x > focus.x + outline.half_width + 1 ||
        max_y < focus.y - outline.half_height - 1 || min_y > focus.y + outline.half_height + 1)
        return false;
    for (Vector2 p : shape)
        if (point_in_lensed_view(focus, p)) return true;
    // The view holds the focus: a shape around it is in view.
    if (distance_to_hazard(focus, level, hazard) == 0) return true;
    // Otherwise an edge of the shape crosses the edge of the view.
    const size_t n = outline.points.size();
    for (size_t i = 0; i < shape.size(); ++i) {
        Vector2 a = shape[i], b = shape[(i + 1) % shape.size()];
        // Each edge of the shape is tried against all pieces of the outline, up to 4 x 1024 pairs
        // for a lava rectangle; this is why the early returns above matter for a function called
        // once a frame for each nearby hazard.
        for (size_t k = 0; k < n; ++k) {
            Vector2 c{focus.x + outline.points[k].x, focus.y + outline.points[k].y};
            Vector2 d{focus.x + outline.points[(k + 1) % n].x, focus.y + outline.points[(k + 1) % n].y};
            if (segments_cross(a, b, c, d)) return true;
        }
    }
    return false;
}

// Measures the embedded document of the level table, not the authored source. `level` is used as
// an index unchecked, so it must be a valid one.
Level table_level(int level) {
    Level parsed;
    parse_level(level_table()[level].document, parsed);
    return parsed;
}

bool limits_for_frame_time(float frame_time, HandLimits &limits) {
    // The comparison is exact on purpose: a frame time counts as known only if it is the very same
    // float as in the limits. On false `limits` is left as it was.
    for (const HandLimits &known : {SLOW_HAND_60, SLOW_HAND_144})
        if (frame_time == known.frame_time) {
            limits = known;
            return true;
        }
    return false;
}

std::vector<IdleRun> idle_runs(int level, float frame_time) {
    std::vector<IdleRun> runs;
    // k = -1 is the fresh start with no aim; the other rounds carry an aim, spread evenly round
    // the circle. With 8 directions k = 3 would be 135 degrees.
    for (int k = -1; k < CARRIED_AIM_DIRECTIONS; ++k) {
        Replay replay = level_start(level, frame_time, frames_in(IDLE_SECONDS, frame_time));
        IdleRun run;
        run.frame_time = frame_time;
        if (k >= 0) {
            run.carried = true;
            run.angle_degrees = 360.0f * static_cast<float>(k) / CARRIED_AIM_DIRECTIONS;
            double a = run.angle_degrees * LENS_PI / 180.0;
            replay.carry_aim = true;
            replay.aim_offset = {static_cast<float>(CARRIED_AIM_LENGTH * std::cos(a)),
                                 static_cast<float>(CARRIED_AIM_LENGTH * std::sin(a))};
        }
        PlayResult result = play_replay(replay);
        run.survived = true;
        // A run that ends in any other way than death counts as survived. The time of death comes
        // from the frame count: 90 frames at 1/60 s are 1.5 s.
        for (const RunRecord &r : result.runs)
            if (r.outcome == Outcome::died) {
                run.survived = false;
                run.died_after = static_cast<double>(r.frames) * frame_time;
            }
        runs.push_back(run);
    }
    return runs;
}

std::string idle_name(const IdleRun &run) {
    if (!run.carried) return "fresh";
    return format("aim %.0f at %.0f°", CARRIED_AIM_LENGTH, run.angle_degrees);
}

// Unrolls the spans into one entry per frame, so that entry i is the input of frame i in a Trace;
// check_proof indexes both with the same numbers.
std::vector<FrameInput> replay_frames(const Replay &replay) {
    std::vector<FrameInput> frames;
    for (const FrameSpan &span : replay.frames)
        frames.insert(frames.end(), static_cast<size_t>(span.count), span.input);
    return frames;
}

// Measures the mouse motion frame by frame, each axis by itself, for hand_failures to judge.
// `window` is the length in frames over which the peak of reversals is counted. With no frames the
// figures keep their defaults.
HandFigures hand_figures(const std::vector<FrameInput> &frames, int window) {
    HandFigures hand;
    hand.frames = static_cast<int64_t>(frames.size());
    if (frames.empty()) return hand;
    hand.frame_time = frames[0].dt;
    std::vector<int> reversal_frames[2];
    int last_sign[2] = {0, 0};        // of the motion, the last frame that had any
    int last_change_sign[2] = {0, 0}; // of the change, the frame before
    // Starts at rest, so the motion of the very first frame counts in full as a change.
    float last[2] = {0, 0};
    int64_t last_decision = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameInput &in = frames[i];
        hand.seconds += in.dt;
        if (in.dt != hand.frame_time) hand.one_frame_time = false;
        if (in.pressed != 0) hand.keys = true;
        const float motion[2] = {in.mouse.x, in.mouse.y};
        bool decision = false;
        for (int axis = 0; axis < 2; ++axis) {
            float m = motion[axis];
            // In double the difference of two floats is exact.
            double change = static_cast<double>(m) - last[axis];
            hand.max_motion = std::max(hand.max_motion, std::fabs(m));
            hand.max_change = std::max(hand.max_change, static_cast<float>(std::fabs(change)));
            int sign = (m > 0) - (m < 0);
            if (sign != 0) {
                // Frames without motion leave last_sign alone, so a pause does not hide a turn:
                // motions of 3, 0, -2 are one reversal, at the third frame.
                if (last_sign[axis] != 0 && sign != last_sign[axis])
                    reversal_frames[axis].push_back(static_cast<int>(i));
                last_sign[axis] = sign;
            }
            int change_sign = (change > MOUSE_ROUNDING) - (change < -MOUSE_ROUNDING);
            // A decision is a frame where the motion begins to grow or shrink, or switches between
            // the two; going steady is not one. With changes well above the rounding, motions 2,
            // 4, 4, 4, 2 change by +2, +2, 0, 0, -2: decisions at frames 0 and 4, a hold of 4
            // frames.
            if (change_sign != 0 && change_sign != last_change_sign[axis]) decision = true;
            last_change_sign[axis] = change_sign;
            last[axis] = m;
        }
        // Both axes share one decision, so x and y changing course in the same frame count once
        // and cannot give a hold of 0.
        if (decision) {
            int64_t at = static_cast<int64_t>(i);
            // A negative shortest_hold means that no two decisions have been seen yet.
            if (last_decision >= 0 && (hand.shortest_hold < 0 || at - last_decision < hand.shortest_hold))
                hand.shortest_hold = at - last_decision;
            last_decision = at;
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<int> &at = reversal_frames[axis];
        hand.reversals_mean[axis] = hand.seconds > 0 ? static_cast<double>(at.size()) / hand.seconds : 0;
        // The most reversals in `window` consecutive frames.
        size_t first = 0;
        // The frame numbers are in rising order, so `first` only moves forward. With a window of
        // 60 and reversals at 0, 30, 59 and 60, the last one pushes out the first, as they are 60
        // apart, and the peak is 3.
        for (size_t last_one = 0; last_one < at.size(); ++last_one) {
            while (at[last_one] - at[first] >= window) first++;
            hand.reversals_peak[axis] = std::max(hand.reversals_peak[axis], static_cast<int>(last_one - first + 1));
        }
    }
    return hand;
}

// The tolerance for rounding is the one hand_figures uses to tell a change from none.
bool change_within_limit(float change, const HandLimits &limits) {
    return change <= limits.max_change + MOUSE_ROUNDING;
}

// One message for each limit broken; an empty list means that the hand keeps them all. Keys are
// not looked at here but in proof_failures.
std::vector<std::string> hand_failures(const HandFigures &hand, const HandLimits &limits, float sensitivity) {
    std::vector<std::string> failures;
    if (sensitivity != PROOF_SENSITIVITY)
        failures.push_back(format("sensitivity %g, not %g", sensitivity, PROOF_SENSITIVITY));
    // Every frame must have the very frame time the limits were made for, since they are given per
    // frame.
    if (!hand.one_frame_time || hand.frame_time != limits.frame_time)
        failures.push_back(format("frame times other than 1/%.0f s", 1.0 / limits.frame_time));
    if (hand.max_motion > limits.max_motion)
        failures.push_back(format("mouse motion of %g px in a frame, above %g", hand.max_motion, limits.max_motion));
    if (!change_within_limit(hand.max_change, limits))
        failures.push_back(format("mouse motion changes by %g px from one frame to the next, above %g", hand.max_change,
                                  limits.max_change));
    const char *axis_name[2] = {"x", "y"};
    for (int axis = 0; axis < 2; ++axis)
        if (hand.reversals_peak[axis] > limits.max_reversals)
            failures.push_back(std::string(axis_name[axis]) + format(": %.0f reversals in one second, above %.0f",
                                                                     hand.reversals_peak[axis], limits.max_reversals));
    // Negative stands for fewer than two decisions, which breaks nothing.
    if (hand.shortest_hold >= 0 && hand.shortest_hold < limits.hold_frames)
        failures.push_back(format("decisions %.0f frames apart, fewer than %.0f",
                                  static_cast<double>(hand.shortest_hold), limits.hold_frames));
    return failures;
}

// Gathers figures only; proof_failures turns them into broken rules. The replay is played three
// times: once for the trace of the first run, once with trials of a still mouse branching off, and
// once with the input cut short. Figures that are not reached keep their defaults.
ProofFigures check_proof(int level, const Replay &replay) {
    ProofFigures proof;
    proof.level = level;
    proof.sensitivity = replay.save.sensitivity;
    proof.starts_level = replay.start.kind == StartKind::level && replay.start.level == level;
    proof.pass_time = level_table()[level].pass_time;
    std::vector<FrameInput> frames = replay_frames(replay);
    const float frame_time = frames.empty() ? 1.0f / 60.0f : frames[0].dt;
    proof.limits_known = limits_for_frame_time(frame_time, proof.limits);
    // The unknown frame time is kept for the message of proof_failures.
    if (!proof.limits_known) proof.limits.frame_time = frame_time;

    Trace trace = trace_replay(replay);
    // Nothing below can be measured without a run. The outcome stays at its default.
    if (trace.runs.empty()) return proof;
    const RunRecord &run = trace.runs[0];
    proof.outcome = run.outcome;
    proof.run_seconds = run_seconds(run.run_time_ns);
    proof.share = proof.pass_time > 0 ? proof.run_seconds / proof.pass_time : 0;
    const size_t first = static_cast<size_t>(run.first_frame);
    // The run covers the frames [first, end) of the replay; the clamp keeps it within the frames
    // that were traced.
    const size_t end = std::min(first + static_cast<size_t>(run.frames), trace.pos.size());

    // Only the input of the run itself is judged, so what the hand did before it does not count.
    std::vector<FrameInput> run_input(frames.begin() + static_cast<std::ptrdiff_t>(first),
                                      frames.begin() + static_cast<std::ptrdiff_t>(end));
    proof.hand = hand_figures(run_input, frames_per_second(proof.limits));

    // The rise: y grows downward, so a low point is a large y.
    float lowest = -std::numeric_limits<float>::infinity();
    // The highest climb above the lowest point reached so far, so a fall does not count: y of 100,
    // 300, 250, 50 gives 300 - 50 = 250, while 50 followed by 300 gives 0.
    for (size_t i = first; i < end; ++i) {
        lowest = std::max(lowest, trace.pos[i].y);
        proof.rise = std::max(proof.rise, lowest - trace.pos[i].y);
    }

    // Warnings: the closest approach to each hazard, and the first frame it was in view.
    const Level parsed = table_level(level);
    for (HazardKind kind : HAZARD_KINDS) {
        const int count = static_cast<int>(hazard_count(parsed, kind));
        for (int k = 0; k < count; ++k) {
            HazardRef h{kind, k};
            Warning w;
            w.hazard = h;
            w.distance = std::numeric_limits<float>::infinity();
            size_t closest = first;
            for (size_t i = first; i < end; ++i) {
                float d = distance_to_hazard(trace.pos[i], parsed, h);
                // Strictly closer, so of equal distances the earliest frame counts as the closest
                // approach. This gives the shortest warning time.
                if (d < w.distance) {
                    w.distance = d;
                    closest = i;
                }
            }
            // Hazards never passed closely need no warning. Written as a negation, the test also
            // drops a distance that is not a number.
            if (!(w.distance <= WARNING_DISTANCE)) continue;
            w.closest_frame = static_cast<int64_t>(closest - first);
            for (size_t i = first; i <= closest; ++i)
                if (hazard_in_lensed_view(trace.focus[i], parsed, h)) {
                    w.first_seen = static_cast<int64_t>(i - first);
                    // Adds up the frames after the first sight, up to and including the closest
                    // one: seen at frame 10 and closest at frame 40 is 30 frames, 0.5 s at 1/60.
                    // Once seen, the hazard need not stay in view.
                    for (size_t j = i + 1; j <= closest; ++j) w.seconds += frames[j].dt;
                    break;
                }
            proof.warnings.push_back(w);
        }
    }

    // The drawn body clear of the spikes.
    for (size_t i = first; i < end; ++i)
        for (size_t k = 0; k < parsed.spikes.size(); ++k) {
            const float depth = BODY_RADIUS - distance_to_spike(trace.pos[i], parsed.spikes[k]);
            // Starting from 0, this records only real overlap, and keeps the spike and the frame
            // of the deepest one.
            if (depth > proof.spike_overlap) {
                proof.spike_overlap = depth;
                proof.spike_index = static_cast<int>(k);
                proof.spike_frame = static_cast<int64_t>(i - first);
            }
        }

    // Along the way.
    {
        const std::vector<std::vector<Vector2>> path{
            std::vector<Vector2>(trace.pos.begin() + static_cast<std::ptrdiff_t>(first),
                                 trace.pos.begin() + static_cast<std::ptrdiff_t>(end))};
        // A spike is measured by its first point alone, the apex in the source form, while lava
        // and colliders are measured as whole rectangles. The largest distance is kept, with the
        // index of what lies there.
        for (size_t k = 0; k < parsed.spikes.size(); ++k) {
            const float d = distance_to_paths(parsed.spikes[k].p1, path);
            if (d > proof.far_hazard) {
                proof.far_hazard = d;
                proof.far_hazard_ref = {HazardKind::spike, static_cast<int>(k)};
            }
        }
        for (size_t k = 0; k < parsed.lava.size(); ++k) {
            const float d = distance_to_paths(parsed.lava[k], path);
            if (d > proof.far_hazard) {
                proof.far_hazard = d;
                proof.far_hazard_ref = {HazardKind::lava, static_cast<int>(k)};
            }
        }
        for (size_t k = 0; k < parsed.colliders.size(); ++k) {
            const float d = distance_to_paths(parsed.colliders[k], path);
            if (d > proof.far_collider) {
                proof.far_collider = d;
                proof.far_collider_index = static_cast<int>(k);
            }
        }
    }

    // The mouse still after each whole second: the body stays in the world.
    {
        const WorldBox box = collider_box(parsed);
        const int64_t second = frames_per_second(proof.limits);
        const int64_t rest = frames_in(proof.pass_time > 0 ? proof.pass_time : IDLE_SECONDS, frame_time);
        Simulation sim;
        if (sim_begin(sim, replay)) {
            // Plays from the first frame of the replay, not of the run, so that the game is in the
            // true state when the run begins. escape_after of 0 means no escape so far; the first
            // one ends the search.
            for (size_t i = 0; i < end && proof.escape_after == 0; ++i) {
                sim_step(sim, frames[i]);
                // Trials start only at whole seconds of the run: with first = 10 and 60 frames a
                // second, the first is after frame 69, as 70 - 10 = 60.
                if (i < first || (i + 1 - first) % static_cast<size_t>(second) != 0) continue;
                // Put aside because the trial below runs on this same simulation. Both must be
                // restored before the next sim_step, or the rest of the replay would go on from
                // where the trial ended.
                const Player kept = sim.game.player;
                const Input input = sim.game.input;
                for (int64_t f = 0; f < rest; ++f) {
                    // Cleared before every update, so that no motion of the replay's last frame,
                    // or left by the update before, moves the body.
                    sim.game.input = Input{};
                    update_player(sim.game, frame_time);
                    const Player &p = sim.game.player;
                    // Death or the finish ends the trial, and neither is an escape.
                    if (p.dead || p.finished) break;
                    if (outside_world(box, p.pos)) {
                        proof.escape_after = static_cast<int>((i + 1 - first) / static_cast<size_t>(second));
                        proof.escape_at = p.pos;
                        break;
                    }
                }
                sim.game.player = kept;
                sim.game.input = input;
            }
            sim_end(sim);
        }
    }

    // Needs the hand: the first second of input, then the mouse still for the whole pass time.
    Replay still = replay;
    // The copy keeps the replay's start and settings, and only its input is replaced.
    still.frames.clear();
    const int64_t moving =
        std::min<int64_t>(frames_in(STILL_HAND_AFTER, frame_time), static_cast<int64_t>(frames.size()));
    for (int64_t i = 0; i < moving; ++i) still.frames.push_back(FrameSpan{1, frames[static_cast<size_t>(i)]});
    FrameSpan rest;
    // Fills up to the pass time and two frames beyond, less the frames already moved. For 20 s at
    // 1/60 with 60 moving frames that is 1200 + 2 - 60 = 1142. At least one frame is kept when the
    // moving part is already longer.
    rest.count = std::max<int64_t>(1, frames_in(proof.pass_time, frame_time) + 2 - moving);
    rest.input.dt = frame_time;
    still.frames.push_back(rest);
    PlayResult still_result = play_replay(still);
    if (!still_result.runs.empty()) proof.still_outcome = still_result.runs[0].outcome;
    // A replay may hold several runs, so a pass in any of them counts, while still_outcome tells
    // of the first alone.
    for (const RunRecord &r : still_result.runs)
        if (r.outcome == Outcome::passed) proof.still_passes = true;
    return proof;
}

// Judges the figures of check_proof without playing anything. An empty list means that the proof
// holds.
std::vector<RuleFailure> proof_failures(const ProofFigures &proof) {
    std::vector<RuleFailure> failures;
    if (!proof.starts_level)
        failures.push_back({Rule::PASS, "the replay does not start level " + std::to_string(proof.level)});
    if (!proof.limits_known)
        failures.push_back(
            {Rule::HAND, format("frame time %g s: a proof runs at 1/60 or 1/144", proof.limits.frame_time)});
    // The time is compared with the limit only for a run that passed; for any other the outcome is
    // the failure.
    if (proof.outcome != Outcome::passed)
        failures.push_back({Rule::PASS, std::string("the run is ") + outcome_name(proof.outcome) + ", not passed"});
    else if (proof.share > proof.limits.pass_share)
        failures.push_back({Rule::PASS, format("the run takes %.3f s, %.1f %% of the pass time, above %.0f %%",
                                               proof.run_seconds, 100 * proof.share, 100 * proof.limits.pass_share)});
    for (const std::string &f : hand_failures(proof.hand, proof.limits, proof.sensitivity))
        failures.push_back({Rule::HAND, f});
    if (proof.hand.keys) failures.push_back({Rule::HAND, "keys pressed inside the run"});
    for (const Warning &w : proof.warnings) {
        // first_seen counts from the start of the run, so 0 is a valid first sight and only a
        // negative value means never seen.
        if (w.first_seen < 0)
            failures.push_back(
                {Rule::WARNING, hazard_name(w.hazard) + format(" (passed at %.1f units) is never in view "
                                                               "before the closest approach",
                                                               w.distance)});
        else if (w.seconds < MIN_WARNING_SECONDS)
            failures.push_back(
                {Rule::WARNING, hazard_name(w.hazard) + format(" (passed at %.1f units) is in view %.3f s before the "
                                                               "closest approach, under %.1f s",
                                                               w.distance, w.seconds, MIN_WARNING_SECONDS)});
    }
    // Any overlap at all fails. The frame becomes a time into the run: frame 90 at 1/60 s is 1.5
    // s.
    if (proof.spike_overlap > 0)
        failures.push_back(
            {Rule::SPIKE_CLEAR, format("the body's circle reaches %.1f units into spike %.0f, %.3f s "
                                       "into the run",
                                       proof.spike_overlap, proof.spike_index,
                                       static_cast<double>(proof.spike_frame) * proof.limits.frame_time)});
    if (proof.escape_after > 0)
        failures.push_back({Rule::IN_WORLD, format("with the mouse still after %.0f s the body leaves the colliders' "
                                                   "box at (%.0f, %.0f)",
                                                   proof.escape_after, proof.escape_at.x, proof.escape_at.y)});
    if (proof.far_hazard > ALONG_HAZARD)
        failures.push_back({Rule::ALONG, hazard_name(proof.far_hazard_ref) +
                                             format(" lies %.0f units from the body's path, more than %.0f",
                                                    proof.far_hazard, ALONG_HAZARD)});
    if (proof.far_collider > ALONG_COLLIDER)
        failures.push_back({Rule::ALONG, format("collider %d lies %.0f units from the body's path, more than %.0f",
                                                proof.far_collider_index, proof.far_collider, ALONG_COLLIDER)});
    if (proof.still_passes)
        failures.push_back(
            {Rule::NEEDS_HAND, format("with the mouse still after %.0f s the level still passes", STILL_HAND_AFTER)});
    return failures;
}

// The figures that need no proof: how near the closest hazard is to the start, and how a player
// who does nothing fares at both known frame rates.
LevelFigures check_level(int level) {
    LevelFigures figures;
    figures.level = level;
    Level parsed = table_level(level);
    figures.start_hazard = nearest_hazard(parsed, parsed.start);
    figures.idle_60 = idle_runs(level, SLOW_HAND_60.frame_time);
    figures.idle_144 = idle_runs(level, SLOW_HAND_144.frame_time);
    return figures;
}

std::vector<RuleFailure> level_failures(const LevelFigures &figures) {
    std::vector<RuleFailure> failures;
    if (figures.start_hazard.distance < FAIR_START_DISTANCE)
        failures.push_back({Rule::FAIR_START, hazard_name(figures.start_hazard.hazard) +
                                                  format(" is %.1f units from the start, closer than %.0f",
                                                         figures.start_hazard.distance, FAIR_START_DISTANCE)});
    // Each idle run that dies is a failure of its own, named by frame rate and aim, so one hazard
    // near the start can give many.
    for (const std::vector<IdleRun> *runs : {&figures.idle_60, &figures.idle_144})
        for (const IdleRun &run : *runs)
            if (!run.survived)
                failures.push_back({Rule::IDLE, format("an idle player at %.0f fps", 1.0 / run.frame_time) + " (" +
                                                    idle_name(run) + format(") dies after %.3f s", run.died_after)});
    return failures;
}
