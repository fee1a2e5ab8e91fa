/*
 * Supplies the building blocks that carry sound from oscillators and noise to a levelled mix.
 * Voices read wavetables and add samples through Mix::put, which fills a dry bus and a mono send
 * side by side. add_reverb then turns the send into wet signal on the dry bus, so it has to run
 * after the notes it should hear. highpass and master work in place on plain interleaved samples.
 * For loops, the reverb and the filter run twice over the data and the limiter looks across the
 * seam, so the end leads into the start.
 */
#include "synth.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

namespace brenk::snd {

// A xorshift state of zero would stay zero for good, so a zero seed is swapped for a fixed nonzero
// constant.
Rng::Rng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

std::uint64_t Rng::next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result can
// be 0 but never reaches 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::bipolar() { return uniform() * 2.0 - 1.0; }

// Note 69 is 440 Hz and 12 semitones double the frequency, so 60 gives about 261.63 Hz.
double midi_to_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

double db_to_gain(double db) { return std::pow(10.0, db / 20.0); }

namespace {

constexpr int TABLE_SIZE = 4096;

// Linear interpolation between neighbouring entries. Tables need TABLE_SIZE + 1 samples, because
// the last cell reads one past the cycle.
double lookup(const std::vector<double> &t, double phase) {
    const double p = phase - std::floor(phase);
    const double idx = p * TABLE_SIZE;
    int i = static_cast<int>(idx);
    // A tiny negative phase such as -1e-20 rounds to p = 1.0 and idx = 4096. Clamping i to 4095
    // makes f = 1, which reads the closing entry instead of running past the table.
    if (i >= TABLE_SIZE) i = TABLE_SIZE - 1;
    const double f = idx - i;
    return t[static_cast<std::size_t>(i)] * (1.0 - f) + t[static_cast<std::size_t>(i) + 1] * f;
}

std::vector<double> build_table(const std::vector<double> &amps, int harmonics) {
    std::vector<double> v(TABLE_SIZE + 1, 0.0);
    double peak = 0.0;
    for (int n = 0; n < TABLE_SIZE; ++n) {
        double s = 0.0;
        for (int h = 1; h <= harmonics; ++h) {
            s += amps[static_cast<std::size_t>(h - 1)] * std::sin(TWO_PI * h * n / static_cast<double>(TABLE_SIZE));
        }
        v[static_cast<std::size_t>(n)] = s;
        peak = std::max(peak, std::fabs(s));
    }
    // Same scale for every limit: normalise by the fundamental-only peak so
    // that switching tables changes timbre, not loudness.
    const double scale = amps[0] != 0.0 ? 1.0 / std::fabs(amps[0]) : (peak > 0 ? 1.0 / peak : 1.0);
    for (double &s : v) s *= scale;
    // The loop above fills only one cycle; this closing copy lets lookup interpolate from the last
    // entry back to the first.
    v[TABLE_SIZE] = v[0];
    return v;
}

} // namespace

WaveSet::WaveSet(const std::vector<double> &harmonic_amps) {
    const int max_harmonics = static_cast<int>(harmonic_amps.size());
    // Limits are stored in ascending order, which for_pitch relies on.
    for (int h : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32}) {
        if (h > max_harmonics) break;
        tables_.push_back({h, build_table(harmonic_amps, h)});
    }
    // Adds the full set when its size is not in the list: five amplitudes give limits 1, 2, 3 and
    // 4, then 5 here.
    if (tables_.back().harmonics != max_harmonics)
        tables_.push_back({max_harmonics, build_table(harmonic_amps, max_harmonics)});
}

// The last table that passes is the richest one allowed. With 16 harmonics at 48 kHz the margin is
// 21600 Hz: 1000 Hz takes all 16, while 2000 Hz takes 8, since 12 would reach 24000 Hz. If none
// passes, the fundamental alone is used.
const std::vector<double> &WaveSet::for_pitch(double hz, int sr) const {
    const double nyquist_margin = 0.45 * sr;
    std::size_t pick = 0;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        if (hz * tables_[i].harmonics < nyquist_margin) pick = i;
    }
    return tables_[pick].samples;
}

double WaveSet::at(double phase, double hz, int sr) const { return lookup(for_pitch(hz, sr), phase); }

double read_table(const std::vector<double> &table, double phase) { return lookup(table, phase); }

double sine(double phase) {
    static const std::vector<double> table = [] {
        std::vector<double> v(TABLE_SIZE + 1);
        for (int n = 0; n <= TABLE_SIZE; ++n) {
            v[static_cast<std::size_t>(n)] = std::sin(TWO_PI * n / static_cast<double>(TABLE_SIZE));
        }
        return v;
    }();
    return lookup(table, phase);
}

const WaveSet &wave_sine() {
    static const WaveSet w({1.0});
    return w;
}

const WaveSet &wave_warm() {
    static const WaveSet w = [] {
        std::vector<double> a;
        for (int h = 1; h <= 16; ++h) a.push_back(1.0 / std::pow(static_cast<double>(h), 1.7));
        return WaveSet(a);
    }();
    return w;
}

const WaveSet &wave_flute() {
    static const WaveSet w({1.0, 0.22, 0.10, 0.04, 0.02});
    return w;
}

const WaveSet &wave_bass() {
    static const WaveSet w({1.0, 0.35, 0.12, 0.05, 0.02});
    return w;
}

Mix::Mix(int rate, int channel_count, std::size_t frame_count, bool is_cyclic)
    : sample_rate(rate), channels(channel_count), frames(frame_count), cyclic(is_cyclic),
      dry(frame_count * static_cast<std::size_t>(channel_count), 0.0), send(frame_count, 0.0) {}

void Mix::put(long long frame, double v, double gl, double gr, double send_level) {
    const long long n = static_cast<long long>(frames);
    // The remainder keeps the sign of frame, hence the correction: in a loop of 100 frames, 250
    // lands on 50 and -5 on 95. A bus that is not cyclic drops samples outside its range.
    if (cyclic) {
        frame %= n;
        if (frame < 0) frame += n;
    } else if (frame < 0 || frame >= n) {
        return;
    }
    const auto f = static_cast<std::size_t>(frame);
    if (channels == 1) {
        dry[f] += v;
    } else {
        dry[2 * f] += v * gl;
        dry[2 * f + 1] += v * gr;
    }
    // The send takes the sample before panning, so a voice's position does not change how much
    // reverb it gets.
    send[f] += v * send_level;
}

// The squares of the two gains add up to 2 at any position: the centre gives 1 and 1, hard left
// gives about 1.414 and 0.
void pan_gains(double pan, double &gl, double &gr) {
    const double p = std::clamp(pan, -1.0, 1.0);
    const double a = (p + 1.0) * 0.25 * 3.14159265358979323846;
    gl = std::cos(a) * 1.41421356237309504880;
    gr = std::sin(a) * 1.41421356237309504880;
}

namespace {

// Pushes values far below audibility to exactly zero, so decaying feedback
// never crawls through slow subnormal numbers.
inline double flush(double v) {
    constexpr double tiny = 1e-15;
    const double up = v + tiny;
    return up - tiny;
}

// A delay line as long as buf whose feedback passes through a one-pole low-pass held in store. A
// higher damp dulls each repeat more, and fb must stay below 1 for the tail to die away.
struct Comb {
    std::vector<double> buf;
    std::size_t i = 0;
    double store = 0.0;
    double process(double in, double fb, double damp) {
        const double out = buf[i];
        store = flush(out * (1.0 - damp) + store * damp);
        buf[i] = in + store * fb;
        if (++i == buf.size()) i = 0;
        return out;
    }
};

struct Allpass {
    std::vector<double> buf;
    std::size_t i = 0;
    double process(double in) {
        const double b = buf[i];
        buf[i] = flush(in + b * 0.5);
        if (++i == buf.size()) i = 0;
        return b - in;
    }
};

struct ReverbChannel {
    std::vector<Comb> combs;
    std::vector<Allpass> allpasses;
    // Delays are given in samples at 44.1 kHz and scaled to the actual rate: at 48 kHz, 1116
    // becomes 1215, and with a spread of 23 it becomes 1240.
    ReverbChannel(int sr, int spread) {
        const double k = sr / 44100.0;
        for (int d : {1116, 1188, 1277, 1356, 1422, 1557}) {
            Comb c;
            c.buf.assign(static_cast<std::size_t>(std::lround((d + spread) * k)), 0.0);
            combs.push_back(std::move(c));
        }
        for (int d : {556, 441, 341, 225}) {
            Allpass a;
            a.buf.assign(static_cast<std::size_t>(std::lround((d + spread) * k)), 0.0);
            allpasses.push_back(std::move(a));
        }
    }
    double process(double in, double fb, double damp) {
        double s = 0.0;
        for (Comb &c : combs) s += c.process(in, fb, damp);
        for (Allpass &a : allpasses) s = a.process(s);
        return s;
    }
};

} // namespace

void add_reverb(Mix &mix, double wet_gain, double room_feedback, double damping) {
    std::vector<ReverbChannel> ch;
    for (int c = 0; c < mix.channels; ++c) ch.emplace_back(mix.sample_rate, c * 23);
    const int passes = mix.cyclic ? 2 : 1;
    const double in_gain = 0.05;
    for (int pass = 0; pass < passes; ++pass) {
        // For a loop, the first pass only fills the delay lines with the tail of the end; the
        // second pass starts from that state and is the one mixed in. The input is mix.send, which
        // is never written here, so both passes hear the same signal.
        const bool write = pass == passes - 1;
        for (std::size_t f = 0; f < mix.frames; ++f) {
            const double in = mix.send[f] * in_gain;
            for (int c = 0; c < mix.channels; ++c) {
                const double w = ch[static_cast<std::size_t>(c)].process(in, room_feedback, damping);
                if (write)
                    mix.dry[f * static_cast<std::size_t>(mix.channels) + static_cast<std::size_t>(c)] += w * wet_gain;
            }
        }
    }
}

void highpass(std::vector<double> &x, int channels, int sr, double hz, bool cyclic) {
    // The closer a is to 1, the lower the cutoff: 20 Hz at 48 kHz gives about 0.9974.
    const double a = std::exp(-TWO_PI * hz / sr);
    const std::size_t chs = static_cast<std::size_t>(channels);
    const std::size_t frames = x.size() / chs;
    for (std::size_t c = 0; c < chs; ++c) {
        double previous_in = 0.0;
        double y = 0.0;
        const int passes = cyclic ? 2 : 1;
        // previous_in and y live outside this loop so that a cyclic second pass continues from the
        // state at the end of the clip. The first pass must leave x untouched, or the second would
        // filter filtered samples.
        for (int pass = 0; pass < passes; ++pass) {
            const bool write = pass == passes - 1;
            for (std::size_t f = 0; f < frames; ++f) {
                const double in = x[f * chs + c];
                y = flush(a * (y + in - previous_in));
                previous_in = in;
                if (write) x[f * chs + c] = y;
            }
        }
    }
}

double rms_db(const std::vector<double> &x) {
    double s = 0.0;
    for (double v : x) s += v * v;
    const double rms = std::sqrt(s / static_cast<double>(x.size()));
    // The floor keeps silence at -240 dB instead of the logarithm of zero.
    return 20.0 * std::log10(std::max(rms, 1e-12));
}

double peak_abs(const std::vector<double> &x) {
    double p = 0.0;
    for (double v : x) p = std::max(p, std::fabs(v));
    return p;
}

namespace {

// The limiter's gain moves over this long either side of a peak.
constexpr double LIMITER_WINDOW_SECONDS = 0.003;
// Rounds of finding the raise before the limiter, at most.
constexpr int MASTER_ROUNDS = 12;

// A look-ahead limiter: every frame's gain is at most what keeps it under the
// ceiling, and the gain moves smoothly, over window seconds either side of a
// peak (linked across channels).
void limit_peaks(std::vector<double> &x, int channels, int sr, double ceiling, double window, bool cyclic) {
    const std::size_t chs = static_cast<std::size_t>(channels);
    const std::size_t n = x.size() / chs;
    // Half-window in frames, at least one: 144 at 48 kHz.
    const std::size_t w = static_cast<std::size_t>(std::max(1L, std::lround(window * sr)));
    // need[e]: the gain frame e - 2w may have, over an extended range so the
    // windows below also see across the ends (wrapping for loops).
    const std::size_t m = n + 4 * w;
    std::vector<double> need(m, 1.0);
    bool any = false;
    for (std::size_t f = 0; f < n; ++f) {
        double p = 0.0;
        for (std::size_t c = 0; c < chs; ++c) p = std::max(p, std::fabs(x[f * chs + c]));
        if (p > ceiling) {
            need[f + 2 * w] = ceiling / p;
            any = true;
        }
    }
    if (!any) return;
    if (cyclic) {
        // Copies the last 2w frames of the loop before its start and the first 2w after its end.
        // Without wrapping, these margins stay at 1.
        for (std::size_t e = 0; e < 2 * w; ++e) {
            need[e] = need[n + e];
            need[n + 2 * w + e] = need[2 * w + e];
        }
    }
    // gmin[e] = min of need over [e - w, e + w].
    std::vector<double> gmin(m, 1.0);
    // Holds indices whose needs rise from front to back, so the front is the minimum of the last
    // 2w + 1 entries. That window is centred on e - w, which is where the result is stored.
    std::deque<std::size_t> dq;
    for (std::size_t e = 0; e < m; ++e) {
        while (!dq.empty() && need[dq.back()] >= need[e]) dq.pop_back();
        dq.push_back(e);
        if (dq.front() + 2 * w < e) dq.pop_front();
        if (e >= w) gmin[e - w] = need[dq.front()];
    }
    // Box average of gmin over [f - w, f + w]: never above the need at f, and smooth.
    double sum = 0.0;
    for (std::size_t e = w; e <= 3 * w; ++e) sum += gmin[e];
    const double width = static_cast<double>(2 * w + 1);
    // Frame f sits at index f + 2w, and each gmin entry averaged for it covers that index, so the
    // average cannot exceed its need. A lone peak of 2.0 under a ceiling of 1.0 gets exactly 0.5,
    // and the gain slopes back to 1 over the 2w + 1 frames on either side.
    for (std::size_t f = 0; f < n; ++f) {
        if (f > 0) sum += gmin[f + 3 * w] - gmin[f + w - 1];
        const double g = std::min(1.0, sum / width);
        for (std::size_t c = 0; c < chs; ++c) {
            double &s = x[f * chs + c];
            // The running sum gathers rounding error, so the clamp makes the ceiling exact.
            s = std::clamp(s * g, -ceiling, ceiling);
        }
    }
}

} // namespace

void master(std::vector<double> &x, int channels, int sr, double target_rms_db, double ceiling_db, bool cyclic) {
    const double ceiling = db_to_gain(ceiling_db);
    // One limiter on the raised mix; the raise is found again until the
    // limited mix has the target RMS (the limiter takes some loudness back).
    const std::vector<double> dry = x;
    // This first guess is already right when nothing crosses the ceiling, and the loop then ends
    // in its first round.
    double gain_db = target_rms_db - rms_db(dry);
    for (int iter = 0; iter < MASTER_ROUNDS; ++iter) {
        const double g = db_to_gain(gain_db);
        // Each round starts again from the untouched copy, so limiting never piles up on limited
        // samples.
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = dry[i] * g;
        limit_peaks(x, channels, sr, ceiling, LIMITER_WINDOW_SECONDS, cyclic);
        const double miss = target_rms_db - rms_db(x);
        if (std::fabs(miss) < 0.005) break;
        // If the limiter cost 0.8 dB, the next round raises the mix by 0.8 dB more. Limiting is
        // the last change made to x in a round, so the ceiling holds even when the rounds run out
        // before the target is met.
        gain_db += miss;
    }
}

} // namespace brenk::snd
