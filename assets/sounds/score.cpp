/*
 * Turns a written score into mixed audio. Text lines and chord names become MIDI pitches, which
 * Score stores as notes timed in beats. render_score then walks those notes in stored order, asks
 * TimeMap for start and length in seconds, and hands each note to one voice function that writes
 * its samples into the shared Mix. TimeMap must be complete before rendering, since tempo and
 * swing are applied there and not in the stored beats. Randomness comes from the seed and the note
 * order, so adding or moving a note changes the timing and loudness of those after it.
 */
#include "score.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace brenk::snd {

// ---------------------------------------------------------------- time map

TimeMap::TimeMap(std::vector<std::pair<double, double>> tempo_points, std::vector<std::pair<double, double>> swing_from,
                 double last_beat)
    : tempo_(std::move(tempo_points)), swing_(std::move(swing_from)) {
    // The table runs 64 beats past last_beat, so notes that start or end a little after the
    // nominal end still fall inside it. The two extra entries leave a right-hand neighbour for
    // interpolation.
    const auto steps = static_cast<std::size_t>(std::ceil((last_beat + 64.0) / step_)) + 2;
    cumulative_.assign(steps, 0.0);
    for (std::size_t i = 1; i < steps; ++i) {
        // Entry i holds the seconds elapsed at beat i * step_. The tempo is sampled at the middle
        // of each step, which follows a linear tempo ramp more closely than sampling at either
        // edge.
        const double mid = (static_cast<double>(i) - 0.5) * step_;
        cumulative_[i] = cumulative_[i - 1] + step_ * 60.0 / bpm_at(mid);
    }
}

// Tempo is interpolated linearly between points and held flat outside them. The list must be
// non-empty and sorted by beat. From 120 at beat 0 to 60 at beat 8, beat 2 gives f = 0.25 and 105
// bpm.
double TimeMap::bpm_at(double beat) const {
    if (beat <= tempo_.front().first) return tempo_.front().second;
    for (std::size_t i = 1; i < tempo_.size(); ++i) {
        // The strict comparison lets two points share a beat to make a sudden tempo jump: the pair
        // is never used as a segment, so b.first - a.first cannot be zero here.
        if (beat < tempo_[i].first) {
            const auto &a = tempo_[i - 1];
            const auto &b = tempo_[i];
            const double f = (beat - a.first) / (b.first - a.first);
            return a.second + (b.second - a.second) * f;
        }
    }
    return tempo_.back().second;
}

// The last entry at or before the beat wins, so entries must be in beat order. The value is where
// the half-beat lands within the beat; 0.5 is straight time and holds before the first entry.
double TimeMap::swing_at(double beat) const {
    double s = 0.5;
    for (const auto &p : swing_) {
        if (beat + 1e-9 >= p.first) s = p.second;
    }
    return s;
}

double TimeMap::seconds(double beat) const {
    if (beat < 0.0) beat = 0.0;
    // The small tolerance keeps a beat such as 2.9999999999, the product of rounding, in beat 3
    // instead of at the end of beat 2. f then comes out slightly negative and is set to 0.
    const double base = std::floor(beat + 1e-9);
    double f = beat - base;
    if (f < 0.0) f = 0.0;
    const double s = swing_at(base);
    // The first half of the beat is stretched to s and the second squeezed into what remains,
    // meeting at s. With s = 0.6, f = 0.25 becomes 0.3, 0.5 becomes 0.6 and 0.75 becomes 0.8, so
    // whole beats stay in place.
    const double warped = f < 0.5 ? f * (s / 0.5) : s + (f - 0.5) * ((1.0 - s) / 0.5);
    const double b = base + warped;
    const double pos = b / step_;
    auto i = static_cast<std::size_t>(pos);
    // Past the end of the table the last segment is reused with frac above 1, which extends time
    // at the final tempo instead of reading out of bounds.
    if (i + 1 >= cumulative_.size()) i = cumulative_.size() - 2;
    const double frac = pos - static_cast<double>(i);
    return cumulative_[i] + (cumulative_[i + 1] - cumulative_[i]) * frac;
}

// ---------------------------------------------------------------- pitches

namespace {

constexpr int LETTER_PITCH_CLASSES[] = {9, 11, 0, 2, 4, 5, 7}; // A..G

// A letter A..G and the sharps and flats after it (at most max_accidentals);
// `end` is left just past them. The class may lie outside 0..11 ("Cb").
int read_pitch_class(std::string_view name, std::size_t max_accidentals, std::size_t &end, const char *error) {
    if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::runtime_error(error);
    int pitch_class = LETTER_PITCH_CLASSES[name[0] - 'A'];
    std::size_t i = 1;
    // Since i starts at 1, this accepts exactly max_accidentals signs. With a limit of 1, a second
    // sign is left in the text and becomes part of the chord symbol.
    while (i < name.size() && i <= max_accidentals && (name[i] == '#' || name[i] == 'b')) {
        pitch_class += name[i] == '#' ? 1 : -1;
        ++i;
    }
    end = i;
    return pitch_class;
}

} // namespace

// MIDI numbering with C4 = 60: "Bb3" gives 12 * 4 + 10 = 58. A class outside 0..11 crosses the
// octave as written, so "Cb4" is 59, one below C4. A missing octave reads as 0, because atoi
// returns 0 when it finds no digits.
int note_midi(std::string_view name) {
    std::size_t i = 0;
    const int pitch_class = read_pitch_class(name, name.size(), i, "bad note");
    const int octave = std::atoi(std::string(name.substr(i)).c_str());
    return 12 * (octave + 1) + pitch_class;
}

namespace {

struct ParsedChord {
    int root_pitch_class;
    std::vector<int> intervals;
};

// The chord symbols the pieces use, with the semitones above the root.
struct ChordQuality {
    std::string_view symbol;
    std::vector<int> intervals;
};

// Built on first use and kept for the rest of the program, so the returned reference stays valid.
// The symbols are views of string literals.
const std::vector<ChordQuality> &chord_qualities() {
    static const std::vector<ChordQuality> qualities = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}}, {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},   {"m7b5", {0, 3, 6, 10}}, {"sus4", {0, 5, 7}},  {"7sus4", {0, 5, 7, 10}},
        {"add9", {0, 4, 7, 14}}, {"6", {0, 4, 7, 9}},
    };
    return qualities;
}

// A root letter with at most one accidental, then a symbol from the table.
ParsedChord parse_chord(std::string_view name) {
    std::size_t i = 0;
    const int pitch_class = read_pitch_class(name, 1, i, "bad chord");
    const std::string_view symbol = name.substr(i);
    for (const ChordQuality &quality : chord_qualities()) {
        // The whole remainder must match, so table order does not matter: "Bb7" splits into root
        // 10 and "7". The double modulo brings a negative class into range, as C++ keeps the sign
        // in %: "Cb" gives -1, then 11.
        if (quality.symbol == symbol) return {((pitch_class % 12) + 12) % 12, quality.intervals};
    }
    throw std::runtime_error("bad chord quality");
}

} // namespace

// Finds the lowest pitch at or above low that has the chord's root class. For "F" with low = 48 it
// climbs from 48 to 53. The loop ends within 11 steps because parse_chord returns a class in
// 0..11.
int chord_root(std::string_view name, int low) {
    const ParsedChord c = parse_chord(name);
    int r = low;
    while (((r % 12) + 12) % 12 != c.root_pitch_class) ++r;
    return r;
}

// Root-position voicing: only the root is placed by low, and the other tones stack above it. "Am7"
// with low = 40 gives 45, 48, 52, 55.
std::vector<int> chord_tones(std::string_view name, int low) {
    const ParsedChord c = parse_chord(name);
    const int r = chord_root(name, low);
    std::vector<int> out;
    for (int v : c.intervals) out.push_back(r + v);
    return out;
}

namespace {
constexpr int MAJOR_SCALE[7] = {0, 2, 4, 5, 7, 9, 11};

// Rounds toward minus infinity, where plain division rounds toward zero; b must be positive.
// floor_div(-1, 7) is -1, which keeps the remainders used below in 0..6 or 0..11.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

// Degrees count from 0 at the tonic and may be negative or exceed an octave. With tonic 60, degree
// 9 is 72 + 4 = 76 and degree -1 is 48 + 11 = 59.
int degree_pitch(int tonic_midi, int degree) {
    const int o = floor_div(degree, 7);
    return tonic_midi + 12 * o + MAJOR_SCALE[degree - 7 * o];
}

// Moves a pitch by scale steps in the major key of tonic_midi. A pitch between scale notes is
// treated as the scale note below plus an offset, which is kept: 66 over tonic 60 is degree 3 plus
// 1, and two steps up gives 69 + 1 = 70.
int diatonic_shift(int midi, int tonic_midi, int steps) {
    const int rel = midi - tonic_midi;
    const int o = floor_div(rel, 12);
    const int pitch_class = rel - 12 * o;
    int deg = 0;
    for (int d = 0; d < 7; ++d) {
        if (MAJOR_SCALE[d] <= pitch_class) deg = d;
    }
    const int offset = pitch_class - MAJOR_SCALE[deg];
    return degree_pitch(tonic_midi, deg + 7 * o + steps) + offset;
}

// ---------------------------------------------------------------- score

void Score::harmonize(std::size_t first, int tonic_midi, int steps, double velocity_scale, double pan) {
    // The end is fixed before the loop because each pass appends to the same vector; testing the
    // live size would harmonize the new notes without end.
    const std::size_t end = notes_.size();
    for (std::size_t i = first; i < end; ++i) {
        // Copied by value, since push_back may reallocate and leave a reference into notes_
        // dangling.
        Note n = notes_[i];
        n.midi = diatonic_shift(static_cast<int>(std::lround(n.midi)), tonic_midi, steps);
        n.velocity *= velocity_scale;
        n.pan = pan;
        notes_.push_back(n);
    }
}

void Score::add(Instrument instrument, double beat, double length, double midi, double velocity, double pan,
                double send, double param) {
    notes_.push_back({instrument, beat, length, midi, velocity, pan, send, param});
}

// Reads tokens of the form pitch:length, with an optional "!" for an accent, split by spaces or
// bars; bars carry no timing. Returns the beat after the last token, so calls can be chained. With
// unit 0.5, "C4:3! r:1" adds one note and returns beat + 2. A token without a colon throws, but
// notes already added stay in the score.
double Score::line(Instrument instrument, double beat, std::string_view text, const Style &style) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '|')) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '|') ++j;
        const std::string_view tok = text.substr(i, j - i);
        i = j;
        const std::size_t colon = tok.find(':');
        if (colon == std::string_view::npos) throw std::runtime_error("token needs a length");
        std::string_view pitch = tok.substr(0, colon);
        std::string_view length_text = tok.substr(colon + 1);
        double accent = 1.0;
        if (!length_text.empty() && length_text.back() == '!') {
            accent = 1.2;
            length_text.remove_suffix(1);
        }
        const double units = std::strtod(std::string(length_text).c_str(), nullptr);
        const double beats = units * style.unit;
        if (pitch != "r") {
            // The gate scales only how long the note sounds; the cursor below moves by the full
            // written length. The cap holds an accented 0.9 at 1.0 instead of 1.08.
            add(instrument, beat, beats * style.gate, note_midi(pitch) + style.transpose,
                std::min(1.0, style.velocity * accent), style.pan, style.send, style.param);
        }
        beat += beats;
    }
    return beat;
}

// ---------------------------------------------------------------- voices

namespace {

// Linear-to-zero fade over the last part of a voice so every voice ends on 0.
double tail_fade(double t, double total, double fade_length) {
    const double left = total - t;
    return left >= fade_length ? 1.0 : std::max(0.0, left / fade_length);
}

// Full level until the gate closes, then a squared ramp that reaches 0 after rel seconds; halfway
// through the release the level is 0.25. Voices using it run for dur + rel so the ramp can finish.
double release_env(double t, double gate_length, double rel) {
    if (t <= gate_length) return 1.0;
    const double r = 1.0 - (t - gate_length) / rel;
    return r <= 0.0 ? 0.0 : r * r;
}

constexpr double LN2_OVER_12 = 0.057762265046662105; // ln(2)/12

// Binds one note's start sample, pan gains and send to the mix, so a voice can count samples from
// 0. It refers to the Mix without owning it.
struct Voice {
    Mix &mix;
    long long start;
    double gl, gr, send;
    void put(long long i, double v) { mix.put(start + i, v, gl, gr, send); }
};

void lead(Voice voice, double dur, const Note &n) {
    const int sr = voice.mix.sample_rate;
    const double f0 = midi_to_hz(n.midi);
    const double rel = 0.07;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    // The note begins this many semitones under its pitch and slides up with a 22 ms time
    // constant. The series below relies on it being small: 3 semitones gives x of about 0.17.
    const double hop = n.param;
    double pitch_class = 0.0, pm = 0.0;
    // Keep the FM sidebands under Nyquist for high notes at low rates.
    const double index_max = std::min(1.0, 0.12 * sr / f0 / 4.0);
    // Per-sample factors: multiplying by exp(-1 / (tau * sr)) each sample traces exp(-t / tau)
    // without calling exp in the loop.
    const double hop_decay = std::exp(-1.0 / (0.022 * sr)), index_decay = std::exp(-1.0 / (0.09 * sr));
    const double body_decay = std::exp(-1.0 / (0.2 * sr)), long_decay = std::exp(-1.0 / (1.6 * sr));
    double hop_env = 1.0, index_env = 1.0, body = 1.0, long_env = 1.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        double semis = -hop * hop_env;
        if (t > 0.2) semis += 0.10 * sine(5.3 * t) * std::min(1.0, (t - 0.2) / 0.25);
        // 2^(semis/12) by a short series: |semis * ln2/12| stays below 0.2.
        const double x = semis * LN2_OVER_12;
        const double f = f0 * (1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0 + x * (1.0 / 24.0)))));
        pitch_class += f / sr;
        pm += f / sr;
        const double index = (0.45 + 1.6 * n.velocity * index_env) * index_max;
        // Phases here count cycles, not radians, so the modulation index is divided by TWO_PI.
        // Carrier and modulator run at the same frequency, and higher velocity raises the index
        // for a brighter attack.
        const double y = sine(pitch_class + index / TWO_PI * sine(pm));
        const double env = std::min(1.0, t / 0.004) * (0.45 + 0.55 * body) * long_env * release_env(t, dur, rel);
        hop_env *= hop_decay;
        index_env *= index_decay;
        body *= body_decay;
        long_env *= long_decay;
        voice.put(i, y * env * n.velocity);
    }
}

// The struck tone ignores the written length and rings for five time constants. Higher notes die
// sooner: at 1048 Hz, tau is 0.5 * sqrt(0.25) = 0.25 s, so a ring of 1 lasts 1.25 s. A param of 0
// or less means a ring of 1.
void mallet(Voice voice, double /*dur*/, const Note &n) {
    const int sr = voice.mix.sample_rate;
    const double f0 = midi_to_hz(n.midi);
    const double ring = n.param > 0.0 ? n.param : 1.0;
    const double tau = std::clamp(0.5 * std::sqrt(262.0 / f0), 0.16, 1.0) * ring;
    struct Partial {
        double ratio, amp, tau;
    };
    const Partial parts[] = {{1.0, 1.0, tau}, {3.93, 0.22 + 0.15 * n.velocity, tau * 0.22}, {9.3, 0.05, tau * 0.07}};
    const double total = tau * 5.0;
    const auto len = static_cast<long long>(total * sr);
    double ph[3] = {0.0, 0.0, 0.0};
    double amp[3], decay[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        // Stopping at the first partial too close to Nyquist is enough because ratios ascend.
        // Entries of amp and decay from count onward stay uninitialised, so the sample loop must
        // stop at count.
        if (f0 * parts[k].ratio > 0.45 * sr) break;
        amp[k] = parts[k].amp;
        decay[k] = std::exp(-1.0 / (parts[k].tau * sr));
        count = k + 1;
    }
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        double y = 0.0;
        for (int k = 0; k < count; ++k) {
            ph[k] += f0 * parts[k].ratio / sr;
            y += amp[k] * sine(ph[k]);
            amp[k] *= decay[k];
        }
        const double env = std::min(1.0, t / 0.0015) * tail_fade(t, total, total * 0.2);
        voice.put(i, y * env * n.velocity);
    }
}

void bass(Voice voice, double dur, const Note &n) {
    const int sr = voice.mix.sample_rate;
    const double f0 = midi_to_hz(n.midi);
    const double rel = 0.08;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    // The table is chosen once, for the highest pitch the note reaches: the scoop starts 5% sharp
    // at f0 * 1.05 and settles to f0.
    const std::vector<double> &table = wave_bass().for_pitch(f0 * 1.05, sr);
    const double scoop_decay = std::exp(-1.0 / (0.015 * sr)), body_decay = std::exp(-1.0 / (0.25 * sr));
    double scoop = 1.0, body = 1.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double f = f0 * (1.0 + 0.05 * scoop);
        scoop *= scoop_decay;
        ph += f / sr;
        const double y = read_table(table, ph);
        const double env = std::min(1.0, t / 0.006) * (0.6 + 0.4 * body) * release_env(t, dur, rel) * 0.8;
        body *= body_decay;
        voice.put(i, y * env * n.velocity);
    }
}

// Takes the Mix directly because it needs two pairs of pan gains. Two copies, 7 cents above and
// below the note, sit on either side of its pan position, and the second starts a quarter cycle
// ahead so they do not begin in step.
void pad(Mix &mix, long long start, double dur, const Note &n) {
    const int sr = mix.sample_rate;
    const double f0 = midi_to_hz(n.midi);
    const double attack = n.param > 0.0 ? n.param : 0.35;
    const double rel = 0.9;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    const double detune = std::pow(2.0, 7.0 / 1200.0);
    double gl1, gr1, gl2, gr2;
    pan_gains(n.pan - 0.55, gl1, gr1);
    pan_gains(n.pan + 0.55, gl2, gr2);
    double p1 = 0.0, p2 = 0.25;
    const double f1 = f0 * detune, f2 = f0 / detune;
    const std::vector<double> &t1 = wave_warm().for_pitch(f1, sr);
    const std::vector<double> &t2 = wave_warm().for_pitch(f2, sr);
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        p1 += f1 / sr;
        p2 += f2 / sr;
        const double x = t / attack;
        const double a = x < 1.0 ? x * x * (3.0 - 2.0 * x) : 1.0; // smoothstep swell
        const double env = a * release_env(t, dur, rel) * n.velocity * 0.28;
        mix.put(start + i, read_table(t1, p1) * env, gl1, gr1, n.send);
        mix.put(start + i, read_table(t2, p2) * env, gl2, gr2, n.send);
    }
}

void flute(Voice voice, double dur, const Note &n, std::uint64_t seed) {
    const int sr = voice.mix.sample_rate;
    const double f0 = midi_to_hz(n.midi);
    const double rel = 0.12;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    Rng rng(seed);
    double ph = 0.0, breath = 0.0, breath2 = 0.0;
    // Smoothing factor for two one-pole low-pass filters in series, which soften the breath noise.
    // The cutoff is 1500 Hz, lowered to a tenth of the sample rate when that rate is under 15 kHz.
    const double lp = std::exp(-TWO_PI * std::min(1500.0, 0.1 * sr) / sr);
    // The 1% margin covers the vibrato, whose 0.13 semitone peak raises the frequency by about
    // 0.75%.
    const std::vector<double> &table = wave_flute().for_pitch(f0 * 1.01, sr);
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        double semis = 0.0;
        if (t > 0.25) semis = 0.13 * sine(5.0 * t) * std::min(1.0, (t - 0.25) / 0.3);
        const double f = f0 * std::exp(semis * LN2_OVER_12);
        ph += f / sr;
        breath = breath * lp + rng.bipolar() * (1.0 - lp);
        breath2 = breath2 * lp + breath * (1.0 - lp);
        const double chiff = 1.2 * std::exp(-t / 0.025) + 0.12;
        const double y = read_table(table, ph) + breath2 * chiff;
        const double a = t < 0.05 ? t / 0.05 : 1.0;
        voice.put(i, y * a * a * release_env(t, dur, rel) * n.velocity);
    }
}

void kick(Voice voice, const Note &n) {
    const int sr = voice.mix.sample_rate;
    const double total = 0.4;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        // The pitch drops from 135 Hz toward 50 Hz with a 30 ms time constant. The note's own
        // pitch and length play no part.
        const double f = 50.0 + 85.0 * std::exp(-t / 0.03);
        ph += f / sr;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.14) * tail_fade(t, total, 0.08);
        voice.put(i, sine(ph) * env * n.velocity);
    }
}

void block(Voice voice, const Note &n) {
    const int sr = voice.mix.sample_rate;
    const double f0 = midi_to_hz(n.midi);
    const double total = 0.16;
    const auto len = static_cast<long long>(total * sr);
    double p1 = 0.0, p2 = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        p1 += f0 / sr;
        const double f2 = f0 * 2.71;
        double y = sine(p1) * std::exp(-t / 0.032);
        if (f2 < 0.45 * sr) {
            p2 += f2 / sr;
            y += 0.45 * sine(p2) * std::exp(-t / 0.012);
        }
        voice.put(i, y * std::min(1.0, t / 0.001) * tail_fade(t, total, 0.03) * n.velocity);
    }
}

// Band-passed noise with an optional tone whose pitch starts 40% high and falls. The filter is a
// two-integrator state-variable design; q must be above 0 because k is its inverse.
void noise_hit(Voice voice, const Note &n, std::uint64_t seed, double centre_hz, double q, double tau, double total,
               double tone_hz, double tone_amp) {
    const int sr = voice.mix.sample_rate;
    const auto len = static_cast<long long>(total * sr);
    Rng rng(seed);
    // Keeps the filter centre well under Nyquist, where the tangent below would grow without
    // bound.
    const double fc = std::min(centre_hz, 0.4 * sr);
    const double g = std::tan(3.14159265358979 * fc / sr);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    double ic1 = 0.0, ic2 = 0.0, ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double x = rng.bipolar();
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        // Both outputs must be computed before either integrator state is updated, since v2 still
        // needs the old ic1. v1 is the band-pass output used for the sound.
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        double y = v1 * 1.5;
        if (tone_amp > 0.0) {
            ph += tone_hz * (1.0 + 0.4 * std::exp(-t / 0.01)) / sr;
            y += tone_amp * sine(ph) * std::exp(-t / (tau * 0.8));
        }
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / tau) * tail_fade(t, total, total * 0.3);
        voice.put(i, y * env * n.velocity);
    }
}

void tom(Voice voice, const Note &n) {
    const int sr = voice.mix.sample_rate;
    const double f0 = midi_to_hz(n.midi);
    const double total = 0.5;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double f = f0 * (1.0 + 0.5 * std::exp(-t / 0.025));
        ph += f / sr;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.13) * tail_fade(t, total, 0.1);
        voice.put(i, (sine(ph) + 0.2 * sine(2.0 * ph)) * env * n.velocity);
    }
}

void boing(Voice voice, const Note &n) {
    const int sr = voice.mix.sample_rate;
    const double total = 0.6;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        // The pitch climbs an octave with a 70 ms time constant while a 13 Hz wobble dies away. As
        // the frequency changes, the second harmonic is tested against the rate on every sample.
        const double m = n.midi + 12.0 * (1.0 - std::exp(-t / 0.07)) + 0.8 * sine(13.0 * t) * std::exp(-t / 0.25);
        const double f = midi_to_hz(m);
        ph += f / sr;
        double y = sine(ph);
        if (2.0 * f < 0.45 * sr) y += 0.25 * sine(2.0 * ph);
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.17) * tail_fade(t, total, 0.12);
        voice.put(i, y * env * n.velocity);
    }
}

} // namespace

void render_score(const Score &score, const TimeMap &map, Mix &mix, std::uint64_t seed) {
    Rng human(seed);
    std::uint64_t index = 0;
    for (const Note &n : score.notes()) {
        ++index;
        const bool drum = n.instrument == Instrument::KICK || n.instrument == Instrument::BLOCK ||
                          n.instrument == Instrument::SHAKER || n.instrument == Instrument::PAT ||
                          n.instrument == Instrument::TOM;
        // Drums get tighter timing than the other instruments. This draw happens even for a note
        // at beat 0, where the jitter is discarded, so each note uses two draws and the sequence
        // stays aligned.
        const double jitter = human.bipolar() * (drum ? 0.0015 : 0.004);
        Note played = n;
        played.velocity = n.velocity * (1.0 + 0.06 * human.bipolar());
        // A note at beat 0 keeps its exact start, as negative jitter would put it before the first
        // sample.
        const double t0 = map.seconds(n.beat) + (n.beat > 0.0 ? jitter : 0.0);
        // Subtracting two mapped times lets tempo changes and swing shape the length. The 20 ms
        // floor keeps a zero-length note audible.
        const double dur = std::max(0.02, map.seconds(n.beat + n.length) - map.seconds(n.beat));
        const long long start = std::llround(t0 * mix.sample_rate);
        double gl = 1.0, gr = 1.0;
        pan_gains(n.pan, gl, gr);
        Voice voice{mix, start, gl, gr, n.send};
        // Each note has its own noise stream, separate from the human draws, so the number of
        // noise samples a voice uses does not disturb later notes. The unsigned arithmetic wraps
        // by design of the type, and the odd multiplier keeps seeds distinct for different
        // indexes.
        const std::uint64_t noise_seed = seed * 0x9E3779B97F4A7C15ull + index * 0xD1B54A32D192ED03ull;
        switch (n.instrument) {
        case Instrument::LEAD: lead(voice, dur, played); break;
        case Instrument::MALLET: mallet(voice, dur, played); break;
        case Instrument::BASS: bass(voice, dur, played); break;
        case Instrument::PAD: pad(mix, start, dur, played); break;
        case Instrument::FLUTE: flute(voice, dur, played, noise_seed); break;
        case Instrument::KICK: kick(voice, played); break;
        case Instrument::BLOCK: block(voice, played); break;
        case Instrument::SHAKER: noise_hit(voice, played, noise_seed, 6000.0, 1.1, 0.03, 0.14, 0.0, 0.0); break;
        case Instrument::PAT: noise_hit(voice, played, noise_seed, 1900.0, 0.8, 0.06, 0.3, 190.0, 0.7); break;
        case Instrument::TOM: tom(voice, played); break;
        case Instrument::BOING: boing(voice, played); break;
        }
    }
}

} // namespace brenk::snd
