#include "score.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace brenk::snd {

// ---------------------------------------------------------------- time map

TimeMap::TimeMap(std::vector<std::pair<double, double>> tempoPoints, std::vector<std::pair<double, double>> swingFrom,
                 double lastBeat)
    : tempo_(std::move(tempoPoints)), swing_(std::move(swingFrom)) {
    const auto steps = static_cast<std::size_t>(std::ceil((lastBeat + 64.0) / step_)) + 2;
    cumulative_.assign(steps, 0.0);
    for (std::size_t i = 1; i < steps; ++i) {
        const double mid = (static_cast<double>(i) - 0.5) * step_;
        cumulative_[i] = cumulative_[i - 1] + step_ * 60.0 / bpmAt(mid);
    }
}

double TimeMap::bpmAt(double beat) const {
    if (beat <= tempo_.front().first) return tempo_.front().second;
    for (std::size_t i = 1; i < tempo_.size(); ++i) {
        if (beat < tempo_[i].first) {
            const auto &a = tempo_[i - 1];
            const auto &b = tempo_[i];
            const double f = (beat - a.first) / (b.first - a.first);
            return a.second + (b.second - a.second) * f;
        }
    }
    return tempo_.back().second;
}

double TimeMap::swingAt(double beat) const {
    double s = 0.5;
    for (const auto &p : swing_) {
        if (beat + 1e-9 >= p.first) s = p.second;
    }
    return s;
}

double TimeMap::seconds(double beat) const {
    if (beat < 0.0) beat = 0.0;
    const double base = std::floor(beat + 1e-9);
    double f = beat - base;
    if (f < 0.0) f = 0.0;
    const double s = swingAt(base);
    const double warped = f < 0.5 ? f * (s / 0.5) : s + (f - 0.5) * ((1.0 - s) / 0.5);
    const double b = base + warped;
    const double pos = b / step_;
    auto i = static_cast<std::size_t>(pos);
    if (i + 1 >= cumulative_.size()) i = cumulative_.size() - 2;
    const double frac = pos - static_cast<double>(i);
    return cumulative_[i] + (cumulative_[i + 1] - cumulative_[i]) * frac;
}

// ---------------------------------------------------------------- pitches

int noteMidi(std::string_view name) {
    static constexpr int pcs[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad note");
    int pc = pcs[name[0] - 'A'];
    std::size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        pc += name[i] == '#' ? 1 : -1;
        ++i;
    }
    const int octave = std::atoi(std::string(name.substr(i)).c_str());
    return 12 * (octave + 1) + pc;
}

namespace {

struct ParsedChord {
    int rootPc;
    std::vector<int> intervals;
};

ParsedChord parseChord(std::string_view name) {
    static constexpr int pcs[] = {9, 11, 0, 2, 4, 5, 7};
    if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad chord");
    int pc = pcs[name[0] - 'A'];
    std::size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        pc += name[i] == '#' ? 1 : -1;
        ++i;
    }
    const std::string_view q = name.substr(i);
    std::vector<int> iv;
    if (q.empty())
        iv = {0, 4, 7};
    else if (q == "m")
        iv = {0, 3, 7};
    else if (q == "7")
        iv = {0, 4, 7, 10};
    else if (q == "maj7")
        iv = {0, 4, 7, 11};
    else if (q == "m7")
        iv = {0, 3, 7, 10};
    else if (q == "m7b5")
        iv = {0, 3, 6, 10};
    else if (q == "sus4")
        iv = {0, 5, 7};
    else if (q == "7sus4")
        iv = {0, 5, 7, 10};
    else if (q == "add9")
        iv = {0, 4, 7, 14};
    else if (q == "6")
        iv = {0, 4, 7, 9};
    else
        throw std::runtime_error("bad chord quality");
    return {((pc % 12) + 12) % 12, iv};
}

} // namespace

int chordRoot(std::string_view name, int low) {
    const ParsedChord c = parseChord(name);
    int r = low;
    while (((r % 12) + 12) % 12 != c.rootPc) ++r;
    return r;
}

std::vector<int> chordTones(std::string_view name, int low) {
    const ParsedChord c = parseChord(name);
    const int r = chordRoot(name, low);
    std::vector<int> out;
    for (int v : c.intervals) out.push_back(r + v);
    return out;
}

namespace {
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

int degreePitch(int tonicMidi, int degree) {
    const int o = floorDiv(degree, 7);
    return tonicMidi + 12 * o + kMajor[degree - 7 * o];
}

int diatonicShift(int midi, int tonicMidi, int steps) {
    const int rel = midi - tonicMidi;
    const int o = floorDiv(rel, 12);
    const int pc = rel - 12 * o;
    int deg = 0;
    for (int d = 0; d < 7; ++d) {
        if (kMajor[d] <= pc) deg = d;
    }
    const int offset = pc - kMajor[deg];
    return degreePitch(tonicMidi, deg + 7 * o + steps) + offset;
}

// ---------------------------------------------------------------- score

void Score::harmonize(std::size_t first, int tonicMidi, int steps, double velScale, double pan) {
    const std::size_t end = notes_.size();
    for (std::size_t i = first; i < end; ++i) {
        Note n = notes_[i];
        n.midi = diatonicShift(static_cast<int>(std::lround(n.midi)), tonicMidi, steps);
        n.vel *= velScale;
        n.pan = pan;
        notes_.push_back(n);
    }
}

void Score::add(Inst inst, double beat, double len, double midi, double vel, double pan, double send, double param) {
    notes_.push_back({inst, beat, len, midi, vel, pan, send, param});
}

double Score::line(Inst inst, double beat, std::string_view text, const Style &st) {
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
        std::string_view len = tok.substr(colon + 1);
        double accent = 1.0;
        if (!len.empty() && len.back() == '!') {
            accent = 1.2;
            len.remove_suffix(1);
        }
        const double units = std::strtod(std::string(len).c_str(), nullptr);
        const double beats = units * st.unit;
        if (pitch != "r") {
            add(inst, beat, beats * st.gate, noteMidi(pitch) + st.transpose, std::min(1.0, st.vel * accent), st.pan,
                st.send, st.param);
        }
        beat += beats;
    }
    return beat;
}

// ---------------------------------------------------------------- voices

namespace {

// Linear-to-zero fade over the last part of a voice so every voice ends on 0.
double tailFade(double t, double total, double fadeLen) {
    const double left = total - t;
    return left >= fadeLen ? 1.0 : std::max(0.0, left / fadeLen);
}

double releaseEnv(double t, double gateLen, double rel) {
    if (t <= gateLen) return 1.0;
    const double r = 1.0 - (t - gateLen) / rel;
    return r <= 0.0 ? 0.0 : r * r;
}

constexpr double kLn2Over12 = 0.057762265046662105; // ln(2)/12

struct Voice {
    Mix &mix;
    long long start;
    double gl, gr, send;
    void put(long long i, double v) { mix.put(start + i, v, gl, gr, send); }
};

void lead(Voice v, double dur, const Note &n) {
    const int sr = v.mix.sr;
    const double f0 = midiHz(n.midi);
    const double rel = 0.07;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    const double hop = n.param;
    double pc = 0.0, pm = 0.0;
    // Keep the FM sidebands under Nyquist for high notes at low rates.
    const double idxMax = std::min(1.0, 0.12 * sr / f0 / 4.0);
    const double dHop = std::exp(-1.0 / (0.022 * sr)), dIdx = std::exp(-1.0 / (0.09 * sr));
    const double dBody = std::exp(-1.0 / (0.2 * sr)), dLong = std::exp(-1.0 / (1.6 * sr));
    double hopEnv = 1.0, idxEnv = 1.0, body = 1.0, longEnv = 1.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        double semis = -hop * hopEnv;
        if (t > 0.2) semis += 0.10 * sine(5.3 * t) * std::min(1.0, (t - 0.2) / 0.25);
        // 2^(semis/12) by a short series: |semis * ln2/12| stays below 0.2.
        const double x = semis * kLn2Over12;
        const double f = f0 * (1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0 + x * (1.0 / 24.0)))));
        pc += f / sr;
        pm += f / sr;
        const double index = (0.45 + 1.6 * n.vel * idxEnv) * idxMax;
        const double y = sine(pc + index / kTwoPi * sine(pm));
        const double env = std::min(1.0, t / 0.004) * (0.45 + 0.55 * body) * longEnv * releaseEnv(t, dur, rel);
        hopEnv *= dHop;
        idxEnv *= dIdx;
        body *= dBody;
        longEnv *= dLong;
        v.put(i, y * env * n.vel);
    }
}

void mallet(Voice v, double /*dur*/, const Note &n) {
    const int sr = v.mix.sr;
    const double f0 = midiHz(n.midi);
    const double ring = n.param > 0.0 ? n.param : 1.0;
    const double tau = std::clamp(0.5 * std::sqrt(262.0 / f0), 0.16, 1.0) * ring;
    struct Partial {
        double ratio, amp, tau;
    };
    const Partial parts[] = {{1.0, 1.0, tau}, {3.93, 0.22 + 0.15 * n.vel, tau * 0.22}, {9.3, 0.05, tau * 0.07}};
    const double total = tau * 5.0;
    const auto len = static_cast<long long>(total * sr);
    double ph[3] = {0.0, 0.0, 0.0};
    double amp[3], decay[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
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
        const double env = std::min(1.0, t / 0.0015) * tailFade(t, total, total * 0.2);
        v.put(i, y * env * n.vel);
    }
}

void bass(Voice v, double dur, const Note &n) {
    const int sr = v.mix.sr;
    const double f0 = midiHz(n.midi);
    const double rel = 0.08;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    const std::vector<double> &table = waveBass().forPitch(f0 * 1.05, sr);
    const double dScoop = std::exp(-1.0 / (0.015 * sr)), dBody = std::exp(-1.0 / (0.25 * sr));
    double scoop = 1.0, body = 1.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double f = f0 * (1.0 + 0.05 * scoop);
        scoop *= dScoop;
        ph += f / sr;
        const double y = readTable(table, ph);
        const double env = std::min(1.0, t / 0.006) * (0.6 + 0.4 * body) * releaseEnv(t, dur, rel) * 0.8;
        body *= dBody;
        v.put(i, y * env * n.vel);
    }
}

void pad(Mix &mix, long long start, double dur, const Note &n) {
    const int sr = mix.sr;
    const double f0 = midiHz(n.midi);
    const double attack = n.param > 0.0 ? n.param : 0.35;
    const double rel = 0.9;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    const double detune = std::pow(2.0, 7.0 / 1200.0);
    double gl1, gr1, gl2, gr2;
    panGains(n.pan - 0.55, gl1, gr1);
    panGains(n.pan + 0.55, gl2, gr2);
    double p1 = 0.0, p2 = 0.25;
    const double f1 = f0 * detune, f2 = f0 / detune;
    const std::vector<double> &t1 = waveWarm().forPitch(f1, sr);
    const std::vector<double> &t2 = waveWarm().forPitch(f2, sr);
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        p1 += f1 / sr;
        p2 += f2 / sr;
        const double x = t / attack;
        const double a = x < 1.0 ? x * x * (3.0 - 2.0 * x) : 1.0; // smoothstep swell
        const double env = a * releaseEnv(t, dur, rel) * n.vel * 0.28;
        mix.put(start + i, readTable(t1, p1) * env, gl1, gr1, n.send);
        mix.put(start + i, readTable(t2, p2) * env, gl2, gr2, n.send);
    }
}

void flute(Voice v, double dur, const Note &n, std::uint64_t seed) {
    const int sr = v.mix.sr;
    const double f0 = midiHz(n.midi);
    const double rel = 0.12;
    const double total = dur + rel;
    const auto len = static_cast<long long>(total * sr);
    Rng rng(seed);
    double ph = 0.0, breath = 0.0, breath2 = 0.0;
    const double lp = std::exp(-kTwoPi * std::min(1500.0, 0.1 * sr) / sr);
    const std::vector<double> &table = waveFlute().forPitch(f0 * 1.01, sr);
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        double semis = 0.0;
        if (t > 0.25) semis = 0.13 * sine(5.0 * t) * std::min(1.0, (t - 0.25) / 0.3);
        const double f = f0 * std::exp(semis * kLn2Over12);
        ph += f / sr;
        breath = breath * lp + rng.bi() * (1.0 - lp);
        breath2 = breath2 * lp + breath * (1.0 - lp);
        const double chiff = 1.2 * std::exp(-t / 0.025) + 0.12;
        const double y = readTable(table, ph) + breath2 * chiff;
        const double a = t < 0.05 ? t / 0.05 : 1.0;
        v.put(i, y * a * a * releaseEnv(t, dur, rel) * n.vel);
    }
}

void kick(Voice v, const Note &n) {
    const int sr = v.mix.sr;
    const double total = 0.4;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double f = 50.0 + 85.0 * std::exp(-t / 0.03);
        ph += f / sr;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.14) * tailFade(t, total, 0.08);
        v.put(i, sine(ph) * env * n.vel);
    }
}

void block(Voice v, const Note &n) {
    const int sr = v.mix.sr;
    const double f0 = midiHz(n.midi);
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
        v.put(i, y * std::min(1.0, t / 0.001) * tailFade(t, total, 0.03) * n.vel);
    }
}

void noiseHit(Voice v, const Note &n, std::uint64_t seed, double centreHz, double q, double tau, double total,
              double toneHz, double toneAmp) {
    const int sr = v.mix.sr;
    const auto len = static_cast<long long>(total * sr);
    Rng rng(seed);
    const double fc = std::min(centreHz, 0.4 * sr);
    const double g = std::tan(3.14159265358979 * fc / sr);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    double ic1 = 0.0, ic2 = 0.0, ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double x = rng.bi();
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        double y = v1 * 1.5;
        if (toneAmp > 0.0) {
            ph += toneHz * (1.0 + 0.4 * std::exp(-t / 0.01)) / sr;
            y += toneAmp * sine(ph) * std::exp(-t / (tau * 0.8));
        }
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / tau) * tailFade(t, total, total * 0.3);
        v.put(i, y * env * n.vel);
    }
}

void tom(Voice v, const Note &n) {
    const int sr = v.mix.sr;
    const double f0 = midiHz(n.midi);
    const double total = 0.5;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double f = f0 * (1.0 + 0.5 * std::exp(-t / 0.025));
        ph += f / sr;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.13) * tailFade(t, total, 0.1);
        v.put(i, (sine(ph) + 0.2 * sine(2.0 * ph)) * env * n.vel);
    }
}

void boing(Voice v, const Note &n) {
    const int sr = v.mix.sr;
    const double total = 0.6;
    const auto len = static_cast<long long>(total * sr);
    double ph = 0.0;
    for (long long i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double m = n.midi + 12.0 * (1.0 - std::exp(-t / 0.07)) + 0.8 * sine(13.0 * t) * std::exp(-t / 0.25);
        const double f = midiHz(m);
        ph += f / sr;
        double y = sine(ph);
        if (2.0 * f < 0.45 * sr) y += 0.25 * sine(2.0 * ph);
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.17) * tailFade(t, total, 0.12);
        v.put(i, y * env * n.vel);
    }
}

} // namespace

void renderScore(const Score &score, const TimeMap &map, Mix &mix, std::uint64_t seed) {
    Rng human(seed);
    std::uint64_t index = 0;
    for (const Note &n : score.notes()) {
        ++index;
        const bool drum = n.inst == Inst::Kick || n.inst == Inst::Block || n.inst == Inst::Shaker ||
                          n.inst == Inst::Pat || n.inst == Inst::Tom;
        const double jitter = human.bi() * (drum ? 0.0015 : 0.004);
        Note h = n;
        h.vel = n.vel * (1.0 + 0.06 * human.bi());
        const double t0 = map.seconds(n.beat) + (n.beat > 0.0 ? jitter : 0.0);
        const double dur = std::max(0.02, map.seconds(n.beat + n.len) - map.seconds(n.beat));
        const long long start = std::llround(t0 * mix.sr);
        double gl = 1.0, gr = 1.0;
        panGains(n.pan, gl, gr);
        Voice v{mix, start, gl, gr, n.send};
        const std::uint64_t noiseSeed = seed * 0x9E3779B97F4A7C15ull + index * 0xD1B54A32D192ED03ull;
        switch (n.inst) {
        case Inst::Lead: lead(v, dur, h); break;
        case Inst::Mallet: mallet(v, dur, h); break;
        case Inst::Bass: bass(v, dur, h); break;
        case Inst::Pad: pad(mix, start, dur, h); break;
        case Inst::Flute: flute(v, dur, h, noiseSeed); break;
        case Inst::Kick: kick(v, h); break;
        case Inst::Block: block(v, h); break;
        case Inst::Shaker: noiseHit(v, h, noiseSeed, 6000.0, 1.1, 0.03, 0.14, 0.0, 0.0); break;
        case Inst::Pat: noiseHit(v, h, noiseSeed, 1900.0, 0.8, 0.06, 0.3, 190.0, 0.7); break;
        case Inst::Tom: tom(v, h); break;
        case Inst::Boing: boing(v, h); break;
        }
    }
}

} // namespace brenk::snd
