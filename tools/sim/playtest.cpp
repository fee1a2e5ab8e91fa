// playtest.cpp: the playtester of playtest.hpp.
#include "playtest.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>

#include "check.hpp"
#include "frame_cap.hpp"
#include "gameplay.hpp"
#include "level_sources.hpp"
#include "runner.hpp"
#include "solve.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The plan: the first decision is one hold long, then PLAN_LATER decisions of
// PLAN_LATER_HOLDS holds each: about 0.9 s ahead at either frame rate.
constexpr int PLAN_LATER = 3;
constexpr int PLAN_LATER_HOLDS = 2;
constexpr int PLAN_FIRST_WIDTH = 10; // first decisions followed further
constexpr int PLAN_WIDTH = 10;       // candidates kept after each later decision
constexpr int PLAN_PER_ROOT = 3;     // of them at most this many from one first decision
constexpr int PLAN_IDEAS = 10;       // plans kept from one decision to the next
// A player who makes no headway looks further: this many later decisions of
// one hold each, from the coarse strokes of an ordinary plan, this many kept
// (all 25 strokes at every depth cost twice the time and passed no more).
constexpr int STUCK_LATER = 18;
constexpr int STUCK_WIDTH = 20;
// A player who makes no headway also tries this many plans of as many holds
// at random: a run-up or a detour the ranked search drops early, since it
// first leads away from the line (a player hovering at a spike group's foot,
// where only a step back lets it hop).
constexpr int STUCK_TRIES = 50;
// The ranking: how far along the line, less LINE_COST per unit of distance
// from it, where speed counts VELOCITY_WEIGHT units per unit/s and the hand's
// place HAND_WEIGHT units per unit.
constexpr float LINE_COST = 1.0f;
constexpr float VELOCITY_WEIGHT = 0.1f;
constexpr float HAND_WEIGHT = 0.5f;
// Without a proof: the solver's ranking on the authored route.
constexpr float LOOKAHEAD_SECONDS = 0.25f;
constexpr int LINE_AHEAD = 12;
// Where a stroke may head, per axis, as shares of the motion limit; the later ones of an ordinary plan are coarser.
constexpr float FIRST_SHARES[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
constexpr float LATER_SHARES[] = {-1.0f, 0.0f, 1.0f};

// splitmix64: one well-mixed word per trial from the seed and the index.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The draws of one trial, the same on every platform (the standard
// distributions are not).
struct Draws {
    std::mt19937_64 engine;
    double uniform() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
    double normal() {
        double u = uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(1.0 - u)) * std::cos(2.0 * 3.14159265358979323846 * v);
    }
    int between(int low, int high) { return low + static_cast<int>(engine() % static_cast<uint64_t>(high - low + 1)); }
};

constexpr int MAX_PLAN_HOLDS = 24;

// A person who errs keeps away from what kills: a plan that brings the body's
// circle within DANGER_MARGIN units of a spike or lava ranks lower, by
// RISK_WEIGHT units of the line for each unit it comes closer. A player who
// makes no error at all (the playtester's own check) keeps no margin.
constexpr float DANGER_MARGIN = 40.0f;
constexpr float RISK_WEIGHT = 8.0f;
constexpr float FINISH_FRAME = 30.0f;
// A plan of the proof's own strokes is carried out while it scores no more
// than this many units of the line below the best plan.
constexpr float LEARNED_TRUST = 40.0f;
// The player finds its place in the proof again when the frame its state
// matches is this many units nearer than the one it counted to.
constexpr float RESYNC_DISTANCE = 16.0f;

// The hazards near each cell of the level: a cell lists every spike and lava
// rectangle within DANGER_MARGIN of a body centred anywhere in it, so a frame
// of a plan looks at a few hazards, not at all of a crowded level's.
constexpr float GRID_CELL = 128.0f;
struct HazardGrid {
    float left = 0, top = 0;
    int columns = 0, rows = 0;
    std::vector<std::vector<HazardRef>> cells;
};

HazardGrid hazard_grid(const Level &level) {
    HazardGrid grid;
    const float reach = BODY_RADIUS + DANGER_MARGIN;
    struct Box {
        float left, top, right, bottom;
        HazardRef ref;
    };
    std::vector<Box> boxes;
    for (HazardKind kind : HAZARD_KINDS)
        for (size_t k = 0; k < hazard_count(level, kind); ++k) {
            const HazardRef ref{kind, static_cast<int>(k)};
            Box b{0, 0, 0, 0, ref};
            switch (kind) {
            case HazardKind::spike: {
                const SpikeBounds s = spike_bounds(level.spikes[k]);
                b.left = s.left;
                b.top = s.top;
                b.right = s.right;
                b.bottom = s.bottom;
                break;
            }
            case HazardKind::lava: {
                const Rectangle &r = level.lava[k];
                b.left = r.x;
                b.top = r.y;
                b.right = r.x + r.width;
                b.bottom = r.y + r.height;
                break;
            }
            }
            b.left -= reach;
            b.top -= reach;
            b.right += reach;
            b.bottom += reach;
            boxes.push_back(b);
        }
    if (boxes.empty()) return grid;
    float right = -INFINITY, bottom = -INFINITY;
    grid.left = grid.top = INFINITY;
    for (const Box &b : boxes) {
        grid.left = std::min(grid.left, b.left);
        grid.top = std::min(grid.top, b.top);
        right = std::max(right, b.right);
        bottom = std::max(bottom, b.bottom);
    }
    // A level too big for a grid of a few million cells is looked at whole.
    const double columns = std::ceil((right - grid.left) / GRID_CELL),
                 rows = std::ceil((bottom - grid.top) / GRID_CELL);
    if (!(columns * rows < 4e6)) {
        grid.columns = grid.rows = 1;
        grid.cells.resize(1);
        for (const Box &b : boxes) grid.cells[0].push_back(b.ref);
        grid.left = grid.top = -INFINITY;
        return grid;
    }
    grid.columns = std::max(1, static_cast<int>(columns));
    grid.rows = std::max(1, static_cast<int>(rows));
    grid.cells.resize(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows));
    for (const Box &b : boxes) {
        const int c0 = static_cast<int>((b.left - grid.left) / GRID_CELL);
        const int c1 = std::min(grid.columns - 1, static_cast<int>((b.right - grid.left) / GRID_CELL));
        const int r0 = static_cast<int>((b.top - grid.top) / GRID_CELL);
        const int r1 = std::min(grid.rows - 1, static_cast<int>((b.bottom - grid.top) / GRID_CELL));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                grid.cells[static_cast<size_t>(r) * static_cast<size_t>(grid.columns) + static_cast<size_t>(c)]
                    .push_back(b.ref);
    }
    return grid;
}

// How close the body's circle at `pos` comes to the hazards: `spike` and
// `lava` are the least distances from its rim (negative inside), at most
// DANGER_MARGIN.
struct Clearance {
    float spike = DANGER_MARGIN, lava = DANGER_MARGIN;
};
Clearance clearance(const HazardGrid &grid, const Level &level, Vector2 pos) {
    Clearance clear;
    if (grid.cells.empty()) return clear;
    size_t cell = 0;
    if (grid.columns > 1 || grid.rows > 1) {
        const float cx = (pos.x - grid.left) / GRID_CELL, cy = (pos.y - grid.top) / GRID_CELL;
        if (!(cx >= 0 && cy >= 0 && cx < static_cast<float>(grid.columns) && cy < static_cast<float>(grid.rows)))
            return clear;
        cell = static_cast<size_t>(cy) * static_cast<size_t>(grid.columns) + static_cast<size_t>(cx);
    }
    for (const HazardRef &h : grid.cells[cell]) {
        const float d = distance_to_hazard(pos, level, h) - BODY_RADIUS;
        float &least = h.kind == HazardKind::spike ? clear.spike : clear.lava;
        least = std::min(least, d);
    }
    return clear;
}

// The line the player means to follow. From a proof: the body's state in
// every frame of it (where, how fast, where the hand is), which the player
// tries to match; otherwise the authored route.
struct Line {
    bool tracked = false;
    std::vector<Vector2> pos, vel, hand; // per frame of the proof
    std::vector<Vector2> mouse;          // the proof's mouse motion in each frame, at the player's frame rate
    std::vector<float> at;               // path length at each frame
    int window = 0;                      // frames ahead of the last match a match is looked for
    double fps = 60;                     // the proof's frames a second
    Route route;
    Level level;        // the whole level
    HazardGrid hazards; // where the spikes and the lava are, for keeping clear of them
    float margin = 0;   // how far from them the player keeps: DANGER_MARGIN, or 0 for a player without error
    float trust = 0;    // how much worse than the best plan the proof's own strokes may score and still be chosen
};

// How far along the line a state is, less its distance from the line; moves `index` on.
float line_score(const Line &line, int &index, const Player &p) {
    if (!line.tracked) {
        Standing s = stand(line.route, index, p.pos, LINE_AHEAD);
        index = s.segment;
        const float along = -p.vel_x * s.direction.x - p.vel_y * s.direction.y;
        return s.progress - LINE_COST * s.lateral + LOOKAHEAD_SECONDS * along;
    }
    const int last = std::min(static_cast<int>(line.pos.size()) - 1, index + line.window);
    float best = INFINITY;
    int best_index = index;
    for (int j = index; j <= last; ++j) {
        const size_t k = static_cast<size_t>(j);
        const float d =
            std::hypot(p.pos.x - line.pos[k].x, p.pos.y - line.pos[k].y) +
            VELOCITY_WEIGHT * std::hypot(p.vel_x - line.vel[k].x, p.vel_y - line.vel[k].y) +
            HAND_WEIGHT * std::hypot(p.hand.x - p.pos.x - line.hand[k].x, p.hand.y - p.pos.y - line.hand[k].y);
        if (d < best) {
            best = d;
            best_index = j;
        }
    }
    index = best_index;
    return line.at[static_cast<size_t>(best_index)] - LINE_COST * best;
}

// A player who is stuck and far from where the line was matched looks back
// along it: the line may have been matched to a later pass of the proof near
// the body (the ledge below a switchback's), where the way on is first back
// the other way. The earlier frame nearest the body is matched instead when it
// is less than half as far and the body is more than REMATCH_DISTANCE away.
constexpr float REMATCH_DISTANCE = 2 * BODY_RADIUS;
void rematch(const Line &line, int &index, Vector2 pos) {
    if (!line.tracked) return;
    auto distance = [&](int j) {
        const Vector2 q = line.pos[static_cast<size_t>(j)];
        return std::hypot(pos.x - q.x, pos.y - q.y);
    };
    const int count = static_cast<int>(line.pos.size());
    float ahead = INFINITY;
    for (int j = index; j < std::min(count, index + line.window + 1); ++j) ahead = std::min(ahead, distance(j));
    if (ahead <= REMATCH_DISTANCE) return;
    float behind = INFINITY;
    int best = index;
    for (int j = std::max(0, index - line.window); j < index; ++j) {
        const float d = distance(j);
        if (d < behind) {
            behind = d;
            best = j;
        }
    }
    if (behind < 0.5f * ahead) index = best;
}

struct Node {
    Player player;
    Stroke stroke;
    int segment = 0;
    float score = 0;
    int root = 0;   // index of the first decision
    int alive = 0;  // frames lived
    float risk = 0; // how far within DANGER_MARGIN of a hazard the body came, at most
    bool dead = false;
    bool finished = false;
    const HandLimits *hand = nullptr;
    int holds = 0;                   // holds planned so far
    Vector2 targets[MAX_PLAN_HOLDS]; // the target of each hold
};

// The game a plan is played in: the level cut down to the elements near the
// believed body (a crowded level's frame then looks at a few dozen, not at
// hundreds). Every state a plan passes keeps its body, its hand and the next
// frame's move well inside `inner`, where the cut level and the whole one
// meet the same elements; a plan that leaves it sets `left`, and the decision
// is planned again on the whole level, so the cut never changes a choice.
constexpr float NEARBY_REACH = 2400.0f; // half the side of the square kept about the body
constexpr float NEARBY_SLACK = 400.0f;  // beyond the hand's and the body's reach in a frame
struct Planner {
    Game game;
    Rectangle inner{0, 0, 0, 0};
    bool cut = false;  // the level is cut down
    bool left = false; // a plan left `inner`
};

bool box_meets(float left, float top, float right, float bottom, const Rectangle &box) {
    return right >= box.x && left <= box.x + box.width && bottom >= box.y && top <= box.y + box.height;
}

// Cuts `whole` down to the elements that meet the square about `centre`, in their order.
void cut_level(const Level &whole, Vector2 centre, Planner &planner) {
    const Rectangle box{centre.x - NEARBY_REACH, centre.y - NEARBY_REACH, 2 * NEARBY_REACH, 2 * NEARBY_REACH};
    Level &near = planner.game.loaded_level;
    near.colliders.clear();
    near.lava.clear();
    near.spikes.clear();
    for (const Rectangle &r : whole.colliders)
        if (box_meets(r.x, r.y, r.x + r.width, r.y + r.height, box)) near.colliders.push_back(r);
    for (const Rectangle &r : whole.lava)
        if (box_meets(r.x, r.y, r.x + r.width, r.y + r.height, box)) near.lava.push_back(r);
    for (const Spike &s : whole.spikes) {
        const SpikeBounds b = spike_bounds(s);
        if (box_meets(b.left, b.top, b.right, b.bottom, box)) near.spikes.push_back(s);
    }
    near.finish = whole.finish;
    near.start = whole.start;
    const float in = NEARBY_REACH - NEARBY_SLACK;
    planner.inner = {centre.x - in, centre.y - in, 2 * in, 2 * in};
    planner.cut = true;
    planner.left = false;
}

// True while the next frame from `p` tests only places inside the cut square:
// the body and hand inside `inner`, less the body's move in one frame.
bool stays_near(const Planner &planner, const Player &p, float frame_time) {
    const float dt = std::min(frame_time, MAX_STEP_TIME);
    const float move = (std::fabs(p.vel_x) + std::fabs(p.vel_y) + GRAVITY * dt) * dt;
    const Rectangle &r = planner.inner;
    auto inside = [&](Vector2 q) {
        return q.x - move >= r.x && q.x + move <= r.x + r.width && q.y - move >= r.y && q.y + move <= r.y + r.height;
    };
    return inside(p.pos) && inside(p.hand);
}

// Plays one hold of a stroke heading for `target` from `node`.
void roll(Planner &planner, const Line &route, const HandLimits &hand, Node &node, Vector2 target) {
    Game &game = planner.game;
    if (node.holds < MAX_PLAN_HOLDS) node.targets[node.holds++] = target;
    game.player = node.player;
    for (int f = 0; f < hand.hold_frames && !node.dead && !node.finished; ++f) {
        if (planner.cut && !stays_near(planner, game.player, hand.frame_time)) planner.left = true;
        Vector2 m{toward(node.stroke.mouse.x, target.x, hand), toward(node.stroke.mouse.y, target.y, hand)};
        if (!advance_stroke(node.stroke, m, hand)) {
            node.dead = true;
            break;
        }
        game.input = Input{};
        game.input.mouse_delta = m;
        update_player(game, hand.frame_time);
        // The body's circle, not only the points the game tests, keeps clear of the spikes.
        const Clearance clear = clearance(route.hazards, route.level, game.player.pos);
        if (game.player.dead || clear.spike < 0) {
            node.dead = true;
            break;
        }
        node.risk = std::max(node.risk, route.margin - std::min(clear.spike, clear.lava));
        node.alive++;
        if (game.player.finished) node.finished = true;
    }
    node.player = game.player;
    if (node.dead) return;
    const float score = line_score(route, node.segment, node.player);
    // A finish ranks by how soon, a frame worth FINISH_FRAME units of the line.
    node.score = (node.finished ? -FINISH_FRAME * static_cast<float>(node.alive) : score) - RISK_WEIGHT * node.risk;
}

// The frames of an ordinary plan: a plan is judged alive when it lives that long.
int plan_frames(const HandLimits &hand);

// Finished first (the soonest first), then the longest life (up to an ordinary
// plan's), then the furthest along the route.
bool better(const Node &a, const Node &b) {
    if (a.finished != b.finished) return a.finished;
    if (a.finished) return a.score > b.score; // the sooner and safer finish
    const int horizon = plan_frames(*a.hand);
    const int alive_a = std::min(a.alive, horizon), alive_b = std::min(b.alive, horizon);
    if (alive_a != alive_b) return alive_a > alive_b;
    return a.score > b.score;
}

// Keeps the best `width` nodes, one per cell of body position and speed and
// at most `per_root` of each first decision.
void keep_best(std::vector<Node> &nodes, int width, int per_root) {
    std::stable_sort(nodes.begin(), nodes.end(), better);
    std::vector<Node> kept;
    std::vector<std::array<int, 6>> cells;
    int roots[32] = {};
    for (const Node &n : nodes) {
        const Player &p = n.player;
        std::array<int, 6> cell{static_cast<int>(std::floor(p.pos.x / 8)),
                                static_cast<int>(std::floor(p.pos.y / 8)),
                                static_cast<int>(std::floor(p.vel_x / 100)),
                                static_cast<int>(std::floor(p.vel_y / 100)),
                                static_cast<int>(std::floor((p.hand.x - p.pos.x) / 16)),
                                static_cast<int>(std::floor((p.hand.y - p.pos.y) / 16))};
        if (roots[n.root] >= per_root) continue;
        if (std::find(cells.begin(), cells.end(), cell) != cells.end()) continue;
        cells.push_back(cell);
        roots[n.root]++;
        kept.push_back(n);
        if (static_cast<int>(kept.size()) >= width) break;
    }
    nodes = std::move(kept);
}

// The plan's length in holds.
int plan_holds() { return std::min(MAX_PLAN_HOLDS, 1 + PLAN_LATER * PLAN_LATER_HOLDS); }

int plan_frames(const HandLimits &hand) { return plan_holds() * hand.hold_frames; }

// Which of the 25 first strokes a target is (its shares on a 5 x 5 grid).
int root_of(Vector2 target, const HandLimits &hand) {
    auto index = [&](float v) { return std::clamp(static_cast<int>(std::lround(2 * v / hand.max_motion)) + 2, 0, 4); };
    return index(target.x) * 5 + index(target.y);
}

// The next strokes from the believed state: a small beam search, and the
// plans kept from the last decision carried on by a hold and extended (a
// person keeps to a plan that still works), and the proof's own strokes from
// the frame of it the player believes it is at (`follow`, kept by the clock)
// and from the frame the believed state matches best (`segment`). `ideas` holds the plans kept,
// best first, a target per hold; the first is carried out.
void plan(Planner &planner, const Line &route, const HandLimits &hand, const Player &belief, const Stroke &stroke,
          int segment, int follow, bool stuck, std::vector<std::vector<Vector2>> &ideas) {
    const int later = stuck ? STUCK_LATER : PLAN_LATER;
    const int later_holds = stuck ? 1 : PLAN_LATER_HOLDS;
    const int width = stuck ? STUCK_WIDTH : PLAN_WIDTH;
    Node start;
    start.hand = &hand;
    start.player = belief;
    start.stroke = stroke;
    start.segment = segment;

    std::vector<Node> generation, pool;
    Node longest;
    longest.alive = -1;
    int r = 0;
    for (float sx : FIRST_SHARES)
        for (float sy : FIRST_SHARES) {
            Node n = start;
            n.root = r++;
            roll(planner, route, hand, n, {sx * hand.max_motion, sy * hand.max_motion});
            if (n.alive > longest.alive) longest = n;
            if (!n.dead) generation.push_back(n);
        }
    pool.push_back(longest);
    if (!generation.empty()) {
        keep_best(generation, PLAN_FIRST_WIDTH, 1);
        for (int depth = 0; depth < later; ++depth) {
            std::vector<Node> next;
            for (const Node &parent : generation) {
                if (parent.finished) {
                    next.push_back(parent);
                    continue;
                }
                for (float sx : LATER_SHARES)
                    for (float sy : LATER_SHARES) {
                        Node n = parent;
                        for (int k = 0; k < later_holds && !n.dead && !n.finished; ++k)
                            roll(planner, route, hand, n, {sx * hand.max_motion, sy * hand.max_motion});
                        if (!n.dead)
                            next.push_back(n);
                        else
                            pool.push_back(n);
                    }
            }
            if (next.empty()) break;
            keep_best(next, width, PLAN_PER_ROOT);
            generation = std::move(next);
        }
        pool.insert(pool.end(), generation.begin(), generation.end());
    }
    if (stuck) {
        // Seeded by the state alone, so a trial plays out the same with any number of workers.
        auto bits = [](float v) {
            uint32_t u = 0;
            std::memcpy(&u, &v, sizeof u);
            return static_cast<uint64_t>(u);
        };
        std::mt19937_64 draws(
            mix(static_cast<uint64_t>(segment) ^ mix(bits(belief.pos.x)) ^ mix(bits(belief.pos.y) + 1)));
        auto share = [&] { return FIRST_SHARES[draws() % std::size(FIRST_SHARES)]; };
        for (int k = 0; k < STUCK_TRIES; ++k) {
            Node n = start;
            Vector2 target{share() * hand.max_motion, share() * hand.max_motion};
            n.root = root_of(target, hand);
            // Each later hold keeps the stroke or takes a new one, even odds.
            for (int h = 0; h <= STUCK_LATER && !n.dead && !n.finished; ++h) {
                if (h > 0 && draws() % 2 == 0) target = {share() * hand.max_motion, share() * hand.max_motion};
                roll(planner, route, hand, n, target);
            }
            pool.push_back(n);
        }
    }
    // The kept plans, a hold on: the rest of each, then each of the later strokes for one more hold.
    for (const std::vector<Vector2> &idea : ideas) {
        if (idea.size() < 2) continue;
        Node carried = start;
        carried.root = root_of(idea[1], hand);
        for (size_t k = 1; k < idea.size() && !carried.dead && !carried.finished; ++k)
            roll(planner, route, hand, carried, idea[k]);
        if (carried.dead || carried.finished) {
            pool.push_back(carried);
            continue;
        }
        for (float sx : LATER_SHARES)
            for (float sy : LATER_SHARES) {
                Node n = carried;
                roll(planner, route, hand, n, {sx * hand.max_motion, sy * hand.max_motion});
                pool.push_back(n);
            }
    }
    // The moves the proof made: a player who has seen the level played tries
    // those strokes too, from where it is, and ranks them with the rest. It
    // keeps to the ones from where it believes it is (`learned`) while they
    // do about as well as the best plan found.
    std::optional<Node> learned;
    if (route.tracked && !route.mouse.empty()) {
        const double per_hold = hand.hold_frames * hand.frame_time * route.fps;
        const int64_t proof_hold = std::max<int64_t>(1, std::lround(per_hold));
        const int64_t last = static_cast<int64_t>(route.mouse.size()) - 1;
        // Each of the player's holds takes the target of the proof's hold (the
        // proof's holds start at its frame 0, and a hold's target is where its
        // mouse motion ends) under a point of it: its middle, counted from the
        // frame the player believes it is at; a quarter and three quarters in,
        // counted from the frame matched.
        const std::pair<int, double> starts[] = {{follow, 0.5}, {segment, 0.25}, {segment, 0.75}};
        for (const auto &[from, phase] : starts) {
            Node n = start;
            for (int k = 0; k < plan_holds() && !n.dead && !n.finished; ++k) {
                const int64_t point =
                    std::clamp<int64_t>(from + 1 + static_cast<int64_t>(std::floor((k + phase) * per_hold)), 0, last);
                const int64_t at = std::min(last, point / proof_hold * proof_hold + proof_hold - 1);
                const Vector2 target = route.mouse[static_cast<size_t>(at)];
                if (k == 0) n.root = root_of(target, hand);
                roll(planner, route, hand, n, target);
            }
            if (!learned) learned = n;
            pool.push_back(n);
        }
    }
    keep_best(pool, PLAN_IDEAS, PLAN_PER_ROOT);
    if (learned && !pool.empty() && !learned->dead) {
        const Node &best = pool.front();
        const int horizon = plan_frames(hand);
        if (!best.finished && std::min(learned->alive, horizon) >= std::min(best.alive, horizon) &&
            learned->score >= best.score - route.trust)
            pool.insert(pool.begin(), *learned);
    }
    ideas.clear();
    for (const Node &n : pool) {
        std::vector<Vector2> targets(n.targets, n.targets + n.holds);
        if (targets.empty()) targets.push_back({0, 0});
        while (static_cast<int>(targets.size()) < plan_holds()) targets.push_back(targets.back());
        ideas.push_back(targets);
    }
}

struct Worker {
    Simulation sim;
    Planner planner;
    Player start;
    Line line;
    WorldBox box;
    bool ready = false;
};

// The rate of the proof a player at `fps` learns from: of the proofs at 60
// and at 144 frames a second, the one whose frame time is nearer.
int proof_rate(int fps) { return std::fabs(1.0 / fps - 1.0 / 144) < std::fabs(1.0 / fps - 1.0 / 60) ? 144 : 60; }

// The line the player means to follow: the body's states in the level's
// proof at the nearest rate (or at 60); the authored route when there is none.
Line player_line(int level, const PlaytestSettings &settings) {
    Line line;
    line.route = make_route(authored_route(level));
    const std::string base = settings.proof_dir + "/level_" + std::to_string(level);
    for (const std::string &name :
         {base + (proof_rate(frames_per_second(settings.hand)) == 144 ? "_144" : "") + ".replay", base + ".replay"}) {
        Replay proof;
        ReplayError error;
        if (!load_replay(name, proof, error)) continue;
        Simulation sim;
        if (!sim_begin(sim, proof)) continue;
        for (const FrameSpan &span : proof.frames) {
            for (int64_t i = 0; i < span.count && sim.runs.empty(); ++i) {
                sim_step(sim, span.input);
                const Player &p = sim.game.player;
                line.pos.push_back(p.pos);
                line.vel.push_back({p.vel_x, p.vel_y});
                line.hand.push_back({p.hand.x - p.pos.x, p.hand.y - p.pos.y});
                // A motion a frame moves the hand by as much a second at either rate.
                const float rate = settings.hand.frame_time / span.input.dt;
                line.mouse.push_back({span.input.mouse.x * rate, span.input.mouse.y * rate});
                const float step = line.at.empty() ? 0.0f
                                                   : std::hypot(p.pos.x - line.pos[line.pos.size() - 2].x,
                                                                p.pos.y - line.pos[line.pos.size() - 2].y);
                line.at.push_back((line.at.empty() ? 0.0f : line.at.back()) + step);
            }
        }
        if (line.pos.size() < 2) continue;
        line.tracked = true;
        // Two plans' worth of the proof's frames.
        const double proof_fps = 1.0 / static_cast<double>(proof.frames.front().input.dt);
        line.fps = proof_fps;
        // The frames of a plan of a player who is stuck, and half as many again.
        line.window = static_cast<int>(1.5 * (1 + STUCK_LATER) * settings.hand.hold_frames * settings.hand.frame_time *
                                       proof_fps);
        return line;
    }
    return line;
}

bool begin_worker(Worker &worker, int level, const PlaytestSettings &settings) {
    worker.line = player_line(level, settings);
    Replay replay;
    replay.start.kind = StartKind::level;
    replay.start.level = level;
    replay.save.sensitivity = PROOF_SENSITIVITY;
    if (!sim_begin(worker.sim, replay)) return false;
    worker.start = worker.sim.game.player;
    worker.box = collider_box(worker.sim.game.loaded_level);
    worker.line.hazards = hazard_grid(worker.sim.game.loaded_level);
    worker.line.level = worker.sim.game.loaded_level;
    worker.planner.game = worker.sim.game;
    const bool errs = settings.error > 0 || settings.jitter > 0 || settings.reaction_ms > 0;
    worker.line.margin = errs ? DANGER_MARGIN : 0.0f;
    // A player without error, following a proof made at its own frame rate,
    // keeps to the proof's strokes while they live as long as any plan.
    const bool own_rate = std::fabs(worker.line.fps - frames_per_second(settings.hand)) < 0.5;
    worker.line.trust = errs || !own_rate ? LEARNED_TRUST : INFINITY;
    worker.ready = true;
    return true;
}

// Which frame's start is nearest `tick`, among frames 0 to `last` (ties: the earlier).
int64_t nearest_frame(const std::vector<double> &starts, int64_t last, double tick) {
    int64_t k = last;
    while (k > 0 && starts[static_cast<size_t>(k)] > tick) --k;
    if (k < last && starts[static_cast<size_t>(k + 1)] - tick < tick - starts[static_cast<size_t>(k)]) ++k;
    return k;
}

// Plays one trial. Time counts in the hand's frames ("ticks"): without a
// clock every frame is one tick, with one a frame lasts its time over the
// hand's frame time. The player decides once a hold of ticks, at the first
// frame that begins at or after the hold's start; a decision's stroke starts
// at the frame boundary nearest the time it meant, moved by the jitter.
TrialResult run_trial(Worker &worker, int level, const PlaytestSettings &settings, int trial,
                      std::vector<FrameSpan> *frames = nullptr) {
    Game &game = worker.sim.game;
    const HandLimits &hand = settings.hand;
    const LevelEntry &entry = level_table()[level];
    const double fps = frames_per_second(hand);
    const bool clocked = settings.clock.kind != ClockKind::none;
    const double limit = entry.pass_time > 0 ? std::ceil(entry.pass_time * settings.time_limit * fps) : 60 * fps;
    // However short the clock's frames, a trial plays a bounded number of them.
    const int64_t frame_bound = static_cast<int64_t>(4 * limit) + 16;
    const double reaction = clocked ? settings.reaction_ms * fps / 1000.0
                                    : static_cast<double>(std::lround(settings.reaction_ms * fps / 1000.0));
    // The jitter in ticks either way, and how many ticks after the decision its stroke is meant to start.
    const int most = std::max(0, (hand.hold_frames - 1) / 2);
    const double jitter = clocked ? std::clamp(settings.jitter_ms * fps / 1000.0, 0.0, static_cast<double>(most))
                                  : static_cast<double>(std::clamp(settings.jitter, 0, most));
    const int ahead = static_cast<int>(std::lround(jitter));

    Draws draws{std::mt19937_64(mix(settings.seed ^ mix(static_cast<uint64_t>(trial))))};
    ClockState clock = start_clock(settings.clock, settings.seed, trial);
    TrialResult result;
    result.trial = trial;
    std::vector<Player> states{worker.start}; // states[k]: before frame k
    std::vector<Vector2> intended;            // the motion meant in each frame
    std::vector<float> times;                 // each frame's time
    std::vector<double> starts{0.0};          // the tick each frame starts at
    std::vector<double> elapsed{0.0};         // the seconds before each frame
    Stroke meant;                             // the hand as the player believes it moved
    Vector2 actual_mouse{0, 0};
    Vector2 meant_old{0, 0}, meant_new{0, 0}, actual_old{0, 0}, actual_new{0, 0};
    double meant_switch = 0, actual_switch = 0; // the ticks the strokes change at
    double next_decision = 0;
    int segment = 0;
    std::vector<std::vector<Vector2>> ideas;
    std::vector<int> matched; // the line's frame matched at each decision
    int follow = -1,
        sync_index = -1; // the proof's frame the player believes it is at, and where it last found itself
    double sync_tick = 0;
    Player truth = worker.start;
    // Where the body lingers: the point it has stayed within STALL_RADIUS of, since when.
    Vector2 stay = truth.pos;
    int64_t stay_from = 0;
    for (int64_t f = 0; starts.back() < limit && f < frame_bound; ++f) {
        const double now = starts.back();
        const float dt = clocked ? next_frame_time(settings.clock, clock) : hand.frame_time;
        const float ticks = clocked ? static_cast<float>(static_cast<double>(dt) / hand.frame_time) : 1.0f;
        if (now >= next_decision - 1e-6) {
            while (next_decision <= now + 1e-6) next_decision += hand.hold_frames;
            // What the player sees: the state `reaction` ago, rolled forward
            // with the motion meant since, and on to the boundary at the
            // hand's rate (it does not know the coming frames' times).
            const int64_t seen = nearest_frame(starts, f, now - reaction);
            game.player = states[static_cast<size_t>(seen)];
            for (int64_t k = seen; k < f; ++k) {
                game.input = Input{};
                game.input.mouse_delta = intended[static_cast<size_t>(k)];
                update_player(game, times[static_cast<size_t>(k)]);
            }
            Stroke stroke = meant;
            for (int k = 0; k < ahead; ++k) {
                Vector2 m{toward(stroke.mouse.x, meant_new.x, hand), toward(stroke.mouse.y, meant_new.y, hand)};
                advance_stroke(stroke, m, hand);
                game.input = Input{};
                game.input.mouse_delta = m;
                update_player(game, hand.frame_time);
            }
            Player belief = game.player;
            line_score(worker.line, segment, belief);
            matched.push_back(segment);
            // Stuck: a second's decisions gained less than a quarter second of the line.
            const size_t per_second = static_cast<size_t>(std::max(1.0, fps / hand.hold_frames));
            const bool stuck =
                worker.line.tracked && matched.size() > per_second &&
                matched.back() - matched[matched.size() - 1 - per_second] < static_cast<int>(0.25 * worker.line.fps);
            if (stuck) rematch(worker.line, segment, belief.pos);
            // Where in the proof the player believes it is: counted on by the
            // clock from the last time it found itself, and found again when
            // the state matched is clearly nearer than the one counted to.
            if (worker.line.tracked) {
                const int count = static_cast<int>(worker.line.pos.size());
                auto away = [&](int j) {
                    if (j < 0) return std::hypot(belief.pos.x - worker.start.pos.x, belief.pos.y - worker.start.pos.y);
                    const Vector2 q = worker.line.pos[static_cast<size_t>(std::min(j, count - 1))];
                    return std::hypot(belief.pos.x - q.x, belief.pos.y - q.y);
                };
                follow = sync_index + static_cast<int>(std::lround((now + ahead - sync_tick) * worker.line.fps / fps));
                if (away(follow) > away(segment) + RESYNC_DISTANCE) {
                    sync_index = follow = segment;
                    sync_tick = now + ahead;
                }
            }
            if (!belief.dead) {
                Planner &planner = worker.planner;
                const std::vector<std::vector<Vector2>> kept = ideas;
                if (!settings.whole_level) cut_level(worker.line.level, belief.pos, planner);
                plan(planner, worker.line, hand, belief, stroke, segment, follow, stuck, ideas);
                if (planner.left) {
                    planner.game.loaded_level = worker.line.level;
                    planner.cut = false;
                    ideas = kept;
                    plan(planner, worker.line, hand, belief, stroke, segment, follow, stuck, ideas);
                }
            }
            const Vector2 target = ideas.empty() ? meant_new : ideas.front().front();
            const double scale = 1.0 + settings.error * draws.normal();
            // A shift of whole frames without a clock; of time, uniformly, with one.
            double shift = 0;
            if (clocked)
                shift = jitter > 0 ? jitter * (2 * draws.uniform() - 1) : 0;
            else
                shift = ahead > 0 ? draws.between(-ahead, ahead) : 0;
            meant_old = meant_new;
            meant_new = target;
            meant_switch = now + ahead;
            actual_old = actual_new;
            actual_new = {static_cast<float>(target.x * scale), static_cast<float>(target.y * scale)};
            actual_switch = now + ahead + shift;
        }
        // A stroke changes in the frame whose start is the boundary nearest
        // its time: in this one when its time comes before the frame's middle.
        // The hand's motion builds up per tick, and a frame carries its
        // ticks' worth of it.
        const double middle = now + 0.5 * ticks;
        HandLimits frame_hand = hand;
        frame_hand.max_change = hand.max_change * ticks;
        const Vector2 meant_target = meant_switch < middle ? meant_new : meant_old;
        Vector2 m{toward(meant.mouse.x, meant_target.x, frame_hand), toward(meant.mouse.y, meant_target.y, frame_hand)};
        advance_stroke(meant, m, hand);
        intended.push_back({m.x * ticks, m.y * ticks});
        const Vector2 actual_target = actual_switch < middle ? actual_new : actual_old;
        actual_mouse = {toward(actual_mouse.x, actual_target.x, frame_hand),
                        toward(actual_mouse.y, actual_target.y, frame_hand)};
        const Vector2 motion{actual_mouse.x * ticks, actual_mouse.y * ticks};

        game.player = truth;
        game.input = Input{};
        game.input.mouse_delta = motion;
        update_player(game, dt);
        truth = game.player;
        if (frames) {
            FrameSpan span;
            span.input.dt = dt;
            span.input.mouse = motion;
            frames->push_back(span);
        }
        states.push_back(truth);
        times.push_back(dt);
        starts.push_back(now + (clocked ? static_cast<double>(dt) / hand.frame_time : 1.0));
        elapsed.push_back(elapsed.back() + dt);
        result.frames = f + 1;
        // The run's time: counted in frames without a clock.
        result.seconds = clocked ? elapsed.back() : static_cast<double>(f + 1) / fps;
        if (std::hypot(truth.pos.x - stay.x, truth.pos.y - stay.y) > STALL_RADIUS) {
            stay = truth.pos;
            stay_from = f;
        }
        if (f + 1 - stay_from > result.stall_frames) {
            result.stall_frames = f + 1 - stay_from;
            result.stall_seconds = elapsed.back() - elapsed[static_cast<size_t>(stay_from)];
            result.stall = stay;
        }
        result.where = truth.pos;
        result.spike_overlap = std::max(result.spike_overlap, spike_overlap(game.loaded_level, truth.pos));
        if (truth.dead) {
            result.end = TrialEnd::died;
            NearestHazard near = nearest_hazard(game.loaded_level, truth.pos);
            result.killer = near.hazard.kind;
            return result;
        }
        // A finish counts even where the frame also carried the body past the
        // colliders' box (the final level's finish lies beyond it).
        if (truth.finished) {
            result.end = entry.pass_time <= 0 || result.seconds < entry.pass_time ? TrialEnd::passed : TrialEnd::late;
            return result;
        }
        if (outside_world(worker.box, truth.pos)) {
            result.end = TrialEnd::fell;
            return result;
        }
    }
    result.end = TrialEnd::unfinished;
    return result;
}

// A worker's share of the trials: of every proof's trials in turn, each
// `workers`-th, so that no worker is left with one proof's long tail.
void play_share(int level, const PlaytestSettings &settings, int worker_index, int workers,
                std::vector<TrialResult> &out) {
    std::optional<Worker> worker;
    PlaytestSettings with = settings;
    int current = -1;
    const int tasks = settings.trials * (1 + static_cast<int>(settings.more_proofs.size()));
    for (int task = worker_index; task < tasks; task += workers) {
        const int proof = task / std::max(1, settings.trials);
        if (proof != current) {
            current = proof;
            with.proof_dir = proof == 0 ? settings.proof_dir : settings.more_proofs[static_cast<size_t>(proof - 1)];
            worker.emplace();
            if (!begin_worker(*worker, level, with)) return;
        }
        TrialResult result = run_trial(*worker, level, with, task % settings.trials);
        result.proof = proof;
        out.push_back(result);
    }
}

const char *end_name(TrialEnd end) {
    switch (end) {
    case TrialEnd::passed: return "passed";
    case TrialEnd::late: return "late";
    case TrialEnd::died: return "died";
    case TrialEnd::fell: return "fell";
    case TrialEnd::unfinished: return "unfinished";
    }
    return "?";
}

std::string thousands(double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
    std::string s = digits, out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i > 0 && (s.size() - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return (value < 0 && out != "0" ? "−" : "") + out;
}

std::string place_name(const DeathPlace &place) {
    return place.kind + " at (" + thousands(place.low.x + DEATH_CELL / 2) + ", " +
           thousands(place.low.y + DEATH_CELL / 2) + ")";
}

} // namespace

WorldBox collider_box(const Level &level) {
    WorldBox box;
    if (level.colliders.empty()) return box;
    box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Rectangle &r : level.colliders) {
        box.left = std::min(box.left, r.x);
        box.top = std::min(box.top, r.y);
        box.right = std::max(box.right, r.x + r.width);
        box.bottom = std::max(box.bottom, r.y + r.height);
    }
    return box;
}

bool outside_world(const WorldBox &box, Vector2 pos) {
    return pos.x < box.left || pos.x > box.right || pos.y > box.bottom;
}

namespace {

struct NamedClock {
    const char *name;
    FrameClock clock;
    int hand_fps; // the clock's mean rate: the hand the player plans with
};

// The desktop's figures are this machine's real game under --record at the
// 60 cap (scripts/frame_clock.sh; docs/levels.md, "The frame clocks"): an
// ordinary frame 0.33 ms longer than the period on average, deviating by
// 1.06 ms, and 3.3 % of frames long, 33.5 ms on average. At 144 the cap's
// pacing is taken to be the same in time, and so are the long frames: as
// many a second, as long. The web's are the page's frame cap itself over a
// display's exact refresh; a slow machine's frames vary by 2 ms about its rate.
const NamedClock NAMED_CLOCKS[] = {
    {"desktop60", {ClockKind::desktop, 60, 0, 0.33, 1.06, 0.033, 33.5}, 60},
    {"desktop144", {ClockKind::desktop, 144, 0, 0.33, 1.06, 0.033 * 60 / 144, 33.5}, 144},
    {"web75-60", {ClockKind::web, 60, 75}, 60},
    {"web90-60", {ClockKind::web, 60, 90}, 60},
    {"web144-60", {ClockKind::web, 60, 144}, 60},
    {"web165-144", {ClockKind::web, 144, 165}, 144},
    {"web120-144", {ClockKind::web, 144, 120}, 120},
    {"slow30", {ClockKind::slow, 30, 0, 0.0, 2.0}, 30},
    {"slow45", {ClockKind::slow, 45, 0, 0.0, 2.0}, 45},
};

double clock_uniform(ClockState &state) {
    state.state += 0x632be59bd9b4e019ull;
    return static_cast<double>(mix(state.state) >> 11) * 0x1.0p-53;
}

double clock_normal(ClockState &state) {
    const double u = clock_uniform(state), v = clock_uniform(state);
    return std::sqrt(-2.0 * std::log(1.0 - u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

// The next frame the page's cap lets through, in milliseconds since the last.
double next_web_frame_ms(const FrameClock &clock, ClockState &state) {
    FrameCap cap{state.cap_period_ms, state.cap_next_ms};
    double ms = 0;
    // A cap lets through one display frame in a few at most.
    for (int k = 0; k < 1000; ++k) {
        state.display_frame++;
        const double now = static_cast<double>(state.display_frame) * 1000.0 / clock.display_hz;
        if (frame_cap_admits(cap, now)) {
            ms = now - state.last_ms;
            state.last_ms = now;
            break;
        }
    }
    state.cap_period_ms = cap.period_ms;
    state.cap_next_ms = cap.next_frame_ms;
    return ms;
}

} // namespace

bool frame_clock(const std::string &name, FrameClock &clock, HandLimits &hand) {
    for (const NamedClock &c : NAMED_CLOCKS)
        if (name == c.name) {
            clock = c.clock;
            hand = slow_hand_at(c.hand_fps);
            return true;
        }
    const std::string constant = "constant";
    if (name.compare(0, constant.size(), constant) != 0) return false;
    const std::string digits = name.substr(constant.size());
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int fps = std::stoi(digits);
    if (fps < 20 || fps > 240) return false;
    clock = FrameClock{};
    clock.kind = ClockKind::constant;
    clock.fps = fps;
    hand = slow_hand_at(fps);
    return true;
}

const std::vector<std::string> &clock_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const NamedClock &c : NAMED_CLOCKS) all.push_back(c.name);
        return all;
    }();
    return names;
}

ClockState start_clock(const FrameClock &clock, uint64_t seed, int trial) {
    ClockState state;
    state.state = mix(seed ^ mix(static_cast<uint64_t>(trial) + 0x636c6f636bull));
    if (clock.kind == ClockKind::web) {
        FrameCap cap;
        set_frame_cap(cap, clock.fps);
        frame_cap_admits(cap, 0);
        state.cap_period_ms = cap.period_ms;
        state.cap_next_ms = cap.next_frame_ms;
        // The level starts at a point of the pattern drawn for the trial.
        const int skip = static_cast<int>(clock_uniform(state) * clock.display_hz);
        for (int k = 0; k < skip; ++k) next_web_frame_ms(clock, state);
    }
    return state;
}

float next_frame_time(const FrameClock &clock, ClockState &state) {
    const double period = 1000.0 / std::max(1, clock.fps);
    double ms = period;
    switch (clock.kind) {
    case ClockKind::none:
    case ClockKind::constant: break;
    case ClockKind::desktop:
        if (clock_uniform(state) < clock.long_share)
            ms = clock.long_ms;
        else
            ms = std::clamp(period + clock.late_ms + clock.spread_ms * clock_normal(state), 0.5 * period, 1.5 * period);
        break;
    case ClockKind::web: ms = next_web_frame_ms(clock, state); break;
    case ClockKind::slow:
        ms = std::clamp(period + clock.spread_ms * clock_normal(state), 0.5 * period, 1.5 * period);
        break;
    }
    return static_cast<float>(ms / 1000.0);
}

void add_proof_rates(PlaytestSummary &summary, const std::vector<TrialResult> &results, int trials) {
    summary.proof_rates.clear();
    for (size_t at = 0; trials > 0 && at < results.size(); at += static_cast<size_t>(trials)) {
        const size_t end = std::min(results.size(), at + static_cast<size_t>(trials));
        int passed = 0;
        for (size_t k = at; k < end; ++k) passed += results[k].end == TrialEnd::passed;
        summary.proof_rates.push_back(static_cast<double>(passed) / static_cast<double>(end - at));
    }
}

TrialResult play_trial(int level, const PlaytestSettings &settings, int trial, Replay *replay) {
    Worker worker;
    if (!begin_worker(worker, level, settings)) return TrialResult{};
    std::vector<FrameSpan> frames;
    TrialResult result = run_trial(worker, level, settings, trial, replay ? &frames : nullptr);
    if (replay) {
        *replay = Replay{};
        replay->start.kind = StartKind::level;
        replay->start.level = level;
        replay->save.sensitivity = PROOF_SENSITIVITY;
        replay->frames = std::move(frames);
    }
    return result;
}

std::vector<TrialResult> play_trials(int level, const PlaytestSettings &settings) {
    std::vector<TrialResult> results;
    const int tasks = settings.trials * (1 + static_cast<int>(settings.more_proofs.size()));
    int workers = std::clamp(settings.workers, 1, std::max(1, tasks));
#ifdef _WIN32
    workers = 1;
#endif
    if (workers == 1) {
        play_share(level, settings, 0, 1, results);
        return results;
    }
#ifndef _WIN32
    // The game is one per process: each worker is a process of its own,
    // sending its results back through a pipe.
    std::vector<int> reads;
    std::vector<pid_t> children;
    for (int w = 0; w < workers; ++w) {
        int ends[2];
        if (pipe(ends) != 0) break;
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            std::vector<TrialResult> mine;
            play_share(level, settings, w, workers, mine);
            const char *bytes = reinterpret_cast<const char *>(mine.data());
            size_t left = mine.size() * sizeof(TrialResult);
            while (left > 0) {
                ssize_t n = write(ends[1], bytes, left);
                if (n <= 0) _exit(1);
                bytes += n;
                left -= static_cast<size_t>(n);
            }
            _exit(0);
        }
        close(ends[1]);
        if (child < 0) {
            close(ends[0]);
            break;
        }
        reads.push_back(ends[0]);
        children.push_back(child);
    }
    for (int fd : reads) {
        std::vector<char> bytes;
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        close(fd);
        for (size_t at = 0; at + sizeof(TrialResult) <= bytes.size(); at += sizeof(TrialResult)) {
            TrialResult r;
            std::memcpy(&r, bytes.data() + at, sizeof r);
            results.push_back(r);
        }
    }
    for (pid_t child : children) waitpid(child, nullptr, 0);
#endif
    std::sort(results.begin(), results.end(), [](const TrialResult &a, const TrialResult &b) {
        return a.proof != b.proof ? a.proof < b.proof : a.trial < b.trial;
    });
    return results;
}

void wilson_interval(int successes, int trials, double &low, double &high) {
    if (trials <= 0) {
        low = 0;
        high = 1;
        return;
    }
    const double z = 1.959963984540054, n = trials, p = successes / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    low = std::max(0.0, centre - half);
    high = std::min(1.0, centre + half);
}

PlaytestSummary summarize(int level, const PlaytestSettings &settings, const std::vector<TrialResult> &results) {
    PlaytestSummary s;
    s.level = level;
    s.fps = frames_per_second(settings.hand);
    const bool clocked = settings.clock.kind != ClockKind::none;
    if (clocked) s.clock = settings.clock_name;
    s.trials = static_cast<int>(results.size());
    std::vector<double> shares;
    std::map<std::tuple<std::string, int, int>, int> cells;
    std::map<std::pair<int, int>, int> stall_cells;
    const double pass_time = level_table()[level].pass_time;
    for (const TrialResult &r : results) {
        switch (r.end) {
        case TrialEnd::passed:
            s.passed++;
            if (r.spike_overlap > 0) s.passed_through_spikes++;
            // Without a clock the frames count the time.
            shares.push_back(pass_time <= 0 ? 0
                             : clocked      ? r.seconds / pass_time
                                            : static_cast<double>(r.frames) / s.fps / pass_time);
            break;
        case TrialEnd::late: s.late++; break;
        case TrialEnd::died: s.died++; break;
        case TrialEnd::fell: s.fell++; break;
        case TrialEnd::unfinished: s.unfinished++; break;
        }
        const bool lingered =
            clocked ? r.stall_seconds >= STALL_SECONDS : static_cast<double>(r.stall_frames) >= STALL_SECONDS * s.fps;
        if ((r.end == TrialEnd::late || r.end == TrialEnd::unfinished) && lingered) {
            s.stalled++;
            stall_cells[{static_cast<int>(std::floor(r.stall.x / DEATH_CELL)),
                         static_cast<int>(std::floor(r.stall.y / DEATH_CELL))}]++;
        }
        if (r.end == TrialEnd::died || r.end == TrialEnd::fell) {
            std::string kind = r.end == TrialEnd::fell ? "fall" : hazard_kind_name(r.killer);
            cells[{kind, static_cast<int>(std::floor(r.where.x / DEATH_CELL)),
                   static_cast<int>(std::floor(r.where.y / DEATH_CELL))}]++;
        }
    }
    wilson_interval(s.passed, s.trials, s.pass_low, s.pass_high);
    if (!shares.empty()) {
        std::sort(shares.begin(), shares.end());
        size_t n = shares.size();
        s.median_share = n % 2 ? shares[n / 2] : (shares[n / 2 - 1] + shares[n / 2]) / 2;
    }
    for (const auto &[key, count] : cells)
        s.places.push_back(
            {std::get<0>(key),
             {static_cast<float>(std::get<1>(key)) * DEATH_CELL, static_cast<float>(std::get<2>(key)) * DEATH_CELL},
             count});
    for (const auto &[key, count] : stall_cells)
        s.stalls.push_back({"stall",
                            {static_cast<float>(key.first) * DEATH_CELL, static_cast<float>(key.second) * DEATH_CELL},
                            count});
    auto most = [](const DeathPlace &a, const DeathPlace &b) { return a.deaths > b.deaths; };
    std::stable_sort(s.places.begin(), s.places.end(), most);
    std::stable_sort(s.stalls.begin(), s.stalls.end(), most);
    return s;
}

std::string playtest_report(const PlaytestSummary &s) {
    std::string out;
    char line[300];
    auto pct = [&](int count) { return s.trials > 0 ? 100.0 * count / s.trials : 0.0; };
    if (s.clock.empty())
        std::snprintf(line, sizeof line, "level %d at %d fps: %d trials\n", s.level, s.fps, s.trials);
    else
        std::snprintf(line, sizeof line, "level %d under %s (planned at %d fps): %d trials\n", s.level, s.clock.c_str(),
                      s.fps, s.trials);
    out += line;
    if (s.proof_rates.size() > 1) {
        std::string rates;
        for (double r : s.proof_rates)
            rates += (rates.empty() ? "" : ", ") + std::to_string(std::lround(100 * r)) + " %";
        const auto [low, high] = std::minmax_element(s.proof_rates.begin(), s.proof_rates.end());
        std::snprintf(line, sizeof line, "  over %zu proofs: passed %s (spread %.0f to %.0f %%)\n",
                      s.proof_rates.size(), rates.c_str(), 100 * *low, 100 * *high);
        out += line;
    }
    std::snprintf(line, sizeof line, "  passed: %d (%.1f %%, 95 %% interval %.1f to %.1f %%)\n", s.passed,
                  pct(s.passed), 100 * s.pass_low, 100 * s.pass_high);
    out += line;
    std::snprintf(line, sizeof line,
                  "  died: %.1f %% (%d of them out of the world), late: %.1f %%, unfinished: %.1f %%\n",
                  pct(s.died + s.fell), s.fell, pct(s.late), pct(s.unfinished));
    out += line;
    if (s.passed > 0 && s.median_share > 0)
        std::snprintf(line, sizeof line, "  median time of passing runs: %.1f %% of the pass time\n",
                      100 * s.median_share);
    else
        std::snprintf(line, sizeof line, "  median time of passing runs: %s\n",
                      s.passed > 0 ? "no pass time" : "none passed");
    out += line;
    const int deaths = s.died + s.fell;
    for (size_t i = 0; i < s.places.size() && i < 3; ++i) {
        std::snprintf(line, sizeof line, "  death place %zu: %s, %.0f %% of deaths\n", i + 1,
                      place_name(s.places[i]).c_str(), 100.0 * s.places[i].deaths / std::max(1, deaths));
        out += line;
    }
    if (s.late + s.unfinished > 0) {
        std::snprintf(line, sizeof line,
                      "  late or unfinished runs that stalled (stayed %.1f s within %.0f units): %d of %d\n",
                      STALL_SECONDS, STALL_RADIUS, s.stalled, s.late + s.unfinished);
        out += line;
    }
    for (size_t i = 0; i < s.stalls.size() && i < 3; ++i) {
        std::snprintf(line, sizeof line, "  stall place %zu: %s, %.0f %% of trials\n", i + 1,
                      place_name(s.stalls[i]).c_str(), pct(s.stalls[i].deaths));
        out += line;
    }
    std::snprintf(line, sizeof line, "  passing runs whose body overlapped a spike: %d\n", s.passed_through_spikes);
    out += line;
    return out;
}

std::string playtest_row(const PlaytestSummary &s) {
    auto pct = [&](int count) { return s.trials > 0 ? 100.0 * count / s.trials : 0.0; };
    char head[300];
    // A fall out of the level is a hole to close, whether or not it is among the top places.
    char fell[48] = "";
    if (s.fell > 0) std::snprintf(fell, sizeof fell, " (%d out of the level)", s.fell);
    // With several proofs, the least and greatest of their rates beside the mean.
    char spread[48] = "";
    if (s.proof_rates.size() > 1) {
        const auto [low, high] = std::minmax_element(s.proof_rates.begin(), s.proof_rates.end());
        std::snprintf(spread, sizeof spread, "; proofs %.0f–%.0f", 100 * *low, 100 * *high);
    }
    const std::string rate = s.clock.empty() ? std::to_string(s.fps) : s.clock;
    std::snprintf(head, sizeof head, "| %d | %s | %d | %.0f %% (%.0f–%.0f%s) | %.0f %%%s | %.0f %% | %.0f %% | ",
                  s.level, rate.c_str(), s.trials, pct(s.passed), 100 * s.pass_low, 100 * s.pass_high, spread,
                  pct(s.died + s.fell), fell, pct(s.late), pct(s.unfinished));
    std::string row = head;
    if (s.passed > 0 && s.median_share > 0) {
        char share[32];
        std::snprintf(share, sizeof share, "%.0f %%", 100 * s.median_share);
        row += share;
    } else {
        row += "—";
    }
    row += " | ";
    const int deaths = s.died + s.fell;
    if (s.places.empty()) row += "—";
    for (size_t i = 0; i < s.places.size() && i < 3; ++i) {
        char part[120];
        std::snprintf(part, sizeof part, "%s%s (%.0f %%)", i > 0 ? "; " : "", place_name(s.places[i]).c_str(),
                      100.0 * s.places[i].deaths / std::max(1, deaths));
        row += part;
    }
    row += " | " + std::to_string(s.passed_through_spikes) + " | ";
    if (s.stalls.empty()) row += "—";
    for (size_t i = 0; i < s.stalls.size() && i < 3; ++i) {
        char part[120];
        std::snprintf(part, sizeof part, "%s%s (%.0f %%)", i > 0 ? "; " : "", place_name(s.stalls[i]).c_str(),
                      pct(s.stalls[i].deaths));
        row += part;
    }
    row += " |";
    return row;
}

std::string describe_trial(const TrialResult &r, int fps) {
    char line[200];
    const double seconds = r.seconds > 0 ? r.seconds : static_cast<double>(r.frames) / fps;
    std::snprintf(line, sizeof line, "trial %d: %s after %.3f s at (%.0f, %.0f)", r.trial, end_name(r.end), seconds,
                  r.where.x, r.where.y);
    return line;
}

namespace {

bool read_option(const char *text, double low, double high, double &value) {
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

const char *playtest_usage() {
    return "brenk-sim playtest LEVEL [--trials N] [--seed S] [--fps F | --clock NAME] [--error E]\n"
           "                 [--jitter FRAMES | --jitter-ms MS] [--reaction MS] [--workers N] [--proofs DIR]...\n"
           "                 [--row] [--verbose] [--record TRIAL FILE]";
}

int playtest_command(int argc, char **argv) {
    double value = 0;
    if (argc < 3 || !read_option(argv[2], 0, LEVEL_COUNT - 1, value) || value != std::floor(value)) {
        std::fprintf(stderr, "usage: %s\n", playtest_usage());
        return 2;
    }
    const int level = static_cast<int>(value);
    PlaytestSettings settings;
    int jitter = -1;
    double jitter_ms = -1;
    std::vector<std::string> proof_dirs;
    bool row = false, verbose = false;
    int record_trial = -1;
    const char *record_path = nullptr;
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--row") {
            row = true;
            continue;
        }
        if (option == "--verbose") {
            verbose = true;
            continue;
        }
        bool good = i + 1 < argc;
        if (good && option == "--trials") {
            good = read_option(argv[i + 1], 1, 1e6, value);
            settings.trials = static_cast<int>(value);
        } else if (good && option == "--seed") {
            good = read_option(argv[i + 1], 0, 1e18, value);
            settings.seed = static_cast<uint64_t>(value);
        } else if (good && option == "--fps") {
            // A constant clock: --fps 45 is --clock constant45.
            good = read_option(argv[i + 1], 20, 240, value) && value == std::floor(value) &&
                   settings.clock.kind == ClockKind::none;
            settings.clock_name = "constant" + std::to_string(static_cast<int>(value));
            good = good && frame_clock(settings.clock_name, settings.clock, settings.hand);
        } else if (good && option == "--clock") {
            good = settings.clock.kind == ClockKind::none && frame_clock(argv[i + 1], settings.clock, settings.hand);
            settings.clock_name = argv[i + 1];
        } else if (good && option == "--jitter-ms") {
            good = read_option(argv[i + 1], 0, 500, value);
            jitter_ms = value;
        } else if (good && option == "--error") {
            good = read_option(argv[i + 1], 0, 1, value);
            settings.error = value;
        } else if (good && option == "--jitter") {
            good = read_option(argv[i + 1], 0, 16, value) && value == std::floor(value);
            jitter = static_cast<int>(value);
        } else if (good && option == "--reaction") {
            good = read_option(argv[i + 1], 0, 2000, value);
            settings.reaction_ms = value;
        } else if (option == "--record" && i + 2 < argc) {
            good = read_option(argv[i + 1], 0, 1e6, value) && value == std::floor(value);
            record_trial = static_cast<int>(value);
            record_path = argv[i + 2];
            ++i;
        } else if (good && option == "--proofs") {
            proof_dirs.push_back(argv[i + 1]);
        } else if (good && option == "--workers") {
            good = read_option(argv[i + 1], 1, 64, value);
            settings.workers = static_cast<int>(value);
        } else {
            good = false;
        }
        if (!good) {
            std::fprintf(stderr, "usage: %s\n", playtest_usage());
            return 2;
        }
        ++i;
    }
    // A frame either way at 60 fps, two at 144: the same time in both. With a
    // clock the jitter is in milliseconds (frames given count at its hand's rate).
    const bool clocked = settings.clock.kind != ClockKind::none;
    settings.jitter = jitter >= 0 ? jitter : settings.hand.hold_frames > SLOW_HAND_60.hold_frames ? 2 : 1;
    if (clocked)
        settings.jitter_ms = jitter_ms >= 0 ? jitter_ms
                             : jitter >= 0  ? 1000.0 * jitter / frames_per_second(settings.hand)
                                            : settings.jitter_ms;
    else if (jitter_ms >= 0) {
        std::fprintf(stderr, "playtest: --jitter-ms needs --fps or --clock\nusage: %s\n", playtest_usage());
        return 2;
    }
    if (!proof_dirs.empty()) settings.proof_dir = proof_dirs.front();
    if (record_path) {
        // One trial as a replay, to watch in the game or draw on the map.
        Replay replay;
        const TrialResult result = play_trial(level, settings, record_trial, &replay);
        std::ofstream file(record_path, std::ios::binary);
        file << "# Level " << level << ": playtester trial " << record_trial << ", seed " << settings.seed << ".\n"
             << write_replay(replay);
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", echo_path(record_path).c_str());
            return 2;
        }
        std::printf("%s\n", describe_trial(result, frames_per_second(settings.hand)).c_str());
        return 0;
    }
    const auto began = std::chrono::steady_clock::now();
    // With several proofs the same trials are played with each in turn, and
    // the figures are of all of them: the level's, not one proof's.
    if (proof_dirs.empty()) proof_dirs.push_back(settings.proof_dir);
    settings.more_proofs.assign(proof_dirs.begin() + 1, proof_dirs.end());
    const std::vector<TrialResult> results = play_trials(level, settings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const int fps = frames_per_second(settings.hand);
    if (verbose)
        for (const TrialResult &r : results) std::fprintf(stderr, "%s\n", describe_trial(r, fps).c_str());
    PlaytestSummary summary = summarize(level, settings, results);
    if (proof_dirs.size() > 1) add_proof_rates(summary, results, settings.trials);
    if (row) {
        std::printf("%s\n", playtest_row(summary).c_str());
    } else {
        std::fputs(playtest_report(summary).c_str(), stdout);
        char jitter_text[32];
        if (clocked)
            std::snprintf(jitter_text, sizeof jitter_text, "%.0f ms", settings.jitter_ms);
        else
            std::snprintf(jitter_text, sizeof jitter_text, "%d frames", settings.jitter);
        std::printf("  error %.0f %%, jitter %s, reaction %.0f ms, seed %llu, %d workers: %.1f s\n",
                    100 * settings.error, jitter_text, settings.reaction_ms,
                    static_cast<unsigned long long>(settings.seed), settings.workers, seconds);
    }
    return static_cast<int>(results.size()) == settings.trials * static_cast<int>(proof_dirs.size()) ? 0 : 1;
}
