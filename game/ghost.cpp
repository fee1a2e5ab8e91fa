// ghost.cpp: a ghost's run simulated, its pose at a run time, its drawing.
#include "ghost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gameplay.hpp"

namespace {

// Translucent white: it shows over the level's red and over its colliders
// alike. The layer's alpha is blended again by the lens pass and by the
// composition, so the ghost ends about 40 % opaque over the background.
constexpr Color GHOST_COLOUR{255, 255, 255, 200};
constexpr float GHOST_ARM_THICKNESS = 11.0f; // as the player's
constexpr float GHOST_BODY_RADIUS = BODY_RADIUS + 2.0f;
constexpr float GHOST_HAND_RADIUS = HAND_RADIUS;

constexpr int64_t NS_PER_HUNDREDTH = 10'000'000;

// The frame's clock as the backends advance it: the frame time rounded to whole nanoseconds.
int64_t frame_time_ns(float dt) { return static_cast<int64_t>(static_cast<double>(dt) * 1e9 + 0.5); }

// After each frame: the sample of this run time. A clock that stands still,
// or a reading behind the last, gives the later pose at the earlier time.
void note_sample(GhostSim &sim) {
    GhostSample sample{sim.clock_ns - sim.run_start_ns, sim.player.pos, sim.player.hand};
    std::vector<GhostSample> &path = sim.ghost.path;
    if (!path.empty() && path.back().run_ns >= sample.run_ns) {
        sample.run_ns = path.back().run_ns;
        path.back() = sample;
    } else {
        path.push_back(sample);
    }
}

void end_run(GhostSim &sim, GhostEnd end) {
    sim.end = end;
    sim.run_time_ns = sim.clock_ns - sim.run_start_ns;
    sim.ghost.run_time_ns = sim.run_time_ns;
}

// The shapes near the avatar: those that meet a box this far either side of
// the body (world units). The step is played on them while everything it can
// test lies NEAR_MARGIN inside the box: the body's radius, the hand's reach
// from it (a hand further than HAND_SNAP_DISTANCE comes back), room besides.
constexpr float NEAR_HALF_SIZE = 2000.0f;
constexpr float NEAR_MARGIN = 2.0f * HAND_SNAP_DISTANCE + 4.0f * BODY_RADIUS;

bool meets(const Rectangle &a, const Rectangle &b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

void make_near(GhostSim &sim, Vector2 centre) {
    const Level &all = sim.level;
    Level &near = sim.near;
    sim.near_box =
        Rectangle{centre.x - NEAR_HALF_SIZE, centre.y - NEAR_HALF_SIZE, 2 * NEAR_HALF_SIZE, 2 * NEAR_HALF_SIZE};
    near.colliders.clear();
    near.lava.clear();
    near.spikes.clear();
    near.finish = all.finish;
    near.start = all.start;
    for (const Rectangle &r : all.colliders)
        if (meets(r, sim.near_box)) near.colliders.push_back(r);
    for (const Rectangle &r : all.lava)
        if (meets(r, sim.near_box)) near.lava.push_back(r);
    for (const Spike &spike : all.spikes) {
        const auto [left, top, right, bottom] = spike_bounds(spike);
        if (meets(Rectangle{left, top, right - left, bottom - top}, sim.near_box)) near.spikes.push_back(spike);
    }
    sim.near_made = true;
}

// Whether the point lies NEAR_MARGIN inside the near box (NaN does not).
bool well_inside(const GhostSim &sim, Vector2 p, float reach) {
    const Rectangle &b = sim.near_box;
    const float m = NEAR_MARGIN + reach;
    return p.x >= b.x + m && p.x <= b.x + b.width - m && p.y >= b.y + m && p.y <= b.y + b.height - m;
}

// Whether a step from `before` to `after` tested nothing beyond the near
// shapes' reach: its candidates lie within the speeds' reach of the body's
// old place, its step-backs between those and where the body came to rest.
bool stayed_near(const GhostSim &sim, const Player &before, const Player &after, float dt) {
    const float step = dt > MAX_STEP_TIME ? MAX_STEP_TIME : dt;
    const float reach = (std::fabs(before.vel_x) + std::fabs(before.vel_y) + GRAVITY * step) * step;
    return std::isfinite(reach) && well_inside(sim, before.pos, reach) && well_inside(sim, after.pos, 0) &&
           well_inside(sim, before.hand, 0) && well_inside(sim, after.hand, 0);
}

// The gameplay step on the near shapes, or on the whole level where it reaches further.
void step_avatar(GhostSim &sim, const Input &input, float dt) {
    Player &p = sim.player;
    const float sensitivity = applied_sensitivity(sim.sensitivity);
    if (!sim.use_near) {
        move_avatar(p, sim.level, input, sensitivity, sim.captured, dt, AvatarSounds{});
        return;
    }
    if (!sim.near_made || !well_inside(sim, p.pos, NEAR_HALF_SIZE / 4)) make_near(sim, p.pos);
    const Player before = p;
    move_avatar(p, sim.near, input, sensitivity, sim.captured, dt, AvatarSounds{});
    if (stayed_near(sim, before, p, dt)) return;
    p = before;
    move_avatar(p, sim.level, input, sensitivity, sim.captured, dt, AvatarSounds{});
}

Vector2 between(Vector2 a, Vector2 b, double share) {
    return Vector2{static_cast<float>(a.x + (b.x - a.x) * share), static_cast<float>(a.y + (b.y - a.y) * share)};
}

} // namespace

bool begin_ghost_sim(GhostSim &sim, const LevelEntry &entry, const GhostStart &start) {
    sim = GhostSim{};
    sim.entry = entry;
    sim.entry.document = {}; // parsed below; the text need not outlive this
    if (!parse_level(entry.document, sim.level)) return false;
    // As reset_run leaves the avatar, with what it carries in.
    Player &p = sim.player;
    p.pos = sim.level.start;
    p.hand = p.pos;
    p.aim_offset = start.aim_offset;
    p.hand_landed = start.hand_landed;
    sim.sensitivity = start.sensitivity;
    sim.ghost.path.push_back(GhostSample{0, p.pos, p.hand});
    return true;
}

bool ghost_sim_frame(GhostSim &sim, const Input &input, float dt, bool has_clock, int64_t clock_ns) {
    if (sim.end != GhostEnd::running) return false;
    sim.clock_ns = has_clock ? clock_ns : sim.clock_ns + frame_time_ns(dt);
    sim.frames++;
    Player &p = sim.player;

    // The global keys, as handle_global_keys and the cursor key take them.
    if (is_pressed(input, BUTTON_F4)) sim.captured = true;
    if (is_pressed(input, BUTTON_ESCAPE)) { // back to the level list
        end_run(sim, GhostEnd::unfinished);
        return false;
    }
    if (is_pressed(input, BUTTON_F1)) sim.captured = !sim.captured;

    // update_player's first steps. A restart at the clock of the reset is the
    // same reset again; a later one begins another run.
    if (!p.finished) p.camera_focus = p.pos;
    if (restart_pressed(input) && !p.finished) {
        if (sim.clock_ns != sim.run_start_ns) {
            end_run(sim, GhostEnd::unfinished);
            return false;
        }
        reset_avatar(p, sim.level.start);
        sim.captured = true;
    }
    step_avatar(sim, input, dt);
    note_sample(sim);

    // The world pass: a death, or the verdict on the first finished frame.
    if (p.dead) {
        end_run(sim, GhostEnd::died);
    } else if (p.finished) {
        end_run(sim, run_passes(sim.entry, sim.clock_ns - sim.run_start_ns) ? GhostEnd::passed : GhostEnd::failed);
    } else if (sim.frames >= MAX_GHOST_FRAMES) {
        end_run(sim, GhostEnd::unfinished);
    }
    return sim.end == GhostEnd::running;
}

void ghost_pose(const Ghost &ghost, int64_t run_ns, Vector2 &pos, Vector2 &hand) {
    const std::vector<GhostSample> &path = ghost.path;
    if (path.empty()) return;
    const auto after = std::upper_bound(path.begin(), path.end(), run_ns,
                                        [](int64_t t, const GhostSample &s) { return t < s.run_ns; });
    if (after == path.begin() || after == path.end()) {
        const GhostSample &held = after == path.begin() ? path.front() : path.back();
        pos = held.pos;
        hand = held.hand;
        return;
    }
    const GhostSample &a = *(after - 1), &b = *after;
    const double share = static_cast<double>(run_ns - a.run_ns) / static_cast<double>(b.run_ns - a.run_ns);
    pos = between(a.pos, b.pos, share);
    hand = between(a.hand, b.hand, share);
}

int64_t ghost_race_time(const Game &game) {
    return game.timer.timer_running ? plat_now_ns() - game.timer.run_start : game.timer.run_time;
}

void draw_ghost(const Game &game) {
    if (game.ghost.path.empty() || game.screen != PLAYING) return;
    Vector2 pos, hand;
    ghost_pose(game.ghost, ghost_race_time(game), pos, hand);
    // The arm only between the two circles: translucent shapes drawn over
    // each other would show where they overlap.
    const float dx = hand.x - pos.x, dy = hand.y - pos.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > GHOST_BODY_RADIUS + GHOST_HAND_RADIUS) {
        const float ux = dx / length, uy = dy / length;
        plat_draw_line_ex(Vector2{pos.x + ux * GHOST_BODY_RADIUS, pos.y + uy * GHOST_BODY_RADIUS},
                          Vector2{hand.x - ux * GHOST_HAND_RADIUS, hand.y - uy * GHOST_HAND_RADIUS},
                          GHOST_ARM_THICKNESS, GHOST_COLOUR);
    }
    plat_draw_circle_v(pos, GHOST_BODY_RADIUS, GHOST_COLOUR);
    plat_draw_circle_v(hand, GHOST_HAND_RADIUS, GHOST_COLOUR);
}

std::string ghost_difference_text(int64_t run_time_ns, int64_t ghost_time_ns) {
    const bool faster = run_time_ns < ghost_time_ns;
    // Both below 2^62: the difference cannot overflow.
    const int64_t apart = faster ? ghost_time_ns - run_time_ns : run_time_ns - ghost_time_ns;
    const int64_t hundredths = apart / NS_PER_HUNDREDTH + (apart % NS_PER_HUNDREDTH >= NS_PER_HUNDREDTH / 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%c%lld.%02llds", faster ? '-' : '+', static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return text;
}
