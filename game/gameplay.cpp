// gameplay.cpp: movement, collision, hazards, the run clock and the verdict.
//
// Everything here is 32-bit float arithmetic in a fixed order, so that a run
// replays bit for bit: each expression keeps the order of operations it was
// written with (changing one changes every recorded run), and the vector
// helpers are raymath's (a normalised vector is the vector times the inverse of
// its length; a zero vector stays zero).
#include "gameplay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "raymath.h"
#include "sound.hpp"

//----------------------------------------------------------------------------------
// Small helpers
//----------------------------------------------------------------------------------

namespace {

bool body_overlaps(Vector2 centre, const Rectangle &rec) { return CheckCollisionCircleRec(centre, BODY_RADIUS, rec); }
bool hand_overlaps(Vector2 centre, const Rectangle &rec) { return CheckCollisionCircleRec(centre, HAND_RADIUS, rec); }

// Walks `value` by `step` while `overlaps(value)` holds, taking at least one
// step. The direction is fixed by the caller once: a candidate that passes its
// old position keeps going the same way, where re-deciding the direction would
// swing it across the old position forever. The walk also ends when a step no
// longer changes the float (far from the origin, 1.0 or 0.1 is below half an
// ulp), and when the steps of the frame's walks run out (`steps_left`, shared
// by the walks of one resolution), so no input can hang the frame: a collider
// billions of units wide would otherwise take billions of steps.
template <typename Overlaps> float step_back(float value, float step, int &steps_left, Overlaps overlaps) {
    do {
        float next = value + step;
        if (next == value) break;
        value = next;
    } while (--steps_left > 0 && overlaps(value));
    return value;
}

// Toward zero by `amount`, never past it.
float toward_zero(float velocity, float amount) {
    if (velocity > 0.0f) {
        velocity = velocity - amount;
        if (velocity < 0.0f) velocity = 0.0f;
    } else if (velocity < 0.0f) {
        velocity = velocity + amount;
        if (velocity > 0.0f) velocity = 0.0f;
    }
    return velocity;
}

// Vertical step. Returns whether gravity was applied (the hand had not come
// down onto anything in the previous update).
bool body_step_vertical(const Level &level, Player &p, float dt) {
    bool gravity = !p.hand_landed;
    if (!gravity) {
        if (p.vel_y < 0.0f) {
            p.vel_y = 0.0f;
            return gravity;
        }
    } else {
        p.vel_y = p.vel_y - GRAVITY * dt;
    }
    p.vel_y = toward_zero(p.vel_y, VERTICAL_DRAG * dt);
    if (p.vel_y == 0.0f) return gravity;
    float candidate_y = p.pos.y - p.vel_y * dt;
    if (body_overlaps_any(level, Vector2{p.pos.x, candidate_y})) {
        p.vel_y = 0.0f;
    } else {
        p.pos.y = candidate_y;
    }
    return gravity;
}

// Horizontal step: the move, then friction.
void body_step_horizontal(const Level &level, Player &p, float dt) {
    if (p.vel_x != 0.0f) {
        float candidate_x = p.pos.x - p.vel_x * dt;
        p.pos.x = resolve_body_x(level, p.pos.x, candidate_x, p.pos.y, p.vel_x);
    }
    p.vel_x = toward_zero(p.vel_x, HORIZONTAL_FRICTION * dt);
}

// raylib's point-in-triangle test is barycentric: alpha = n_a / den,
// beta = n_b / den and gamma = (1 - alpha) - beta, with n_a, n_b and den the
// very products and sums below (float addition and multiplication commute
// exactly), and a hit needs all three above zero. Rounded subtraction,
// multiplication and division by a constant, and addition are each monotone,
// so over a box of points alpha and beta reach their least and greatest
// values at corners, and gamma is at most what the least alpha and beta give.
// When even those bounds rule out a hit, no point of the box can be one, and
// raylib need not be asked. Spikes are the bulk of a crowded level's frame.
struct SpikeSides {
    float a, b, c, d, den;
    Vector2 p3;
};

SpikeSides spike_sides(const Spike &s) {
    SpikeSides sides;
    sides.a = s.p2.y - s.p3.y;
    sides.b = s.p3.x - s.p2.x;
    sides.c = s.p3.y - s.p1.y;
    sides.d = s.p1.x - s.p3.x;
    sides.den = (s.p1.y - s.p3.y) * sides.b + sides.a * sides.d;
    sides.p3 = s.p3;
    return sides;
}

// The least and greatest of kx * (x - p3.x) + ky * (y - p3.y) over the box, divided by den.
void quotient_bounds(const SpikeSides &s, float kx, float ky, float x_lo, float x_hi, float y_lo, float y_hi,
                     float &least, float &greatest) {
    const float n_lo = kx * ((kx > 0.0f ? x_lo : x_hi) - s.p3.x) + ky * ((ky > 0.0f ? y_lo : y_hi) - s.p3.y);
    const float n_hi = kx * ((kx > 0.0f ? x_hi : x_lo) - s.p3.x) + ky * ((ky > 0.0f ? y_hi : y_lo) - s.p3.y);
    least = s.den > 0.0f ? n_lo / s.den : n_hi / s.den;
    greatest = s.den > 0.0f ? n_hi / s.den : n_lo / s.den;
}

bool box_certainly_outside(const SpikeSides &s, float x_lo, float x_hi, float y_lo, float y_hi) {
    if (!(s.den != 0.0f) || !std::isfinite(s.den)) return false; // a degenerate spike: ask raylib
    float alpha_lo, alpha_hi, beta_lo, beta_hi;
    quotient_bounds(s, s.a, s.b, x_lo, x_hi, y_lo, y_hi, alpha_lo, alpha_hi);
    quotient_bounds(s, s.c, s.d, x_lo, x_hi, y_lo, y_hi, beta_lo, beta_hi);
    if (!std::isfinite(alpha_lo) || !std::isfinite(alpha_hi) || !std::isfinite(beta_lo) || !std::isfinite(beta_hi))
        return false;
    const float gamma_hi = (1.0f - alpha_lo) - beta_lo;
    return !(alpha_hi > 0.0f) || !(beta_hi > 0.0f) || !(gamma_hi > 0.0f);
}

} // namespace

int truncate_to_int(float value) {
    constexpr float limit = 1e9f;
    if (value != value) return 0;
    if (value > limit) value = limit;
    if (value < -limit) value = -limit;
    return static_cast<int>(value);
}

//----------------------------------------------------------------------------------
// Collision
//----------------------------------------------------------------------------------

bool body_overlaps_any(const Level &level, Vector2 pos) {
    bool overlaps = false;
    for (const Rectangle &c : level.colliders) overlaps = body_overlaps(pos, c) || overlaps;
    return overlaps;
}

float resolve_body_x(const Level &level, float old_x, float candidate_x, float y, float &vel_x) {
    int steps_left = MAX_STEP_BACK_STEPS;
    for (const Rectangle &c : level.colliders) {
        if (!body_overlaps(Vector2{candidate_x, y}, c)) continue;
        vel_x = 0.0f;
        // A candidate equal to the old x has no way back: it is accepted as it is.
        if (candidate_x == old_x) continue;
        float step = candidate_x > old_x ? -BODY_STEP_BACK : BODY_STEP_BACK;
        candidate_x = step_back(candidate_x, step, steps_left, [&](float x) {
            return body_overlaps(Vector2{x, y}, c);
        });
    }
    return candidate_x;
}

HandContact collide_hand(const Level &level, Vector2 old_hand, Vector2 new_hand) {
    HandContact contact;
    const float ox = old_hand.x, oy = old_hand.y;
    float nx = new_hand.x, ny = new_hand.y;
    int steps_left = MAX_STEP_BACK_STEPS;
    for (const Rectangle &c : level.colliders) {
        if (!hand_overlaps(Vector2{nx, ny}, c)) continue;
        if (hand_overlaps(Vector2{ox, ny}, c)) {
            if (ny > oy) {
                contact.landed = true;
            } else {
                contact.ceiling = true;
            }
            float step = ny > oy ? -HAND_STEP_BACK : HAND_STEP_BACK;
            ny = step_back(ny, step, steps_left, [&](float y) { return hand_overlaps(Vector2{ox, y}, c); });
        } else if (hand_overlaps(Vector2{nx, oy}, c)) {
            contact.side = true;
            float step = nx > ox ? -HAND_STEP_BACK : HAND_STEP_BACK;
            nx = step_back(nx, step, steps_left, [&](float x) { return hand_overlaps(Vector2{x, oy}, c); });
        }
        // Only the combined move overlaps: no contact, no correction.
    }
    contact.hand = Vector2{nx, ny};
    return contact;
}

bool spike_touches_body(const Spike &spike, Vector2 pos) {
    const float x = pos.x, y = pos.y, r = BODY_RADIUS, h = BODY_RADIUS / 2.0f;
    // First the cheap test: every point tested lies in the body's square, and a
    // square more than a unit clear of the spike's box meets no part of it.
    // Only where the numbers are small enough that rounding moves a point by
    // far less than a unit (every level lies well within); beyond, the exact test.
    const auto [left, top, right, bottom] = spike_bounds(spike);
    constexpr float small = 65536.0f;
    if (std::fabs(x) < small && std::fabs(y) < small && left > -small && right < small && top > -small &&
        bottom < small && (x + r < left - 1.0f || x - r > right + 1.0f || y + r < top - 1.0f || y - r > bottom + 1.0f))
        return false;
    const SpikeSides sides = spike_sides(spike);
    if (box_certainly_outside(sides, x - r, x + r, y - r, y + r)) return false;
    // The four rim points on the axes, four points inside the circle at
    // r / sqrt(2) from the centre (half the radius along each axis), and the centre.
    const Vector2 samples[9] = {
        {x + r, y},     {x - r, y},     {x, y + r},     {x, y - r}, {x + h, y + h},
        {x - h, y - h}, {x + h, y - h}, {x - h, y + h}, {x, y},
    };
    bool touches = false;
    for (const Vector2 &point : samples)
        touches = CheckCollisionPointTriangle(point, spike.p1, spike.p2, spike.p3) || touches;
    return touches;
}

void check_hazards(Game &game) { check_avatar_hazards(game.player, game.loaded_level, &game.sounds); }

void check_avatar_hazards(Player &p, const Level &level, const Sounds *sounds) {
    for (const Rectangle &lava : level.lava) {
        if (!body_overlaps(p.pos, lava)) continue;
        if (sounds != nullptr) cue_lava(*sounds);
        p.dead = true;
    }
    for (const Spike &spike : level.spikes) {
        if (!spike_touches_body(spike, p.pos)) continue;
        if (!p.dead && sounds != nullptr) cue_spike(*sounds);
        p.dead = true;
    }
    if (!p.dead) {
        p.finished = p.finished || body_overlaps(p.pos, level.finish);
    } else {
        p.finished = false;
    }
}

//----------------------------------------------------------------------------------
// The gameplay step
//----------------------------------------------------------------------------------

bool restart_pressed(const Input &in) {
    return is_pressed(in, BUTTON_R) || is_pressed(in, BUTTON_MOUSE_MIDDLE) || is_pressed(in, BUTTON_ENTER) ||
           is_pressed(in, BUTTON_SPACE);
}

bool confirm_pressed(const Input &in) {
    return is_pressed(in, BUTTON_MOUSE_MIDDLE) || is_pressed(in, BUTTON_ENTER) || is_pressed(in, BUTTON_SPACE);
}

namespace {

// 5. The aim follows the mouse while the cursor is captured, and is pulled
// back toward the body beyond its threshold. Returns the mouse motion in world
// units; the aim of this frame is the one before the pull-back.
Vector2 aim_step(Player &p, const Input &input, float sensitivity, bool captured, float dt) {
    float mx = 0.0f, my = 0.0f;
    if (captured) {
        mx = input.mouse_delta.x * sensitivity;
        my = input.mouse_delta.y * sensitivity;
        p.aim_offset = Vector2Add(p.aim_offset, Vector2{mx, my});
        p.aim = Vector2Add(p.pos, p.aim_offset);
        float reach = Vector2Distance(p.pos, p.aim);
        if (reach >= AIM_PULL_THRESHOLD) {
            Vector2 back = Vector2Normalize(Vector2Subtract(p.pos, p.aim));
            p.aim_offset = Vector2Add(p.aim_offset, Vector2Scale(back, reach * dt * AIM_PULL_RATE));
        }
    }
    return Vector2{mx, my};
}

// 6. The hand chases the aim (or drops, when dead), on its leash.
void hand_step(Player &p, float dt) {
    if (p.dead) {
        p.hand.y = p.hand.y + DEAD_HAND_FALL_SPEED * dt;
    } else {
        float d = Vector2Distance(p.hand, p.aim);
        if (d > HAND_DEAD_ZONE) {
            Vector2 away = Vector2Normalize(Vector2Subtract(p.hand, p.aim));
            p.hand = Vector2Subtract(p.hand, Vector2Scale(away, HAND_FOLLOW_RATE * d * dt));
        }
    }
    float arm = Vector2Distance(p.pos, p.hand);
    if (arm >= ARM_LENGTH) {
        Vector2 out = Vector2Normalize(Vector2Subtract(p.hand, p.pos));
        p.hand = Vector2Add(p.pos, Vector2Scale(out, ARM_LENGTH));
    }
}

// 8. Pushes: the first matching row. The body goes opposite to the hand or the mouse.
void push_body(Player &p, const HandContact &contact, Vector2 old_hand, Vector2 mouse) {
    float dx = p.hand.x - old_hand.x;
    float dy = p.hand.y - old_hand.y;
    if (contact.landed) {
        p.vel_y = p.vel_y + (mouse.y / VERTICAL_PUSH_DIVISOR) * PUSH_GAIN;
        p.vel_x = p.vel_x + dx * PUSH_GAIN;
    } else if (contact.side && Vector2Distance(old_hand, p.pos) < ARM_LENGTH) {
        p.vel_y = p.vel_y + (dy / VERTICAL_PUSH_DIVISOR) * PUSH_GAIN;
        p.vel_x = p.vel_x + (mouse.x * SIDE_MOUSE_PUSH_FACTOR) * PUSH_GAIN;
    } else if (contact.ceiling) {
        p.vel_x = p.vel_x + dx * PUSH_GAIN;
    }
}

} // namespace

void update_player(Game &game, float frame_time) {
    Player &p = game.player;

    // 1. The view follows the body as the frame found it, unless the run is finished.
    if (!p.finished) p.camera_focus = p.pos;

    // 2. Restart keys; the frame goes on from the reset state.
    if (restart_pressed(game.input) && !p.finished) reset_run(game);

    // Contact sounds only on the level view; lava and spikes sound on every screen.
    const AvatarSounds sounds{&game.sounds, game.screen == PLAYING};
    move_avatar(p, game.loaded_level, game.input, applied_sensitivity(game.save.sensitivity), cursor_captured,
                frame_time, sounds);
}

void move_avatar(Player &p, const Level &level, const Input &input, float sensitivity, bool captured, float frame_time,
                 const AvatarSounds &sounds) {
    const float dt = frame_time > MAX_STEP_TIME ? MAX_STEP_TIME : frame_time;

    // 3, 4. The body: drag before the vertical move, friction after the horizontal one.
    const bool gravity_applied = body_step_vertical(level, p, dt);
    body_step_horizontal(level, p, dt);

    // 5, 6. The aim, then the hand.
    const Vector2 mouse = aim_step(p, input, sensitivity, captured, dt);
    const Vector2 old_hand = p.hand;
    hand_step(p, dt);

    // 7. The hand against the colliders.
    HandContact contact = collide_hand(level, old_hand, p.hand);
    p.hand = contact.hand;

    if (p.dead) {
        p.hand_landed = false;
    } else {
        p.hand_landed = contact.landed;
        push_body(p, contact, old_hand, mouse);

        // Contact sounds: a new contact, one start at most.
        if (sounds.contacts && sounds.sounds != nullptr) {
            if (contact.ceiling && !p.prev_ceiling) cue_contact(*sounds.sounds);
            if (contact.landed && gravity_applied) cue_contact(*sounds.sounds);
            if (contact.side && !p.prev_side) cue_contact(*sounds.sounds);
        }
        p.prev_ceiling = contact.ceiling;
        p.prev_side = contact.side;
    }

    // 9. A hand left too far behind comes back to the body.
    if (Vector2Distance(p.pos, p.hand) >= HAND_SNAP_DISTANCE) p.hand = p.pos;

    // 10. Lava, spikes, the finish.
    check_avatar_hazards(p, level, sounds.sounds);
}

static bool is_finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void reset_avatar(Player &p, Vector2 start) {
    // A restart always gives a working avatar: an aim gone to infinity or NaN
    // would keep the hand still for good.
    const Player initial;
    if (!is_finite(p.aim_offset)) p.aim_offset = initial.aim_offset;
    if (!is_finite(p.aim)) p.aim = initial.aim;
    p.pos = start;
    p.hand = p.pos;
    p.vel_x = 0;
    p.vel_y = 0;
    p.dead = false;
    p.finished = false;
}

void reset_run(Game &game) {
    reset_avatar(game.player, game.loaded_level.start);
    game.timer.run_start = plat_now_ns();
    game.timer.run_time = 0;
    game.timer.timer_running = true;
    plat_disable_cursor();
    cursor_captured = true;
}

//----------------------------------------------------------------------------------
// The clock, the verdict and progress
//----------------------------------------------------------------------------------

double run_seconds(int64_t run_time_ns) {
    return static_cast<double>(run_time_ns / 1000000000) + static_cast<double>(run_time_ns % 1000000000) / 1e9;
}

bool run_passes(const LevelEntry &level, int64_t run_time_ns) { return level.pass_time > run_seconds(run_time_ns); }

std::string format_run_time(int64_t run_time_ns) {
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.16f", run_seconds(run_time_ns));
    digits[4] = '\0'; // the first four characters, cut, not rounded
    return std::string("Time: ") + digits + "s";
}

Verdict judge_run(Game &game) {
    RunTimer &timer = game.timer;
    if (timer.timer_running) timer.run_time = plat_now_ns() - timer.run_start;
    Verdict verdict;
    verdict.final_level = is_final_level(game.current_level);
    verdict.passed = verdict.final_level || run_passes(game.current_level, timer.run_time);
    verdict.confirmed = confirm_pressed(game.input);
    return verdict;
}

void settle_run(Game &game, const Verdict &verdict) {
    if (!verdict.confirmed) {
        game.timer.timer_running = false;
        game.input_consumed = false;
    } else if (verdict.passed) {
        record_progress(game, game.current_level.reward_code);
        reset_run(game);
        game.screen = LEVEL_SELECT;
        game.input_consumed = true;
    } else {
        reset_run(game); // a fail starts the level over, on the same screen
        game.input_consumed = false;
    }
}

void record_progress(Game &game, int32_t code) {
    if (progress_index(code) > progress_index(game.save.progress_code)) game.save.progress_code = code;
    save_save(&game.save);
}
