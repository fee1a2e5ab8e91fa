// Title, menu and ending music. All three live in F major and share one band:
// a hopping FM lead (each note scoops up into pitch like a little jump), a
// wooden mallet, a breathy flute, a round bass, a warm pad and soft hand
// percussion (kick, wood block, shaker). The title motif is
//   F A C F' E D C | B C A F | G Bb D G' F E D | E G C Bb A G
// over F | Dm | Gm7 | C7; the B natural is the odd little wink.
#include <cmath>
#include <string>
#include <vector>

#include "pieces.hpp"
#include "score.hpp"

namespace brenk::snd {
namespace {

constexpr const char *kM1 = "F4:1 A4:1 C5:1 F5:2 E5:1 D5:1 C5:1";
constexpr const char *kM2 = "B4:1 C5:2 A4:1 F4:2 r:2";
constexpr const char *kM3 = "G4:1 Bb4:1 D5:1 G5:2 F5:1 E5:1 D5:1";
constexpr const char *kM4 = "E5:1 G5:2 C5:1 Bb4:1 A4:1 G4:2";

struct ChordAt {
    double beat;
    double len;
    std::string name;
};

// One entry per bar; "Bb,C" splits a bar evenly.
std::vector<ChordAt> chart(double startBeat, double beatsPerBar, const std::vector<std::string> &bars) {
    std::vector<ChordAt> out;
    double b = startBeat;
    for (const std::string &bar : bars) {
        std::vector<std::string> parts;
        std::size_t s = 0;
        while (true) {
            const std::size_t c = bar.find(',', s);
            parts.push_back(bar.substr(s, c == std::string::npos ? std::string::npos : c - s));
            if (c == std::string::npos) break;
            s = c + 1;
        }
        const double len = beatsPerBar / static_cast<double>(parts.size());
        for (const std::string &p : parts) {
            out.push_back({b, len, p});
            b += len;
        }
    }
    return out;
}

void padChart(Score &sc, const std::vector<ChordAt> &ch, int low, double vel, double pan, double send, double attack) {
    for (std::size_t i = 0; i < ch.size();) {
        std::size_t j = i + 1;
        double len = ch[i].len;
        while (j < ch.size() && ch[j].name == ch[i].name) len += ch[j++].len;
        for (int m : chordTones(ch[i].name, low)) sc.add(Inst::Pad, ch[i].beat, len, m, vel, pan, send, attack);
        i = j;
    }
}

// Root, fifth, and a little octave hop before the next chord.
void bassBounce(Score &sc, const std::vector<ChordAt> &ch, int low, double vel, double pan) {
    for (const ChordAt &c : ch) {
        const int r = chordRoot(c.name, low);
        sc.add(Inst::Bass, c.beat, 0.8, r, vel, pan, 0.05);
        if (c.len >= 4.0) {
            sc.add(Inst::Bass, c.beat + 2.0, 0.8, r + 7, vel * 0.85, pan, 0.05);
            sc.add(Inst::Bass, c.beat + 3.5, 0.35, r + 12, vel * 0.7, pan, 0.05);
        } else if (c.len >= 2.0) {
            sc.add(Inst::Bass, c.beat + 1.0, 0.8, r + 7, vel * 0.8, pan, 0.05);
        }
    }
}

void bassHeld(Score &sc, const std::vector<ChordAt> &ch, int low, double vel, double pan, double split) {
    for (const ChordAt &c : ch) {
        const int r = chordRoot(c.name, low);
        if (split > 0.0 && c.len > split) {
            sc.add(Inst::Bass, c.beat, split * 0.95, r, vel, pan, 0.08);
            sc.add(Inst::Bass, c.beat + split, (c.len - split) * 0.95, r + 7, vel * 0.8, pan, 0.08);
        } else {
            sc.add(Inst::Bass, c.beat, c.len * 0.95, r, vel, pan, 0.08);
        }
    }
}

// Short mallet chords on the off-beats.
void offbeatComp(Score &sc, const std::vector<ChordAt> &ch, int low, double vel, double pan) {
    for (const ChordAt &c : ch) {
        std::vector<int> tones = chordTones(c.name, low);
        if (tones.size() > 3) tones.erase(tones.begin());
        for (double b = 0.5; b < c.len; b += 1.0) {
            for (int m : tones) sc.add(Inst::Mallet, c.beat + b, 0.3, m, vel, pan, 0.15, 0.45);
        }
    }
}

// Broken chords; pattern indexes the chord tones (index past the end climbs an octave).
void arp(Score &sc, const std::vector<ChordAt> &ch, int low, const std::vector<int> &pattern, double step, double vel,
         double panA, double panB, double ring, double send = 0.3) {
    std::size_t k = 0;
    for (const ChordAt &c : ch) {
        const std::vector<int> tones = chordTones(c.name, low);
        for (double b = 0.0; b < c.len - 1e-9; b += step, ++k) {
            const int idx = pattern[k % pattern.size()];
            const int n = static_cast<int>(tones.size());
            const int m = tones[static_cast<std::size_t>(idx % n)] + 12 * (idx / n);
            sc.add(Inst::Mallet, c.beat + b, step, m, vel, (k % 2 == 0) ? panA : panB, send, ring);
        }
    }
}

// Drum lane: one character per step, X x o - for loud to soft, '.' silent.
void drums(Score &sc, Inst inst, double startBeat, int bars, double beatsPerBar, const std::string &pat, double vel,
           double pan, double midi) {
    const double step = beatsPerBar / static_cast<double>(pat.size());
    for (int bar = 0; bar < bars; ++bar) {
        for (std::size_t i = 0; i < pat.size(); ++i) {
            double v = 0.0;
            switch (pat[i]) {
            case 'X': v = 1.0; break;
            case 'x': v = 0.8; break;
            case 'o': v = 0.6; break;
            case '-': v = 0.4; break;
            default: break;
            }
            if (v > 0.0) {
                sc.add(inst, startBeat + bar * beatsPerBar + static_cast<double>(i) * step, step, midi, vel * v, pan,
                       0.1);
            }
        }
    }
}

Clip finish(Mix &mix, double wet, double room, double targetDb, int bits, double fadeSeconds = 0.0) {
    addReverb(mix, wet, room, 0.35);
    highpass(mix.dry, mix.channels, mix.sr, 22.0, mix.cyclic);
    // A closing fade to exact silence (the loops need none).
    const auto fade = static_cast<std::size_t>(fadeSeconds * mix.sr);
    const auto chs = static_cast<std::size_t>(mix.channels);
    for (std::size_t f = mix.frames - fade; f < mix.frames; ++f) {
        const double x = static_cast<double>(mix.frames - 1 - f) / static_cast<double>(fade);
        const double g = x * x;
        for (std::size_t c = 0; c < chs; ++c) mix.dry[f * chs + c] *= g;
    }
    const double ceilingDb = bits == 8 ? -1.9 : -1.5;
    master(mix.dry, mix.channels, mix.sr, targetDb, ceilingDb, mix.cyclic);
    return {mix.sr, mix.channels, bits, std::move(mix.dry)};
}

} // namespace

// ------------------------------------------------------------------ title
// Four bars of 4/4 at ~101 BPM, lightly swung, so the loop is exactly
// sixteen beats long and every tail wraps into the start.
Clip makeTitleMusic() {
    const int sr = 48000;
    Mix mix(sr, 1, kTitleFrames, true);
    const double beats = 16.0;
    const double bpm = 60.0 * beats * sr / static_cast<double>(kTitleFrames);
    TimeMap map({{0.0, bpm}}, {{0.0, 0.56}}, beats);
    Score sc;
    const auto ch = chart(0.0, 4.0, {"F", "Dm", "Gm7", "C7"});

    Style lead;
    lead.vel = 0.85;
    lead.gate = 0.8;
    lead.param = 1.6;
    lead.send = 0.22;
    std::string motif = std::string(kM1) + " " + kM2 + " " + kM3 + " " + kM4;
    sc.line(Inst::Lead, 0.0, motif, lead);
    // A soft mallet shadow an octave up on the answer bars.
    Style shadow;
    shadow.vel = 0.22;
    shadow.transpose = 12;
    shadow.param = 0.6;
    sc.line(Inst::Mallet, 8.0, std::string(kM3) + " " + kM4, shadow);

    padChart(sc, ch, 53, 0.2, 0.0, 0.35, 0.2);
    bassBounce(sc, ch, 41, 0.6, 0.0);
    offbeatComp(sc, ch, 60, 0.24, 0.0);
    drums(sc, Inst::Kick, 0.0, 4, 4.0, "x...x...", 0.85, 0.0, 0.0);
    drums(sc, Inst::Block, 0.0, 4, 4.0, "..x...x.", 0.5, 0.0, 79.0);
    drums(sc, Inst::Shaker, 0.0, 4, 4.0, "-x-x-x-x", 0.22, 0.0, 0.0);
    sc.add(Inst::Boing, 15.5, 0.5, 72.0, 0.22, 0.0, 0.2);

    renderScore(sc, map, mix, 0x7171E);
    return finish(mix, 0.5, 0.8, -15.0, 16);
}

// ------------------------------------------------------------------- menu
// Eight bars of 3/4 at ~68 BPM: a music-box mallet, the flute singing the
// motif's opening slowly, pad and a held bass. Twenty-four beats exactly.
Clip makeMenuMusic() {
    const int sr = 48000;
    Mix mix(sr, 1, kMenuFrames, true);
    const double beats = 24.0;
    const double bpm = 60.0 * beats * sr / static_cast<double>(kMenuFrames);
    TimeMap map({{0.0, bpm}}, {}, beats);
    Score sc;
    const auto ch = chart(0.0, 3.0, {"F", "Dm7", "Bbmaj7", "C", "F", "Am7", "Bb", "C7"});

    Style fl;
    fl.vel = 0.42;
    fl.gate = 0.95;
    fl.send = 0.35;
    sc.line(Inst::Flute, 0.0,
            "A4:2 C5:2 F5:2 | E5:4 D5:2 | D5:4 C5:2 | B4:1 C5:5 | "
            "A4:2 C5:2 A5:2 | G5:4 E5:2 | F5:2 D5:2 Bb4:2 | C5:2 Bb4:2 G4:2",
            fl);
    Style reply;
    reply.vel = 0.3;
    reply.param = 1.2;
    reply.send = 0.4;
    sc.line(Inst::Mallet, 10.0, "E5:1 G5:1 C6:2", reply);
    sc.line(Inst::Mallet, 16.0, "C6:1 A5:1 E5:2", reply);

    arp(sc, ch, 65, {0, 1, 2, 3, 2, 1}, 0.5, 0.26, 0.0, 0.0, 1.3);
    padChart(sc, ch, 53, 0.22, 0.0, 0.4, 0.6);
    bassHeld(sc, ch, 41, 0.42, 0.0, 0.0);
    drums(sc, Inst::Shaker, 0.0, 8, 3.0, "..-.-.", 0.12, 0.0, 0.0);

    renderScore(sc, map, mix, 0x3E2u);
    return finish(mix, 0.7, 0.84, -15.5, 16);
}

// ----------------------------------------------------------------- ending
// A five-minute stereo finale at the title's tempo:
//   opening  (bars 0-11)   pad swell, music box, the motif's head traded
//                          between flute (left) and mallet (right);
//   motif    (bars 12-27)  the title groove; the motif in call and answer
//                          across the channels, then in D minor, then rising;
//   interlude(bars 28-43)  a flute song in D minor and a canon of the motif's
//                          head bouncing left and right;
//   build    (bars 44-67)  the head climbs a step every two bars over a
//                          pulsing pedal, drums thicken, a lift into G;
//   climax   (bars 68-95)  the motif in G with a counter-melody, ping-pong
//                          phrases, a "hopping" break, then home via G7 and C7;
//   ending   (bars 96-)    the menu song in F, a music-box motif, the motif at
//                          half speed slowing down, and a last warm chord.
namespace {

double B(int bar) { return bar * 4.0; }

Style st(double vel, double pan, double send = 0.25, double param = 0.0, double gate = 0.9, int transpose = 0,
         double unit = 0.5) {
    Style s;
    s.vel = vel;
    s.pan = pan;
    s.send = send;
    s.param = param;
    s.gate = gate;
    s.transpose = transpose;
    s.unit = unit;
    return s;
}

// The motif's head (F A C F' E D C) on any degree of a major scale, answered
// by its tail (a chromatic lower neighbour, then down the triad).
void headCall(Score &sc, double beat, int tonic, int k, double vel, double pan, bool answerToo, double answerPan) {
    const int degs[] = {0, 2, 4, 7, 6, 5, 4};
    const double lens[] = {0.5, 0.5, 0.5, 1.0, 0.5, 0.5, 0.5};
    double b = beat;
    for (int i = 0; i < 7; ++i) {
        sc.add(Inst::Lead, b, lens[i] * 0.8, degreePitch(tonic, degs[i] + k), vel, pan, 0.22, 1.6);
        b += lens[i];
    }
    if (!answerToo) return;
    b = beat + 4.0;
    const int fifth = degreePitch(tonic, 4 + k);
    sc.add(Inst::Mallet, b, 0.5, fifth - 1, vel, answerPan, 0.25, 0.9);
    sc.add(Inst::Mallet, b + 0.5, 1.0, fifth, vel, answerPan, 0.25, 0.9);
    sc.add(Inst::Mallet, b + 1.5, 0.5, degreePitch(tonic, 2 + k), vel, answerPan, 0.25, 0.9);
    sc.add(Inst::Mallet, b + 2.0, 1.0, degreePitch(tonic, k), vel, answerPan, 0.25, 0.9);
}

void pedal(Score &sc, double beat, int bars, int midi, double vel0, double vel1) {
    const int steps = bars * 8;
    for (int i = 0; i < steps; ++i) {
        const double v = vel0 + (vel1 - vel0) * i / steps;
        sc.add(Inst::Bass, beat + i * 0.5, 0.4, midi + ((i % 2) ? 12 : 0), v * ((i % 2) ? 0.75 : 1.0), 0.0, 0.05);
    }
}

} // namespace

Clip makeEndingMusic() {
    const int sr = 16000;
    Mix mix(sr, 2, kEndingFrames, false);
    Score sc;
    const double tempo = 60.0 * 16.0 * 48000.0 / static_cast<double>(kTitleFrames);
    const std::string motif = std::string(kM1) + " " + kM2 + " " + kM3 + " " + kM4;

    // ---- opening, bars 0-11
    padChart(sc, chart(B(0), 4, {"Fmaj7", "Fmaj7"}), 53, 0.34, 0.0, 0.5, 5.0);
    padChart(sc, chart(B(2), 4, {"Dm7", "Dm7", "Bbmaj7", "Bbmaj7", "Gm7", "C7sus4", "Fmaj7", "Dm7", "Bbmaj7", "C7"}),
             53, 0.32, 0.0, 0.5, 0.6);
    arp(sc, chart(B(0), 4, {"Fmaj7", "Fmaj7", "Dm7", "Dm7"}), 72, {0, 2, 1, 3}, 1.0, 0.24, -0.65, 0.65, 1.4, 0.45);
    sc.line(Inst::Flute, B(4), "F4:2 A4:2 C5:2 F5:2 | E5:4 D5:2 C5:2", st(0.5, -0.5, 0.4));
    sc.line(Inst::Mallet, B(6), "G4:2 Bb4:2 D5:2 G5:2 | F5:4 C5:4", st(0.5, 0.5, 0.4, 1.3));
    arp(sc, chart(B(4), 4, {"Bbmaj7", "Bbmaj7", "Gm7", "C7sus4"}), 72, {3, 1}, 2.0, 0.15, -0.65, 0.65, 1.4, 0.45);
    const auto chA3 = chart(B(8), 4, {"Fmaj7", "Dm7", "Bbmaj7", "C7"});
    bassHeld(sc, chA3, 41, 0.45, 0.0, 0.0);
    arp(sc, chA3, 72, {0, 2, 1, 3}, 1.0, 0.13, -0.65, 0.65, 1.2, 0.4);
    drums(sc, Inst::Shaker, B(8), 4, 4.0, ".-.-.-.-", 0.2, 0.45, 0.0);
    sc.line(Inst::Lead, B(8), kM1, st(0.6, -0.5, 0.3, 1.2, 0.8));
    sc.line(Inst::Mallet, B(9), kM2, st(0.6, 0.5, 0.3, 0.9));
    sc.line(Inst::Flute, B(10), "D5:8 | E5:4 G5:4", st(0.42, 0.0, 0.35));
    sc.add(Inst::Kick, B(11) + 2.0, 0.5, 0, 0.5, 0.0, 0.05);
    sc.add(Inst::Tom, B(11) + 3.0, 0.5, 50, 0.5, -0.3, 0.1);
    sc.add(Inst::Tom, B(11) + 3.5, 0.5, 45, 0.55, 0.3, 0.1);
    sc.add(Inst::Boing, B(11) + 3.5, 0.5, 67, 0.22, 0.4, 0.2);

    // ---- motif, bars 12-27 (swung)
    const auto chB1 = chart(B(12), 4, {"F", "Dm", "Gm7", "C7", "F", "Dm", "Gm7", "C7"});
    const auto chB2 = chart(B(20), 4, {"Dm", "Dm", "Em7b5", "A7"});
    const auto chB3 = chart(B(24), 4, {"Bbmaj7", "C7", "Am7", "Bb,C"});
    for (const auto *c : {&chB1, &chB2, &chB3}) {
        padChart(sc, *c, 53, 0.2, 0.0, 0.35, 0.3);
        bassBounce(sc, *c, 41, 0.6, 0.0);
    }
    offbeatComp(sc, chB1, 60, 0.18, 0.35);
    offbeatComp(sc, chB3, 60, 0.18, 0.35);
    arp(sc, chB2, 62, {0, 1, 2, 1}, 0.5, 0.2, 0.4, 0.4, 0.7);
    drums(sc, Inst::Kick, B(12), 15, 4.0, "x...x...", 0.8, 0.0, 0.0);
    drums(sc, Inst::Block, B(12), 16, 4.0, "..x...x.", 0.3, 0.3, 79.0);
    drums(sc, Inst::Shaker, B(12), 16, 4.0, "-x-x-x-x", 0.2, -0.3, 0.0);
    sc.line(Inst::Lead, B(12), motif, st(0.85, 0.0, 0.22, 1.6, 0.8));
    sc.line(Inst::Lead, B(16), kM1, st(0.85, -0.55, 0.22, 1.6, 0.8));
    sc.line(Inst::Mallet, B(17), kM2, st(0.85, 0.55, 0.25, 0.9));
    sc.line(Inst::Lead, B(18), kM3, st(0.85, -0.55, 0.22, 1.6, 0.8));
    sc.line(Inst::Mallet, B(19), kM4, st(0.85, 0.55, 0.25, 0.9));
    sc.line(Inst::Flute, B(16), "A5:8 | F5:8 | Bb5:8 | G5:4 E5:4", st(0.3, 0.0, 0.35));
    const char *minor = "D4:1 F4:1 A4:1 D5:2 C5:1 Bb4:1 A4:1 | G#4:1 A4:2 F4:1 D4:2 r:2 | "
                        "E4:1 G4:1 Bb4:1 E5:2 D5:1 C5:1 Bb4:1 | C#5:1 E5:2 A4:1 G4:1 F4:1 E4:2";
    sc.line(Inst::Lead, B(20), minor, st(0.85, -0.2, 0.22, 1.6, 0.8));
    sc.line(Inst::Mallet, B(20), minor, st(0.4, 0.45, 0.25, 0.7, 0.9, 12));
    sc.line(Inst::Lead, B(24), "Bb4:1 D5:1 F5:1 Bb5:2 A5:1 G5:1 F5:1", st(0.85, -0.5, 0.22, 1.6, 0.8));
    sc.line(Inst::Lead, B(25), "E5:1 F5:1 G5:1 C6:2 Bb5:1 A5:1 G5:1", st(0.85, 0.5, 0.22, 1.6, 0.8));
    sc.line(Inst::Lead, B(26), "A5:2 G5:1 E5:1 C5:2 A4:2 | Bb4:2 C5:2 D5:2 E5:2", st(0.85, 0.0, 0.22, 1.6, 0.85));
    {
        const int toms[] = {55, 52, 48, 45};
        for (int i = 0; i < 4; ++i) {
            sc.add(Inst::Tom, B(27) + 2.0 + 0.5 * i, 0.5, toms[i], 0.5 + 0.05 * i, -0.45 + 0.3 * i, 0.1);
        }
    }

    // ---- interlude, bars 28-43 (straight)
    const auto chC1 = chart(B(28), 4, {"Dm7", "Bbmaj7", "Gm7", "A7", "Dm7", "Bbmaj7", "Gm7", "C7sus4,C7"});
    const auto chC2 = chart(B(36), 4, {"Fmaj7", "Dm7", "Bbmaj7", "C", "Fmaj7", "Am7", "Bbmaj7", "C7"});
    padChart(sc, chC1, 53, 0.25, 0.0, 0.45, 0.5);
    padChart(sc, chC2, 53, 0.25, 0.0, 0.45, 0.5);
    sc.line(Inst::Flute, B(28),
            "A4:4 D5:4 | F5:6 E5:2 | D5:4 Bb4:4 | C#5:6 E5:2 | F5:4 A5:4 | G5:4 F5:2 D5:2 | Bb4:4 D5:4 | C5:8",
            st(0.55, -0.25, 0.35, 0.0, 0.95));
    arp(sc, chC1, 62, {0, 1, 2, 3, 2, 1, 0, 1}, 0.5, 0.26, 0.55, 0.55, 0.8);
    bassHeld(sc, chC1, 36, 0.45, 0.0, 2.0);
    bassHeld(sc, chC2, 36, 0.45, 0.0, 2.0);
    drums(sc, Inst::Kick, B(28), 8, 4.0, "x.......", 0.4, 0.0, 0.0);
    drums(sc, Inst::Shaker, B(28), 8, 4.0, "..-...-.", 0.22, -0.3, 0.0);
    drums(sc, Inst::Kick, B(36), 8, 4.0, "x...x...", 0.45, 0.0, 0.0);
    drums(sc, Inst::Shaker, B(40), 4, 4.0, "-o-o-o-o", 0.22, -0.3, 0.0);
    for (std::size_t i = 0; i < chC2.size(); ++i) {
        const std::vector<int> t = chordTones(chC2[i].name, 65);
        const bool swap = i >= 4;
        const Inst callInst = swap ? Inst::Mallet : Inst::Lead;
        const Inst ansInst = swap ? Inst::Lead : Inst::Mallet;
        const double callPan = swap ? 0.6 : -0.6;
        const double b = chC2[i].beat;
        const int call[] = {t[0], t[1], t[2], t[0] + 12};
        const int ans[] = {t[1] + 12, t[0] + 12, t[2], t[1]};
        for (int k = 0; k < 4; ++k) {
            sc.add(callInst, b + 0.5 * k, 0.4, call[k], 0.6, callPan, 0.3, callInst == Inst::Lead ? 1.2 : 0.9);
            sc.add(ansInst, b + 2.0 + 0.5 * k, 0.4, ans[k], 0.6, -callPan, 0.3, ansInst == Inst::Lead ? 1.2 : 0.9);
        }
    }
    sc.line(Inst::Flute, B(40), "C6:8 | A5:8 | F5:8 | E5:4 G5:4", st(0.32, 0.0, 0.35));

    // ---- build, bars 44-67
    const char *fChords[] = {"F", "Gm", "Am", "Bb", "C", "Dm"};
    for (int k = 0; k < 6; ++k) {
        const int bar = 44 + 2 * k;
        padChart(sc, chart(B(bar), 4, {fChords[k], fChords[k]}), 57, 0.2 + 0.02 * k, 0.0, 0.35, 0.3);
        headCall(sc, B(bar), 65, k, 0.62 + 0.04 * k, -0.5, true, 0.5);
    }
    pedal(sc, B(44), 12, 36, 0.3, 0.5);
    drums(sc, Inst::Kick, B(44), 4, 4.0, "x...x...", 0.6, 0.0, 0.0);
    drums(sc, Inst::Shaker, B(44), 4, 4.0, "-o-o-o-o", 0.22, -0.3, 0.0);
    drums(sc, Inst::Kick, B(48), 8, 4.0, "x.x.x.x.", 0.7, 0.0, 0.0);
    drums(sc, Inst::Block, B(48), 8, 4.0, "..x...x.", 0.3, 0.3, 79.0);
    drums(sc, Inst::Shaker, B(48), 4, 4.0, "-x-x-x-x", 0.25, -0.3, 0.0);
    drums(sc, Inst::Pat, B(52), 4, 4.0, "..x...x.", 0.42, 0.15, 0.0);
    drums(sc, Inst::Shaker, B(52), 4, 4.0, "-o-o-o-o-o-o-o-o", 0.28, -0.3, 0.0);

    const char *gChords[] = {"G", "Am", "Bm", "C", "D"};
    for (int k = 0; k < 5; ++k) {
        const int bar = 56 + 2 * k;
        padChart(sc, chart(B(bar), 4, {gChords[k], gChords[k]}), 55, 0.26 + 0.02 * k, 0.0, 0.35, 0.3);
        headCall(sc, B(bar), 67, k, 0.8 + 0.03 * k, -0.5, true, 0.5);
    }
    sc.line(Inst::Flute, B(56), "D5:16 | E5:16 | F#5:16 | G5:16 | A5:16", st(0.32, 0.0, 0.35, 0.0, 0.97));
    padChart(sc, chart(B(66), 4, {"D7", "D7"}), 55, 0.36, 0.0, 0.35, 0.3);
    pedal(sc, B(56), 12, 38, 0.5, 0.65);
    drums(sc, Inst::Kick, B(56), 11, 4.0, "x.x.x.x.", 0.72, 0.0, 0.0);
    drums(sc, Inst::Pat, B(56), 11, 4.0, "..x...x.", 0.5, 0.15, 0.0);
    drums(sc, Inst::Shaker, B(56), 12, 4.0, "-o-o-o-o-o-o-o-o", 0.3, -0.3, 0.0);
    sc.line(Inst::Lead, B(66), "D5:1 E5:1 F#5:1 G5:1 A5:1 B5:1 C6:1 A5:1 | D6:6 r:2", st(0.85, 0.0, 0.25, 1.6, 0.85));
    for (int i = 0; i < 16; ++i) {
        sc.add(Inst::Pat, B(67) + 0.25 * i, 0.25, 0, 0.2 + 0.04 * i, -0.5 + i / 15.0, 0.15);
    }
    sc.add(Inst::Kick, B(67), 0.5, 0, 0.8, 0.0, 0.05);
    sc.add(Inst::Boing, B(67) + 3.5, 0.5, 62, 0.3, 0.0, 0.2);

    // ---- climax in G, bars 68-95 (swung)
    const auto chE1 = chart(B(68), 4, {"G", "Em", "Am7", "D7"});
    const auto chE2 = chart(B(72), 4, {"G", "Bm7", "Cmaj7", "D7"});
    const auto chE3 = chart(B(76), 4, {"Em7", "Am7", "D7", "G", "Em7", "C", "Am7,D7", "G"});
    const auto chE4 = chart(B(84), 4, {"G", "C", "G", "D7"});
    const auto chE5 = chart(B(88), 4, {"G", "Em", "Am7", "D7"});
    const auto chE6 = chart(B(92), 4, {"G", "G7", "C7", "C7"});
    for (const auto *c : {&chE1, &chE2, &chE3, &chE4, &chE5}) {
        padChart(sc, *c, 55, 0.22, 0.0, 0.35, 0.3);
        bassBounce(sc, *c, 43, 0.62, 0.0);
    }
    offbeatComp(sc, chE2, 62, 0.2, 0.35);
    offbeatComp(sc, chE3, 62, 0.16, 0.0);
    drums(sc, Inst::Kick, B(68), 16, 4.0, "x...x...", 0.85, 0.0, 0.0);
    drums(sc, Inst::Block, B(68), 16, 4.0, "..x...x.", 0.32, 0.3, 79.0);
    drums(sc, Inst::Shaker, B(68), 16, 4.0, "-x-x-x-x", 0.24, -0.3, 0.0);
    drums(sc, Inst::Pat, B(72), 12, 4.0, "..-...x.", 0.35, 0.15, 0.0);
    // The hopping break keeps only kick and block; the last statement has everything.
    drums(sc, Inst::Kick, B(84), 4, 4.0, "x.....x.", 0.75, 0.0, 0.0);
    drums(sc, Inst::Block, B(84), 4, 4.0, "..x...x.", 0.34, -0.3, 84.0);
    drums(sc, Inst::Kick, B(88), 4, 4.0, "x...x...", 0.85, 0.0, 0.0);
    drums(sc, Inst::Block, B(88), 4, 4.0, "..x...x.", 0.32, 0.3, 79.0);
    drums(sc, Inst::Shaker, B(88), 4, 4.0, "-x-x-x-x", 0.24, -0.3, 0.0);
    drums(sc, Inst::Pat, B(88), 4, 4.0, "..x...x.", 0.4, 0.15, 0.0);
    sc.line(Inst::Lead, B(68), motif, st(0.95, -0.3, 0.22, 1.6, 0.8, 2));
    sc.line(Inst::Mallet, B(68), motif, st(0.55, 0.35, 0.25, 0.9, 0.9, -10));
    sc.line(Inst::Flute, B(68), "B5:8 | G5:8 | C6:8 | A5:4 F#5:4", st(0.32, 0.15, 0.35));
    sc.line(Inst::Lead, B(72),
            "G4:1 B4:1 D5:1 G5:2 F#5:1 E5:1 D5:1 | C#5:1 D5:2 B4:1 F#4:2 A4:2 | "
            "C5:1 E5:1 G5:1 C6:2 B5:1 A5:1 G5:1 | F#5:1 A5:2 D5:1 C5:1 B4:1 A4:2",
            st(0.9, 0.0, 0.22, 1.6, 0.8));
    const char *calls[] = {"E4:1 G4:1 B4:1 E5:1", "A4:1 C5:1 E5:1 A5:1", "D5:1 F#5:1 A5:1 C6:1", "G5:2 D5:1 B4:1",
                           "E5:2 B4:1 G4:1",      "C5:1 E5:1 G5:1 C6:1", "A4:1 C5:1 E5:1 G5:1",  "B5:2 G5:2"};
    const char *answers[] = {"D5:1 B4:1 G4:2", "G5:1 E5:1 C5:2", "B5:1 A5:1 F#5:2",      "A4:1 B4:1 D5:1 G5:1",
                             "A4:1 B4:1 E5:2", "B5:1 G5:1 E5:2", "F#5:1 A5:1 C6:1 D6:1", "D5:2 G4:2"};
    for (int i = 0; i < 8; ++i) {
        sc.line(Inst::Lead, B(76 + i), calls[i], st(0.88, -0.65, 0.25, 1.6, 0.8));
        sc.line(Inst::Mallet, B(76 + i) + 2.0, answers[i], st(0.95, 0.65, 0.3, 0.9));
    }
    // The hopping break: springs bounce from side to side.
    {
        const int hopA[] = {67, 72, 67, 62};
        const int hopB[] = {71, 76, 74, 66};
        const char *replies[] = {"G5:1 r:1 D5:1 r:1", "E5:1 r:1 C5:1 r:1", "B4:1 D5:1 G5:1 B5:1",
                                 "A5:1 F#5:1 A5:1 C6:1"};
        for (int i = 0; i < 4; ++i) {
            const double side = (i % 2 == 0) ? -1.0 : 1.0;
            sc.add(Inst::Boing, B(84 + i), 0.5, hopA[i], 0.4, -0.7 * side, 0.2);
            sc.add(Inst::Boing, B(84 + i) + 1.0, 0.5, hopB[i], 0.4, 0.7 * side, 0.2);
            sc.line(Inst::Lead, B(84 + i) + 2.0, replies[i], st(0.8, 0.5 * side, 0.25, 1.6, 0.6));
        }
    }
    {
        // The last statement in thirds: the lead a little left, the third below it right.
        const std::size_t first = sc.size();
        sc.line(Inst::Lead, B(88), motif, st(1.0, -0.3, 0.22, 1.6, 0.8, 2));
        sc.harmonize(first, 67, -2, 0.6, 0.45);
    }
    sc.line(Inst::Mallet, B(88), motif, st(0.5, 0.5, 0.25, 0.9, 0.9, -10));
    // Home again: G, G7, C7 and into F.
    padChart(sc, chE6, 55, 0.26, 0.0, 0.4, 0.4);
    sc.line(Inst::Lead, B(92), "G5:6 r:2", st(0.9, 0.0, 0.3, 1.6, 0.95));
    for (int m : chordTones("G", 55)) sc.add(Inst::Mallet, B(92), 1.0, m, 0.5, 0.3, 0.3, 1.2);
    sc.add(Inst::Bass, B(92), 3.8, 43, 0.6, 0.0, 0.05);
    sc.line(Inst::Bass, B(93), "G2:2 F2:2 E2:2 D2:2", st(0.55, 0.0, 0.05, 0.0, 0.9));
    sc.line(Inst::Mallet, B(93), "F5:1 D5:1 B4:1 G4:1", st(0.6, -0.55, 0.3, 1.0));
    sc.line(Inst::Flute, B(93) + 2.0, "B4:1 D5:1 F5:2", st(0.5, 0.55, 0.35));
    sc.line(Inst::Lead, B(94), "E5:2 G5:2 Bb5:4", st(0.65, -0.45, 0.3, 1.2, 0.9));
    sc.line(Inst::Flute, B(95), "A5:2 G5:2 E5:4", st(0.5, 0.45, 0.35));
    sc.add(Inst::Bass, B(94), 7.5, 36, 0.5, 0.0, 0.05);
    drums(sc, Inst::Kick, B(92), 2, 4.0, "x...x...", 0.7, 0.0, 0.0);
    drums(sc, Inst::Shaker, B(92), 3, 4.0, "-x-x-x-x", 0.2, -0.3, 0.0);

    // ---- ending in F, bars 96-
    const auto chF1 = chart(B(96), 4, {"F", "Dm7", "Bbmaj7", "C", "F", "Am7", "Bb", "C7"});
    padChart(sc, chF1, 53, 0.26, 0.0, 0.5, 0.5);
    bassHeld(sc, chF1, 41, 0.42, 0.0, 2.0);
    sc.line(Inst::Flute, B(96),
            "A4:2 C5:2 F5:4 | E5:4 D5:4 | D5:4 C5:4 | B4:1 C5:7 | A4:2 C5:2 A5:4 | G5:4 E5:4 | "
            "F5:2 D5:2 Bb4:4 | C5:4 Bb4:2 G4:2",
            st(0.55, -0.15, 0.4, 0.0, 0.95));
    arp(sc, chF1, 65, {0, 1, 2, 3, 2, 1, 2, 1}, 0.5, 0.2, -0.6, 0.6, 1.3, 0.4);

    const auto chF2 = chart(B(104), 4, {"F", "Dm", "Gm7", "C7"});
    padChart(sc, chF2, 53, 0.24, 0.0, 0.5, 0.5);
    bassHeld(sc, chF2, 41, 0.4, 0.0, 0.0);
    {
        const char *bars[] = {kM1, kM2, kM3, kM4};
        for (int i = 0; i < 4; ++i) {
            sc.line(Inst::Mallet, B(104 + i), bars[i], st(0.5, (i % 2 == 0) ? -0.6 : 0.6, 0.45, 1.0, 0.9, 12));
        }
    }
    drums(sc, Inst::Shaker, B(104), 4, 4.0, "..-...-.", 0.15, 0.3, 0.0);

    const auto chF3 = chart(B(108), 4, {"F", "F", "Dm7", "Dm7", "Gm7", "Gm7", "C7sus4", "C7"});
    padChart(sc, chF3, 53, 0.26, 0.0, 0.5, 0.6);
    bassHeld(sc, chF3, 41, 0.4, 0.0, 0.0);
    arp(sc, chF3, 72, {0, 2, 1, 3}, 1.0, 0.11, -0.6, 0.6, 1.2, 0.45);
    sc.line(Inst::Lead, B(108), kM1, st(0.62, -0.5, 0.35, 1.0, 0.85, 0, 1.0));
    sc.line(Inst::Mallet, B(110), kM2, st(0.62, 0.5, 0.4, 1.2, 0.9, 0, 1.0));
    sc.line(Inst::Lead, B(112), kM3, st(0.58, -0.5, 0.35, 1.0, 0.85, 0, 1.0));
    sc.line(Inst::Mallet, B(114), kM4, st(0.58, 0.5, 0.4, 1.2, 0.9, 0, 1.0));

    // Last bars: a slow rising arpeggio swept from left to right, the IV
    // chord with its lydian E, the little B-to-C wink, and the final chord.
    {
        const int up[] = {65, 69, 72, 77};
        const double pans[] = {-0.8, -0.3, 0.3, 0.8};
        for (int i = 0; i < 4; ++i) sc.add(Inst::Mallet, B(116) + i, 1.0, up[i], 0.5, pans[i], 0.45, 1.5);
        padChart(sc, chart(B(116), 4, {"F", "Bbmaj7"}), 53, 0.26, 0.0, 0.5, 0.6);
        sc.add(Inst::Bass, B(116), 3.8, 41, 0.42, 0.0, 0.08);
        sc.add(Inst::Bass, B(117), 3.8, 46, 0.42, 0.0, 0.08);
        sc.line(Inst::Flute, B(117), "E5:4 D5:4", st(0.5, 0.0, 0.4, 0.0, 0.97));
        sc.add(Inst::Flute, B(118), 0.45, 71, 0.4, 0.0, 0.4);
        sc.add(Inst::Flute, B(118) + 0.5, 8.0, 72, 0.38, 0.0, 0.45);
        for (int m : chordTones("Fadd9", 53)) sc.add(Inst::Pad, B(118), 14.0, m, 0.22, 0.0, 0.55, 0.8);
        const int bell[] = {53, 60, 69, 79};
        const double bellPan[] = {-0.2, 0.5, -0.5, 0.2};
        for (int i = 0; i < 4; ++i) sc.add(Inst::Mallet, B(118) + 0.25 * i, 1.0, bell[i], 0.38, bellPan[i], 0.5, 2.2);
        sc.add(Inst::Bass, B(118), 14.0, 41, 0.36, 0.0, 0.1);
        sc.add(Inst::Boing, B(121) + 2.0, 0.5, 77, 0.14, 0.6, 0.4);
    }

    const TimeMap map({{0.0, tempo}, {B(112), tempo}, {B(116), 68.0}, {B(118), 64.0}},
                      {{0.0, 0.5}, {B(12), 0.56}, {B(28), 0.5}, {B(68), 0.56}, {B(96), 0.5}}, B(124));
    renderScore(sc, map, mix, 0xE4D);
    return finish(mix, 0.6, 0.84, -15.5, 8, 9.0);
}

} // namespace brenk::snd
