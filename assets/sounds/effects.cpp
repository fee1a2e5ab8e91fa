// Contact tap, spike stab and the lava bed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pieces.hpp"
#include "synth.hpp"

namespace brenk::snd {
namespace {

constexpr double PI = 3.14159265358979323846;

// The effects peak just under -1 dBFS, as the music does, and the lava bed
// sits 5 dB under the music's RMS.
constexpr double EFFECT_PEAK_DB = -1.05;
constexpr double LAVA_RMS_DB = -15.0;

// Topology-preserving state-variable filter (band-pass and high-pass outputs).
class StateVariableFilter {
  public:
    StateVariableFilter(double hz, double q, int sr) {
        const double g = std::tan(PI * std::min(hz, 0.45 * sr) / sr);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    void tick(double x, double &low, double &band, double &high) {
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        low = v2;
        band = v1;
        high = x - k_ * v1 - v2;
    }
    double band(double x) {
        double l, b, h;
        tick(x, l, b, h);
        return b;
    }
    double high(double x) {
        double l, b, h;
        tick(x, l, b, h);
        return h;
    }

  private:
    double k_, a1_, a2_, a3_;
    double ic1_ = 0.0, ic2_ = 0.0;
};

double fade_out(double t, double total, double len) {
    const double left = total - t;
    if (left >= len) return 1.0;
    if (left <= 0.0) return 0.0;
    const double x = left / len; // 1 -> 0, raised cosine
    return 0.5 - 0.5 * std::cos(PI * x);
}

void scale_to_peak(std::vector<double> &x, double peak_db) {
    const double p = peak_abs(x);
    const double g = db_to_gain(peak_db) / p;
    for (double &v : x) v *= g;
}

void remove_mean(std::vector<double> &x, double total, int sr) {
    // Subtract the mean under a window that is zero at both ends, so the
    // clip keeps its zero start and end while its DC goes to ~0.
    double mean = 0.0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    double wsum = 0.0;
    std::vector<double> w(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / sr;
        w[i] = std::sin(PI * t / total);
        w[i] *= w[i];
        wsum += w[i];
    }
    const double k = mean * static_cast<double>(x.size()) / wsum;
    for (std::size_t i = 0; i < x.size(); ++i) x[i] -= k * w[i];
}

// A short hit: no DC, its peak at peak_db, and the last sample exactly zero.
Clip finish_hit(std::vector<double> x, double total, int sr, double peak_db) {
    remove_mean(x, total, sr);
    scale_to_peak(x, peak_db);
    x.back() = 0.0;
    return {sr, 1, 16, std::move(x)};
}

} // namespace

// A soft, rounded "tup": a short sine body tuned near F3 that drops slightly
// in pitch, a faint woody overtone and a breath of filtered noise for the
// touch. No silence before it; it decays and fades to exact zero.
Clip make_contact_sound() {
    const int sr = 48000;
    const std::size_t n = CONTACT_FRAMES;
    const double total = static_cast<double>(n) / sr;
    std::vector<double> x(n);
    Rng rng(0xC0417AC7);
    StateVariableFilter tick(2600.0, 0.9, sr);
    double body_phase = 0.0, overtone_phase = 0.0, thump_phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double f = 174.6 * (1.0 + 0.3 * std::exp(-t / 0.010));
        body_phase += f / sr;
        overtone_phase += f * 2.63 / sr;
        thump_phase += 87.3 * (1.0 + 0.2 * std::exp(-t / 0.01)) / sr;
        double y = std::sin(TWO_PI * body_phase) * std::exp(-t / 0.042);
        y += 0.22 * std::sin(TWO_PI * overtone_phase) * std::exp(-t / 0.011);
        y += 0.35 * std::sin(TWO_PI * thump_phase) * std::exp(-t / 0.055);
        y += 0.5 * tick.band(rng.bipolar()) * std::exp(-t / 0.0025);
        const double attack = std::min(1.0, t / 0.0007);
        x[i] = y * attack * fade_out(t, total, 0.06);
    }
    return finish_hit(std::move(x), total, sr, EFFECT_PEAK_DB);
}

// A bright metallic stab: a clash of inharmonic partials a tritone apart, a
// falling "zing", a hiss of band-passed noise and a short low thump.
Clip make_spike_sound() {
    const int sr = 44100;
    const std::size_t n = SPIKE_FRAMES;
    const double total = static_cast<double>(n) / sr;
    std::vector<double> x(n);
    Rng rng(0x5B1CE);
    StateVariableFilter hiss(4200.0, 1.3, sr);
    struct Partial {
        double hz, amp, tau;
    };
    const Partial partials[] = {{1245.0, 1.0, 0.040},
                                {1762.0, 0.85, 0.032},
                                {2637.0, 0.5, 0.022},
                                {3720.0, 0.35, 0.014},
                                {5270.0, 0.18, 0.009}};
    double phases[5] = {0, 0, 0, 0, 0};
    double zing = 0.0, thump = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sr;
        double y = 0.0;
        for (int k = 0; k < 5; ++k) {
            phases[k] += partials[k].hz / sr;
            y += partials[k].amp * std::sin(TWO_PI * phases[k]) * std::exp(-t / partials[k].tau);
        }
        zing += (1100.0 + 1300.0 * std::exp(-t / 0.025)) / sr;
        y += 0.5 * std::sin(TWO_PI * zing) * std::exp(-t / 0.045);
        thump += (95.0 + 80.0 * std::exp(-t / 0.012)) / sr;
        y += 0.9 * std::sin(TWO_PI * thump) * std::exp(-t / 0.03);
        y += 1.2 * hiss.band(rng.bipolar()) * std::exp(-t / 0.007);
        const double attack = std::min(1.0, t / 0.0004);
        x[i] = y * attack * fade_out(t, total, 0.015);
    }
    return finish_hit(std::move(x), total, sr, EFFECT_PEAK_DB);
}

namespace {

// Rumble: double low-passed noise, swelling twice per loop.
void add_rumble(Mix &mix, Rng &rng, double loop) {
    const int sr = mix.sample_rate;
    const std::size_t n = mix.frames;
    std::vector<double> noise(n);
    for (double &v : noise) v = rng.bipolar();
    const double a = std::exp(-TWO_PI * 110.0 / sr);
    double s1 = 0.0, s2 = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            s1 = s1 * a + noise[i] * (1.0 - a);
            s2 = s2 * a + s1 * (1.0 - a);
            if (pass == 1) {
                const double t = static_cast<double>(i) / sr;
                const double swell = 0.75 + 0.25 * std::sin(TWO_PI * 2.0 * t / loop);
                mix.dry[i] += s2 * 6.0 * swell;
            }
        }
    }
}

// Hiss: high-passed noise with a slow wobble, three swells per loop.
void add_hiss(Mix &mix, Rng &rng, double loop) {
    const int sr = mix.sample_rate;
    const std::size_t n = mix.frames;
    std::vector<double> noise(n);
    for (double &v : noise) v = rng.bipolar();
    StateVariableFilter hp(3500.0, 0.7, sr);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            const double h = hp.high(noise[i]);
            if (pass == 1) {
                const double t = static_cast<double>(i) / sr;
                const double swell = 0.6 + 0.4 * std::sin(TWO_PI * 3.0 * t / loop + 1.0);
                mix.dry[i] += h * 0.045 * swell;
            }
        }
    }
}

// One bubble: a sine that rises in pitch as the bubble grows.
void add_bubble(Mix &mix, double t0, double f0, double tau, double amp, double rise) {
    const int sr = mix.sample_rate;
    const double total = tau * 6.0;
    const auto len = static_cast<long long>(total * sr);
    const long long start = std::llround(t0 * sr);
    double ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double f = f0 * (1.0 + rise * (1.0 - std::exp(-t / (tau * 1.5))));
        ph += f / sr;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / tau) * fade_out(t, total, total * 0.3);
        mix.put(start + i, sine(ph) * env * amp, 1.0, 1.0, 0.6);
    }
}

// Small bubbles: quick and high, anywhere in the loop.
void add_small_bubbles(Mix &mix, Rng &rng, double loop) {
    const int small = 70;
    for (int b = 0; b < small; ++b) {
        const double t0 = rng.uniform() * loop;
        const double f0 = 220.0 * std::pow(2.0, rng.uniform() * 2.2);
        const double tau = 0.012 + 0.03 * rng.uniform();
        // The clip was made with these drawn in this order: rise, then size.
        const double rise = 0.5 + 0.6 * rng.uniform();
        const double amp = 0.10 + 0.12 * rng.uniform() * (300.0 / f0);
        add_bubble(mix, t0, f0, tau, amp, rise);
    }
}

// Big slow "blorps", spread evenly through the loop, each ending in a pop.
void add_big_bubbles(Mix &mix, Rng &rng, double loop) {
    const int sr = mix.sample_rate;
    const int big = 11;
    for (int b = 0; b < big; ++b) {
        const double t0 = (b + 0.25 + 0.5 * rng.uniform()) * loop / big;
        const double f0 = 70.0 + 60.0 * rng.uniform();
        // The clip was made with these drawn in this order: rise, size, decay.
        const double rise = 0.9 + 0.6 * rng.uniform();
        const double amp = 0.35 + 0.15 * rng.uniform();
        const double tau = 0.09 + 0.05 * rng.uniform();
        add_bubble(mix, t0, f0, tau, amp, rise);
        // The burst: a little pop of band-passed noise as the bubble breaks.
        const double pop_at = t0 + 0.16 + 0.06 * rng.uniform();
        StateVariableFilter bp(900.0 + 900.0 * rng.uniform(), 1.2, sr);
        const long long start = std::llround(pop_at * sr);
        const auto len = static_cast<long long>(0.05 * sr);
        for (long long i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / sr;
            mix.put(start + i, bp.band(rng.bipolar()) * 0.5 * std::exp(-t / 0.008) * fade_out(t, 0.05, 0.01), 1, 1,
                    0.5);
        }
    }
}

// Crackles: tiny high bursts scattered through the loop.
void add_crackles(Mix &mix, Rng &rng, double loop) {
    const int sr = mix.sample_rate;
    const int crackles = 420;
    for (int c = 0; c < crackles; ++c) {
        const double t0 = rng.uniform() * loop;
        const double amp = 0.06 + 0.25 * rng.uniform() * rng.uniform();
        StateVariableFilter hp(3000.0 + 3000.0 * rng.uniform(), 0.8, sr);
        const long long start = std::llround(t0 * sr);
        const auto len = static_cast<long long>(0.008 * sr);
        for (long long i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / sr;
            mix.put(start + i, hp.high(rng.bipolar()) * amp * std::exp(-t / 0.0012), 1, 1, 0.2);
        }
    }
}

} // namespace

// Lava: a low churning rumble, bubbles that rise in pitch as they grow and
// burst (small ones quick and high, a few big slow "blorps"), and a sizzle
// of crackles over filtered hiss. Bubbles near the end wrap into the start
// and every filter runs round the loop twice, so the loop has no seam. The
// layers draw from one noise source in this order.
Clip make_lava_sound() {
    const int sr = 48000;
    const std::size_t n = LAVA_FRAMES;
    const double loop = static_cast<double>(n) / sr;
    Mix mix(sr, 1, n, true);
    Rng rng(0x1A7A);
    add_rumble(mix, rng, loop);
    add_hiss(mix, rng, loop);
    add_small_bubbles(mix, rng, loop);
    add_big_bubbles(mix, rng, loop);
    add_crackles(mix, rng, loop);
    add_reverb(mix, 0.35, 0.7, 0.5);
    highpass(mix.dry, 1, sr, 28.0, true);
    master(mix.dry, 1, sr, LAVA_RMS_DB, EFFECT_PEAK_DB, true);
    return {sr, 1, 16, std::move(mix.dry)};
}

} // namespace brenk::snd
