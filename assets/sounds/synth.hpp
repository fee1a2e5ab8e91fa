// Small, deterministic synthesis toolkit for brenk-soundgen.
//
// Everything here is plain double arithmetic in a fixed order, seeded integer
// noise and table lookups, so the generator writes the same bytes on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenk::snd {

inline constexpr double TWO_PI = 6.283185307179586476925286766559;

// xorshift64* noise source with a fixed seed per use.
class Rng {
  public:
    explicit Rng(std::uint64_t seed);
    std::uint64_t next();
    double uniform(); // [0, 1)
    double bipolar(); // [-1, 1)

  private:
    std::uint64_t state_;
};

double midi_to_hz(double midi);
double db_to_gain(double db);

// Band-limited single-cycle wavetables. A WaveSet keeps one table per
// harmonic limit and picks the richest one that stays below Nyquist.
class WaveSet {
  public:
    explicit WaveSet(const std::vector<double> &harmonic_amps);
    // phase in cycles (any value), hz and sample rate select the table.
    double at(double phase, double hz, int sr) const;
    // The table for a pitch, to read many samples with read_table().
    const std::vector<double> &for_pitch(double hz, int sr) const;

  private:
    struct Table {
        int harmonics;
        std::vector<double> samples;
    };
    std::vector<Table> tables_;
};

double read_table(const std::vector<double> &table, double phase);

// Fast sine through a table with linear interpolation; phase in cycles.
double sine(double phase);

const WaveSet &wave_sine();
const WaveSet &wave_warm();  // soft sawtooth: pads
const WaveSet &wave_flute(); // few harmonics: flute-like lead
const WaveSet &wave_bass();  // round bass

// Stereo (or mono) mix bus with a mono reverb send. In a cyclic bus the
// samples that run past the end wrap to the start, so loops join seamlessly.
struct Mix {
    Mix(int rate, int channel_count, std::size_t frame_count, bool is_cyclic);

    // Adds one sample of a voice at absolute frame position.
    void put(long long frame, double v, double gl, double gr, double send_level);

    int sample_rate;
    int channels;
    std::size_t frames;
    bool cyclic;
    std::vector<double> dry;  // interleaved
    std::vector<double> send; // mono
};

// Equal-power pan: pan in [-1, 1] -> left and right gains.
void pan_gains(double pan, double &gl, double &gr);

// Algorithmic room: parallel damped combs into series allpasses, with
// different delay lengths per channel for width. Adds the wet signal into
// mix.dry. A cyclic mix is processed twice so the tail wraps into the start.
void add_reverb(Mix &mix, double wet_gain, double room_feedback, double damping);

// One-pole high-pass on every channel (removes DC and rumble).
void highpass(std::vector<double> &x, int channels, int sr, double hz, bool cyclic);

// Raises the mix to the target RMS with every sample kept under the ceiling by
// a smooth look-ahead limiter (linked across channels): the raise is found
// again, a few rounds, until the limited mix has the target RMS.
void master(std::vector<double> &x, int channels, int sr, double target_rms_db, double ceiling_db, bool cyclic);

double rms_db(const std::vector<double> &x);
double peak_abs(const std::vector<double> &x);

} // namespace brenk::snd
