// playtest.hpp: a player who sees, reacts late and misses a little, for
// measuring how often a person passes a level.
//
// The player decides at most once per hold of the slow hand (hand.hpp). It
// plans from the state the game was in `reaction_ms` ago, rolled forward with
// the input it meant to give since then: it knows its intentions, not its
// errors. The plan is a small beam search over strokes about a second ahead,
// ranked by how closely it follows the line of the level's proof and how far
// along it, less a cost for coming near a spike or lava (a player who errs
// keeps a margin), with any run that dies or touches a spike with the body's
// circle dropped. Among the plans are the proof's own strokes from the moment
// of it the player believes it is at (a player who has seen the level played
// tries its moves), tried from where the body is and kept to while they do
// about as well as the best plan. A player who makes no headway for a second
// plans further ahead and tries a few dozen plans at random besides. Only the
// first decision is carried out: its stroke scaled by 1 + e, e drawn from
// Normal(0, error), and its boundary moved by a whole number of frames drawn
// uniformly from -jitter..jitter. It never reads ahead of the game and never
// plays a proof blind: every hold it plans again from what it sees.
//
// Trials are seeded from the seed and the trial's index alone, so the same
// command gives the same figures with any number of workers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hand.hpp"
#include "levels.hpp"
#include "replay.hpp"

// The frame times of a player's machine. Without a clock every frame lasts
// the hand's frame time and the decision jitter counts the hand's frames.
// With one, each frame lasts what the clock gives it, drawn as the trial
// plays (the player plans at the hand's rate and never knows a frame's time
// ahead), the hand's limits hold per second, and the jitter is in
// milliseconds, rounded to the frames the clock has.
enum class ClockKind { none, constant, desktop, web, slow };
struct FrameClock {
    ClockKind kind = ClockKind::none;
    int fps = 60;          // the rate aimed at: the cap (desktop, web) or the machine's own (constant, slow)
    int display_hz = 0;    // web: the display's refresh rate, whose frames the page's cap lets through
    double late_ms = 0;    // desktop: how much an ordinary frame outlasts the cap's period, on average
    double spread_ms = 0;  // desktop, slow: standard deviation of an ordinary frame's time
    double long_share = 0; // desktop: share of frames that are long (the system was busy)
    double long_ms = 0;    // desktop: how long such a frame lasts
};

// A clock by name: "desktop60", "desktop144", "web75-60", "web90-60",
// "web144-60", "web165-144", "web120-144", "slow30", "slow45", or "constantF"
// for a constant F frames a second (20 to 240); with the hand the player plans
// with (the slow hand at the clock's mean rate). False for an unknown name.
bool frame_clock(const std::string &name, FrameClock &clock, HandLimits &hand);
// The named families, in the order the table shows them.
const std::vector<std::string> &clock_names();

// Frame times in seconds, drawn one by one.
struct ClockState {
    uint64_t state = 0; // the draws' state
    double now_ms = 0;  // web: the display frame's time
    int64_t display_frame = 0;
    double last_ms = 0; // web: when the last frame let through began
    double cap_period_ms = 0, cap_next_ms = -1;
};
// The clock of one trial: seeded by the seed and the trial; a web clock
// starts at a point of its pattern drawn from them.
ClockState start_clock(const FrameClock &clock, uint64_t seed, int trial);
float next_frame_time(const FrameClock &clock, ClockState &state);

struct PlaytestSettings {
    HandLimits hand = SLOW_HAND_60;
    int trials = 100;
    uint64_t seed = 1;
    double error = 0.10;                     // standard deviation of a stroke's relative size error
    int jitter = 1;                          // frames either way a decision's boundary may move
    double reaction_ms = 150;                // age of the state the player sees
    int workers = 2;                         // processes sharing the trials
    std::string proof_dir = "tests/replays"; // where the proofs whose line the player follows are
    std::vector<std::string> more_proofs;    // more such places: the same trials are played with each too
    double time_limit = 1.25; // runs stop unfinished after this share of the pass time (final level: one minute)
    bool whole_level = false; // plan on the whole level, not on the part about the body (the same choices, slower)
    FrameClock clock;         // none: every frame lasts hand.frame_time
    std::string clock_name;   // the clock's name, for the figures
    double jitter_ms = 17;    // with a clock: milliseconds either way a decision's boundary may move
};

enum class TrialEnd { passed, late, died, fell, unfinished };

// One trial's run.
struct TrialResult {
    int32_t trial = 0;
    int32_t proof = 0; // 0: with proof_dir's proof; k: with more_proofs[k - 1]'s
    TrialEnd end = TrialEnd::unfinished;
    int64_t frames = 0;
    Vector2 where{0, 0};                   // the body where the run ended
    HazardKind killer = HazardKind::spike; // for a death: what killed
    float spike_overlap = 0;               // deepest overlap of the body's circle with a spike triangle, 0 when clear
    Vector2 stall{0, 0};                   // where the body lingered longest: where its stay began
    int64_t stall_frames = 0;              // how long it stayed within STALL_RADIUS of there
    double seconds = 0;                    // the run's time
    double stall_seconds = 0;              // the stall's time
};

// A run lingers where its body stays within STALL_RADIUS units of one point;
// a late or unfinished run that lingered STALL_SECONDS or more somewhere
// stalled there.
constexpr float STALL_RADIUS = 100.0f;
constexpr double STALL_SECONDS = 0.5;

// The box of the level's colliders; a body beyond its left, right or bottom
// edge has left the world.
struct WorldBox {
    float left = 0, top = 0, right = 0, bottom = 0;
};
WorldBox collider_box(const Level &level);
bool outside_world(const WorldBox &box, Vector2 pos);

// Plays one trial of table row `level`; with `replay`, also gives its input
// as a replay of the level.
TrialResult play_trial(int level, const PlaytestSettings &settings, int trial, Replay *replay = nullptr);

// Plays every trial with each proof, shared among the workers; results in
// the order of the proofs, and for each in trial order.
std::vector<TrialResult> play_trials(int level, const PlaytestSettings &settings);

struct DeathPlace {
    std::string kind;  // "spike", "lava" or "fall"
    Vector2 low{0, 0}; // the cell's corner (cells of DEATH_CELL units)
    int deaths = 0;    // runs that died there (for a stall: that stalled there)
};
constexpr float DEATH_CELL = 200.0f;

struct PlaytestSummary {
    int level = 0;
    int fps = 60;
    std::string clock; // the clock's name; empty without one
    int trials = 0;
    std::vector<double> proof_rates; // with several proofs: the pass rate with each
    int passed = 0, late = 0, died = 0, fell = 0, unfinished = 0;
    double pass_low = 0, pass_high = 0; // the 95 % Wilson interval of the pass rate
    double median_share = 0;            // median run time of passing runs / pass time; 0 with none
    std::vector<DeathPlace> places;     // where runs died or fell, most first
    int passed_through_spikes = 0;      // passing runs whose body's circle overlapped a spike
    std::vector<DeathPlace> stalls;     // where late and unfinished runs stalled, most first (kind "stall")
    int stalled = 0;                    // late and unfinished runs that stalled somewhere
};

PlaytestSummary summarize(int level, const PlaytestSettings &settings, const std::vector<TrialResult> &results);

// The proofs' rates of a summary of several proofs' trials, `trials` a proof:
// the mean is the summary's own rate, the spread their least and greatest.
void add_proof_rates(PlaytestSummary &summary, const std::vector<TrialResult> &results, int trials);

// The 95 % Wilson score interval of `successes` in `trials`.
void wilson_interval(int successes, int trials, double &low, double &high);

// The summary as lines for a person.
std::string playtest_report(const PlaytestSummary &summary);
// The summary as one row of the table in docs/levels.md.
std::string playtest_row(const PlaytestSummary &summary);

// "trial 3: died after 2.150 s at (1200, 400)".
std::string describe_trial(const TrialResult &result, int fps);

// `brenk-sim playtest LEVEL [OPTIONS]`: the trials and their summary.
const char *playtest_usage();
int playtest_command(int argc, char **argv);
