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

constexpr const char *MOTIF_CLIMB = "F4:1 A4:1 C5:1 F5:2 E5:1 D5:1 C5:1";
constexpr const char *MOTIF_WINK = "B4:1 C5:2 A4:1 F4:2 r:2";
constexpr const char *MOTIF_CLIMB_ON_G = "G4:1 Bb4:1 D5:1 G5:2 F5:1 E5:1 D5:1";
constexpr const char *MOTIF_TURN_HOME = "E5:1 G5:2 C5:1 Bb4:1 A4:1 G4:2";

std::string full_motif() {
    return std::string(MOTIF_CLIMB) + " " + MOTIF_WINK + " " + MOTIF_CLIMB_ON_G + " " + MOTIF_TURN_HOME;
}

struct ChordAt {
    double beat;
    double length;
    std::string name;
};

// One entry per bar; "Bb,C" splits a bar evenly.
std::vector<ChordAt> chord_chart(double start_beat, double beats_per_bar, const std::vector<std::string> &bars) {
    std::vector<ChordAt> out;
    double b = start_beat;
    for (const std::string &bar : bars) {
        std::vector<std::string> parts;
        std::size_t s = 0;
        while (true) {
            const std::size_t c = bar.find(',', s);
            parts.push_back(bar.substr(s, c == std::string::npos ? std::string::npos : c - s));
            if (c == std::string::npos) break;
            s = c + 1;
        }
        const double len = beats_per_bar / static_cast<double>(parts.size());
        for (const std::string &p : parts) {
            out.push_back({b, len, p});
            b += len;
        }
    }
    return out;
}

void pad_chords(Score &score, const std::vector<ChordAt> &chords, int low, double velocity, double pan, double send,
                double attack) {
    for (std::size_t i = 0; i < chords.size();) {
        std::size_t j = i + 1;
        double len = chords[i].length;
        while (j < chords.size() && chords[j].name == chords[i].name) len += chords[j++].length;
        for (int pitch : chord_tones(chords[i].name, low))
            score.add(Instrument::PAD, chords[i].beat, len, pitch, velocity, pan, send, attack);
        i = j;
    }
}

// Root, fifth, and a little octave hop before the next chord.
void bass_bounce(Score &score, const std::vector<ChordAt> &chords, int low, double velocity, double pan) {
    for (const ChordAt &c : chords) {
        const int root = chord_root(c.name, low);
        score.add(Instrument::BASS, c.beat, 0.8, root, velocity, pan, 0.05);
        if (c.length >= 4.0) {
            score.add(Instrument::BASS, c.beat + 2.0, 0.8, root + 7, velocity * 0.85, pan, 0.05);
            score.add(Instrument::BASS, c.beat + 3.5, 0.35, root + 12, velocity * 0.7, pan, 0.05);
        } else if (c.length >= 2.0) {
            score.add(Instrument::BASS, c.beat + 1.0, 0.8, root + 7, velocity * 0.8, pan, 0.05);
        }
    }
}

void bass_held(Score &score, const std::vector<ChordAt> &chords, int low, double velocity, double pan, double split) {
    for (const ChordAt &c : chords) {
        const int root = chord_root(c.name, low);
        if (split > 0.0 && c.length > split) {
            score.add(Instrument::BASS, c.beat, split * 0.95, root, velocity, pan, 0.08);
            score.add(Instrument::BASS, c.beat + split, (c.length - split) * 0.95, root + 7, velocity * 0.8, pan, 0.08);
        } else {
            score.add(Instrument::BASS, c.beat, c.length * 0.95, root, velocity, pan, 0.08);
        }
    }
}

// Short mallet chords on the off-beats.
void offbeat_comp(Score &score, const std::vector<ChordAt> &chords, int low, double velocity, double pan) {
    for (const ChordAt &c : chords) {
        std::vector<int> tones = chord_tones(c.name, low);
        if (tones.size() > 3) tones.erase(tones.begin());
        for (double b = 0.5; b < c.length; b += 1.0) {
            for (int pitch : tones) score.add(Instrument::MALLET, c.beat + b, 0.3, pitch, velocity, pan, 0.15, 0.45);
        }
    }
}

// Broken chords; pattern indexes the chord tones (index past the end climbs an octave).
void arpeggio(Score &score, const std::vector<ChordAt> &chords, int low, const std::vector<int> &pattern, double step,
              double velocity, double pan_even, double pan_odd, double ring, double send = 0.3) {
    std::size_t k = 0;
    for (const ChordAt &c : chords) {
        const std::vector<int> tones = chord_tones(c.name, low);
        for (double b = 0.0; b < c.length - 1e-9; b += step, ++k) {
            const int idx = pattern[k % pattern.size()];
            const int n = static_cast<int>(tones.size());
            const int pitch = tones[static_cast<std::size_t>(idx % n)] + 12 * (idx / n);
            score.add(Instrument::MALLET, c.beat + b, step, pitch, velocity, (k % 2 == 0) ? pan_even : pan_odd, send,
                      ring);
        }
    }
}

// Drum lane: one character per step, X x o - for loud to soft, '.' silent.
void drum_lane(Score &score, Instrument instrument, double start_beat, int bars, double beats_per_bar,
               const std::string &pattern, double velocity, double pan, double midi) {
    const double step = beats_per_bar / static_cast<double>(pattern.size());
    for (int bar = 0; bar < bars; ++bar) {
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            double strength = 0.0;
            switch (pattern[i]) {
            case 'X': strength = 1.0; break;
            case 'x': strength = 0.8; break;
            case 'o': strength = 0.6; break;
            case '-': strength = 0.4; break;
            default: break;
            }
            if (strength > 0.0) {
                score.add(instrument, start_beat + bar * beats_per_bar + static_cast<double>(i) * step, step, midi,
                          velocity * strength, pan, 0.1);
            }
        }
    }
}

Clip finish_mix(Mix &mix, double wet, double room, double target_db, int bits, double fade_seconds = 0.0) {
    add_reverb(mix, wet, room, 0.35);
    highpass(mix.dry, mix.channels, mix.sample_rate, 22.0, mix.cyclic);
    // A closing fade to exact silence (the loops need none).
    const auto fade = static_cast<std::size_t>(fade_seconds * mix.sample_rate);
    const auto chs = static_cast<std::size_t>(mix.channels);
    for (std::size_t f = mix.frames - fade; f < mix.frames; ++f) {
        const double x = static_cast<double>(mix.frames - 1 - f) / static_cast<double>(fade);
        const double g = x * x;
        for (std::size_t c = 0; c < chs; ++c) mix.dry[f * chs + c] *= g;
    }
    const double ceiling_db = bits == 8 ? -1.2 : -1.05;
    master(mix.dry, mix.channels, mix.sample_rate, target_db, ceiling_db, mix.cyclic);
    return {mix.sample_rate, mix.channels, bits, std::move(mix.dry)};
}

} // namespace

// ------------------------------------------------------------------ title
// Four bars of 4/4 at ~101 BPM, lightly swung, so the loop is exactly
// sixteen beats long and every tail wraps into the start.
Clip make_title_music() {
    const int sr = 48000;
    Mix mix(sr, 1, TITLE_FRAMES, true);
    const double beats = 16.0;
    const double bpm = 60.0 * beats * sr / static_cast<double>(TITLE_FRAMES);
    TimeMap map({{0.0, bpm}}, {{0.0, 0.56}}, beats);
    Score score;
    const auto chords = chord_chart(0.0, 4.0, {"F", "Dm", "Gm7", "C7"});

    Style lead;
    lead.velocity = 0.85;
    lead.gate = 0.8;
    lead.param = 1.6;
    lead.send = 0.22;
    score.line(Instrument::LEAD, 0.0, full_motif(), lead);
    // A soft mallet shadow an octave up on the answer bars.
    Style shadow;
    shadow.velocity = 0.22;
    shadow.transpose = 12;
    shadow.param = 0.6;
    score.line(Instrument::MALLET, 8.0, std::string(MOTIF_CLIMB_ON_G) + " " + MOTIF_TURN_HOME, shadow);

    pad_chords(score, chords, 53, 0.2, 0.0, 0.35, 0.2);
    bass_bounce(score, chords, 41, 0.6, 0.0);
    offbeat_comp(score, chords, 60, 0.24, 0.0);
    drum_lane(score, Instrument::KICK, 0.0, 4, 4.0, "x...x...", 0.85, 0.0, 0.0);
    drum_lane(score, Instrument::BLOCK, 0.0, 4, 4.0, "..x...x.", 0.5, 0.0, 79.0);
    drum_lane(score, Instrument::SHAKER, 0.0, 4, 4.0, "-x-x-x-x", 0.22, 0.0, 0.0);
    score.add(Instrument::BOING, 15.5, 0.5, 72.0, 0.22, 0.0, 0.2);

    render_score(score, map, mix, 0x7171E);
    return finish_mix(mix, 0.5, 0.8, -10.5, 16);
}

// ------------------------------------------------------------------- menu
// Eight bars of 3/4 at ~68 BPM: a music-box mallet, the flute singing the
// motif's opening slowly, pad and a held bass. Twenty-four beats exactly.
Clip make_menu_music() {
    const int sr = 48000;
    Mix mix(sr, 1, MENU_FRAMES, true);
    const double beats = 24.0;
    const double bpm = 60.0 * beats * sr / static_cast<double>(MENU_FRAMES);
    TimeMap map({{0.0, bpm}}, {}, beats);
    Score score;
    const auto chords = chord_chart(0.0, 3.0, {"F", "Dm7", "Bbmaj7", "C", "F", "Am7", "Bb", "C7"});

    Style flute;
    flute.velocity = 0.42;
    flute.gate = 0.95;
    flute.send = 0.35;
    score.line(Instrument::FLUTE, 0.0,
               "A4:2 C5:2 F5:2 | E5:4 D5:2 | D5:4 C5:2 | B4:1 C5:5 | "
               "A4:2 C5:2 A5:2 | G5:4 E5:2 | F5:2 D5:2 Bb4:2 | C5:2 Bb4:2 G4:2",
               flute);
    Style reply;
    reply.velocity = 0.3;
    reply.param = 1.2;
    reply.send = 0.4;
    score.line(Instrument::MALLET, 10.0, "E5:1 G5:1 C6:2", reply);
    score.line(Instrument::MALLET, 16.0, "C6:1 A5:1 E5:2", reply);

    arpeggio(score, chords, 65, {0, 1, 2, 3, 2, 1}, 0.5, 0.26, 0.0, 0.0, 1.3);
    pad_chords(score, chords, 53, 0.22, 0.0, 0.4, 0.6);
    bass_held(score, chords, 41, 0.42, 0.0, 0.0);
    drum_lane(score, Instrument::SHAKER, 0.0, 8, 3.0, "..-.-.", 0.12, 0.0, 0.0);

    render_score(score, map, mix, 0x3E2u);
    return finish_mix(mix, 0.7, 0.84, -10.0, 16);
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

double bar_start(int bar) { return bar * 4.0; }

Style phrasing(double velocity, double pan, double send = 0.25, double param = 0.0, double gate = 0.9,
               int transpose = 0, double unit = 0.5) {
    Style s;
    s.velocity = velocity;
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
void head_call(Score &score, double beat, int tonic, int step, double velocity, double pan, bool answer_too,
               double answer_pan) {
    const int degrees[] = {0, 2, 4, 7, 6, 5, 4};
    const double lengths[] = {0.5, 0.5, 0.5, 1.0, 0.5, 0.5, 0.5};
    double b = beat;
    for (int i = 0; i < 7; ++i) {
        score.add(Instrument::LEAD, b, lengths[i] * 0.8, degree_pitch(tonic, degrees[i] + step), velocity, pan, 0.22,
                  1.6);
        b += lengths[i];
    }
    if (!answer_too) return;
    b = beat + 4.0;
    const int fifth = degree_pitch(tonic, 4 + step);
    score.add(Instrument::MALLET, b, 0.5, fifth - 1, velocity, answer_pan, 0.25, 0.9);
    score.add(Instrument::MALLET, b + 0.5, 1.0, fifth, velocity, answer_pan, 0.25, 0.9);
    score.add(Instrument::MALLET, b + 1.5, 0.5, degree_pitch(tonic, 2 + step), velocity, answer_pan, 0.25, 0.9);
    score.add(Instrument::MALLET, b + 2.0, 1.0, degree_pitch(tonic, step), velocity, answer_pan, 0.25, 0.9);
}

void pedal(Score &score, double beat, int bars, int midi, double velocity_from, double velocity_to) {
    const int steps = bars * 8;
    for (int i = 0; i < steps; ++i) {
        const double level = velocity_from + (velocity_to - velocity_from) * i / steps;
        score.add(Instrument::BASS, beat + i * 0.5, 0.4, midi + ((i % 2) ? 12 : 0), level * ((i % 2) ? 0.75 : 1.0), 0.0,
                  0.05);
    }
}

// Opening, bars 0-11: the pad swells in under a music box, the head is
// traded slowly between flute (left) and mallet (right), then the first two
// bars sound once at their true speed and a tom pickup leads into the groove.
void opening(Score &score) {
    pad_chords(score, chord_chart(bar_start(0), 4, {"Fmaj7", "Fmaj7"}), 53, 0.34, 0.0, 0.5, 5.0);
    pad_chords(score,
               chord_chart(bar_start(2), 4,
                           {"Dm7", "Dm7", "Bbmaj7", "Bbmaj7", "Gm7", "C7sus4", "Fmaj7", "Dm7", "Bbmaj7", "C7"}),
               53, 0.32, 0.0, 0.5, 0.6);
    arpeggio(score, chord_chart(bar_start(0), 4, {"Fmaj7", "Fmaj7", "Dm7", "Dm7"}), 72, {0, 2, 1, 3}, 1.0, 0.24, -0.65,
             0.65, 1.4, 0.45);
    score.line(Instrument::FLUTE, bar_start(4), "F4:2 A4:2 C5:2 F5:2 | E5:4 D5:2 C5:2", phrasing(0.5, -0.5, 0.4));
    score.line(Instrument::MALLET, bar_start(6), "G4:2 Bb4:2 D5:2 G5:2 | F5:4 C5:4", phrasing(0.5, 0.5, 0.4, 1.3));
    arpeggio(score, chord_chart(bar_start(4), 4, {"Bbmaj7", "Bbmaj7", "Gm7", "C7sus4"}), 72, {3, 1}, 2.0, 0.15, -0.65,
             0.65, 1.4, 0.45);
    const auto statement = chord_chart(bar_start(8), 4, {"Fmaj7", "Dm7", "Bbmaj7", "C7"});
    bass_held(score, statement, 41, 0.45, 0.0, 0.0);
    arpeggio(score, statement, 72, {0, 2, 1, 3}, 1.0, 0.13, -0.65, 0.65, 1.2, 0.4);
    drum_lane(score, Instrument::SHAKER, bar_start(8), 4, 4.0, ".-.-.-.-", 0.2, 0.45, 0.0);
    score.line(Instrument::LEAD, bar_start(8), MOTIF_CLIMB, phrasing(0.6, -0.5, 0.3, 1.2, 0.8));
    score.line(Instrument::MALLET, bar_start(9), MOTIF_WINK, phrasing(0.6, 0.5, 0.3, 0.9));
    score.line(Instrument::FLUTE, bar_start(10), "D5:8 | E5:4 G5:4", phrasing(0.42, 0.0, 0.35));
    score.add(Instrument::KICK, bar_start(11) + 2.0, 0.5, 0, 0.5, 0.0, 0.05);
    score.add(Instrument::TOM, bar_start(11) + 3.0, 0.5, 50, 0.5, -0.3, 0.1);
    score.add(Instrument::TOM, bar_start(11) + 3.5, 0.5, 45, 0.55, 0.3, 0.1);
    score.add(Instrument::BOING, bar_start(11) + 3.5, 0.5, 67, 0.22, 0.4, 0.2);
}

// Motif, bars 12-27 (swung): the title groove, the motif in call and answer
// across the channels, then in D minor, then a rising sequence.
void motif_variations(Score &score) {
    const auto groove = chord_chart(bar_start(12), 4, {"F", "Dm", "Gm7", "C7", "F", "Dm", "Gm7", "C7"});
    const auto d_minor = chord_chart(bar_start(20), 4, {"Dm", "Dm", "Em7b5", "A7"});
    const auto rising = chord_chart(bar_start(24), 4, {"Bbmaj7", "C7", "Am7", "Bb,C"});
    for (const auto *chords : {&groove, &d_minor, &rising}) {
        pad_chords(score, *chords, 53, 0.2, 0.0, 0.35, 0.3);
        bass_bounce(score, *chords, 41, 0.6, 0.0);
    }
    offbeat_comp(score, groove, 60, 0.18, 0.35);
    offbeat_comp(score, rising, 60, 0.18, 0.35);
    arpeggio(score, d_minor, 62, {0, 1, 2, 1}, 0.5, 0.2, 0.4, 0.4, 0.7);
    drum_lane(score, Instrument::KICK, bar_start(12), 15, 4.0, "x...x...", 0.8, 0.0, 0.0);
    drum_lane(score, Instrument::BLOCK, bar_start(12), 16, 4.0, "..x...x.", 0.3, 0.3, 79.0);
    drum_lane(score, Instrument::SHAKER, bar_start(12), 16, 4.0, "-x-x-x-x", 0.2, -0.3, 0.0);
    score.line(Instrument::LEAD, bar_start(12), full_motif(), phrasing(0.85, 0.0, 0.22, 1.6, 0.8));
    score.line(Instrument::LEAD, bar_start(16), MOTIF_CLIMB, phrasing(0.85, -0.55, 0.22, 1.6, 0.8));
    score.line(Instrument::MALLET, bar_start(17), MOTIF_WINK, phrasing(0.85, 0.55, 0.25, 0.9));
    score.line(Instrument::LEAD, bar_start(18), MOTIF_CLIMB_ON_G, phrasing(0.85, -0.55, 0.22, 1.6, 0.8));
    score.line(Instrument::MALLET, bar_start(19), MOTIF_TURN_HOME, phrasing(0.85, 0.55, 0.25, 0.9));
    score.line(Instrument::FLUTE, bar_start(16), "A5:8 | F5:8 | Bb5:8 | G5:4 E5:4", phrasing(0.3, 0.0, 0.35));
    const char *motif_in_d_minor = "D4:1 F4:1 A4:1 D5:2 C5:1 Bb4:1 A4:1 | G#4:1 A4:2 F4:1 D4:2 r:2 | "
                                   "E4:1 G4:1 Bb4:1 E5:2 D5:1 C5:1 Bb4:1 | C#5:1 E5:2 A4:1 G4:1 F4:1 E4:2";
    score.line(Instrument::LEAD, bar_start(20), motif_in_d_minor, phrasing(0.85, -0.2, 0.22, 1.6, 0.8));
    score.line(Instrument::MALLET, bar_start(20), motif_in_d_minor, phrasing(0.4, 0.45, 0.25, 0.7, 0.9, 12));
    score.line(Instrument::LEAD, bar_start(24), "Bb4:1 D5:1 F5:1 Bb5:2 A5:1 G5:1 F5:1",
               phrasing(0.85, -0.5, 0.22, 1.6, 0.8));
    score.line(Instrument::LEAD, bar_start(25), "E5:1 F5:1 G5:1 C6:2 Bb5:1 A5:1 G5:1",
               phrasing(0.85, 0.5, 0.22, 1.6, 0.8));
    score.line(Instrument::LEAD, bar_start(26), "A5:2 G5:1 E5:1 C5:2 A4:2 | Bb4:2 C5:2 D5:2 E5:2",
               phrasing(0.85, 0.0, 0.22, 1.6, 0.85));
    const int tom_fill[] = {55, 52, 48, 45};
    for (int i = 0; i < 4; ++i) {
        score.add(Instrument::TOM, bar_start(27) + 2.0 + 0.5 * i, 0.5, tom_fill[i], 0.5 + 0.05 * i, -0.45 + 0.3 * i,
                  0.1);
    }
}

// The interlude's canon: over each chord the head rises on one side and
// falls on the other; halfway the lead and the mallet swap sides.
void canon_of_the_head(Score &score, const std::vector<ChordAt> &chords) {
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const std::vector<int> t = chord_tones(chords[i].name, 65);
        const bool swap = i >= 4;
        const Instrument call_instrument = swap ? Instrument::MALLET : Instrument::LEAD;
        const Instrument answer_instrument = swap ? Instrument::LEAD : Instrument::MALLET;
        const double call_pan = swap ? 0.6 : -0.6;
        const double b = chords[i].beat;
        const int call[] = {t[0], t[1], t[2], t[0] + 12};
        const int answer[] = {t[1] + 12, t[0] + 12, t[2], t[1]};
        for (int k = 0; k < 4; ++k) {
            score.add(call_instrument, b + 0.5 * k, 0.4, call[k], 0.6, call_pan, 0.3,
                      call_instrument == Instrument::LEAD ? 1.2 : 0.9);
            score.add(answer_instrument, b + 2.0 + 0.5 * k, 0.4, answer[k], 0.6, -call_pan, 0.3,
                      answer_instrument == Instrument::LEAD ? 1.2 : 0.9);
        }
    }
}

// Interlude, bars 28-43 (straight): a flute song in D minor, then the canon.
void interlude(Score &score) {
    const auto song =
        chord_chart(bar_start(28), 4, {"Dm7", "Bbmaj7", "Gm7", "A7", "Dm7", "Bbmaj7", "Gm7", "C7sus4,C7"});
    const auto canon = chord_chart(bar_start(36), 4, {"Fmaj7", "Dm7", "Bbmaj7", "C", "Fmaj7", "Am7", "Bbmaj7", "C7"});
    pad_chords(score, song, 53, 0.25, 0.0, 0.45, 0.5);
    pad_chords(score, canon, 53, 0.25, 0.0, 0.45, 0.5);
    score.line(Instrument::FLUTE, bar_start(28),
               "A4:4 D5:4 | F5:6 E5:2 | D5:4 Bb4:4 | C#5:6 E5:2 | F5:4 A5:4 | G5:4 F5:2 D5:2 | Bb4:4 D5:4 | C5:8",
               phrasing(0.55, -0.25, 0.35, 0.0, 0.95));
    arpeggio(score, song, 62, {0, 1, 2, 3, 2, 1, 0, 1}, 0.5, 0.26, 0.55, 0.55, 0.8);
    bass_held(score, song, 36, 0.45, 0.0, 2.0);
    bass_held(score, canon, 36, 0.45, 0.0, 2.0);
    drum_lane(score, Instrument::KICK, bar_start(28), 8, 4.0, "x.......", 0.4, 0.0, 0.0);
    drum_lane(score, Instrument::SHAKER, bar_start(28), 8, 4.0, "..-...-.", 0.22, -0.3, 0.0);
    drum_lane(score, Instrument::KICK, bar_start(36), 8, 4.0, "x...x...", 0.45, 0.0, 0.0);
    drum_lane(score, Instrument::SHAKER, bar_start(40), 4, 4.0, "-o-o-o-o", 0.22, -0.3, 0.0);
    canon_of_the_head(score, canon);
    score.line(Instrument::FLUTE, bar_start(40), "C6:8 | A5:8 | F5:8 | E5:4 G5:4", phrasing(0.32, 0.0, 0.35));
}

// The head climbs one scale step every two bars, each step over its own
// chord, a little louder each time.
void climbing_head(Score &score, int first_bar, const std::vector<std::string> &chords, int pad_low,
                   double pad_velocity, int tonic, double call_velocity, double call_rise) {
    for (int k = 0; k < static_cast<int>(chords.size()); ++k) {
        const int bar = first_bar + 2 * k;
        const std::string &chord = chords[static_cast<std::size_t>(k)];
        pad_chords(score, chord_chart(bar_start(bar), 4, {chord, chord}), pad_low, pad_velocity + 0.02 * k, 0.0, 0.35,
                   0.3);
        head_call(score, bar_start(bar), tonic, k, call_velocity + call_rise * k, -0.5, true, 0.5);
    }
}

// Build, bars 44-55: the head climbs a step every two bars over a C pedal,
// and every four bars the drums thicken.
void build_in_f(Score &score) {
    climbing_head(score, 44, {"F", "Gm", "Am", "Bb", "C", "Dm"}, 57, 0.2, 65, 0.62, 0.04);
    pedal(score, bar_start(44), 12, 36, 0.3, 0.5);
    drum_lane(score, Instrument::KICK, bar_start(44), 4, 4.0, "x...x...", 0.6, 0.0, 0.0);
    drum_lane(score, Instrument::SHAKER, bar_start(44), 4, 4.0, "-o-o-o-o", 0.22, -0.3, 0.0);
    drum_lane(score, Instrument::KICK, bar_start(48), 8, 4.0, "x.x.x.x.", 0.7, 0.0, 0.0);
    drum_lane(score, Instrument::BLOCK, bar_start(48), 8, 4.0, "..x...x.", 0.3, 0.3, 79.0);
    drum_lane(score, Instrument::SHAKER, bar_start(48), 4, 4.0, "-x-x-x-x", 0.25, -0.3, 0.0);
    drum_lane(score, Instrument::PAT, bar_start(52), 4, 4.0, "..x...x.", 0.42, 0.15, 0.0);
    drum_lane(score, Instrument::SHAKER, bar_start(52), 4, 4.0, "-o-o-o-o-o-o-o-o", 0.28, -0.3, 0.0);
}

// Build, bars 56-67: the same climb in G over a D pedal, then a run and a
// pat roll swept from left to right into the climax.
void lift_into_g(Score &score) {
    climbing_head(score, 56, {"G", "Am", "Bm", "C", "D"}, 55, 0.26, 67, 0.8, 0.03);
    score.line(Instrument::FLUTE, bar_start(56), "D5:16 | E5:16 | F#5:16 | G5:16 | A5:16",
               phrasing(0.32, 0.0, 0.35, 0.0, 0.97));
    pad_chords(score, chord_chart(bar_start(66), 4, {"D7", "D7"}), 55, 0.36, 0.0, 0.35, 0.3);
    pedal(score, bar_start(56), 12, 38, 0.5, 0.65);
    drum_lane(score, Instrument::KICK, bar_start(56), 11, 4.0, "x.x.x.x.", 0.72, 0.0, 0.0);
    drum_lane(score, Instrument::PAT, bar_start(56), 11, 4.0, "..x...x.", 0.5, 0.15, 0.0);
    drum_lane(score, Instrument::SHAKER, bar_start(56), 12, 4.0, "-o-o-o-o-o-o-o-o", 0.3, -0.3, 0.0);
    score.line(Instrument::LEAD, bar_start(66), "D5:1 E5:1 F#5:1 G5:1 A5:1 B5:1 C6:1 A5:1 | D6:6 r:2",
               phrasing(0.85, 0.0, 0.25, 1.6, 0.85));
    for (int i = 0; i < 16; ++i) {
        score.add(Instrument::PAT, bar_start(67) + 0.25 * i, 0.25, 0, 0.2 + 0.04 * i, -0.5 + i / 15.0, 0.15);
    }
    score.add(Instrument::KICK, bar_start(67), 0.5, 0, 0.8, 0.0, 0.05);
    score.add(Instrument::BOING, bar_start(67) + 3.5, 0.5, 62, 0.3, 0.0, 0.2);
}

// Climax, bars 68-91 (swung): chords, bass and drums under all of it.
void climax_band(Score &score) {
    const auto in_g = chord_chart(bar_start(68), 4, {"G", "Em", "Am7", "D7"});
    const auto reharmonised = chord_chart(bar_start(72), 4, {"G", "Bm7", "Cmaj7", "D7"});
    const auto ping_pong = chord_chart(bar_start(76), 4, {"Em7", "Am7", "D7", "G", "Em7", "C", "Am7,D7", "G"});
    const auto hopping = chord_chart(bar_start(84), 4, {"G", "C", "G", "D7"});
    const auto last = chord_chart(bar_start(88), 4, {"G", "Em", "Am7", "D7"});
    for (const auto *chords : {&in_g, &reharmonised, &ping_pong, &hopping, &last}) {
        pad_chords(score, *chords, 55, 0.22, 0.0, 0.35, 0.3);
        bass_bounce(score, *chords, 43, 0.62, 0.0);
    }
    offbeat_comp(score, reharmonised, 62, 0.2, 0.35);
    offbeat_comp(score, ping_pong, 62, 0.16, 0.0);
    drum_lane(score, Instrument::KICK, bar_start(68), 16, 4.0, "x...x...", 0.85, 0.0, 0.0);
    drum_lane(score, Instrument::BLOCK, bar_start(68), 16, 4.0, "..x...x.", 0.32, 0.3, 79.0);
    drum_lane(score, Instrument::SHAKER, bar_start(68), 16, 4.0, "-x-x-x-x", 0.24, -0.3, 0.0);
    drum_lane(score, Instrument::PAT, bar_start(72), 12, 4.0, "..-...x.", 0.35, 0.15, 0.0);
    // The hopping break keeps only kick and block; the last statement has everything.
    drum_lane(score, Instrument::KICK, bar_start(84), 4, 4.0, "x.....x.", 0.75, 0.0, 0.0);
    drum_lane(score, Instrument::BLOCK, bar_start(84), 4, 4.0, "..x...x.", 0.34, -0.3, 84.0);
    drum_lane(score, Instrument::KICK, bar_start(88), 4, 4.0, "x...x...", 0.85, 0.0, 0.0);
    drum_lane(score, Instrument::BLOCK, bar_start(88), 4, 4.0, "..x...x.", 0.32, 0.3, 79.0);
    drum_lane(score, Instrument::SHAKER, bar_start(88), 4, 4.0, "-x-x-x-x", 0.24, -0.3, 0.0);
    drum_lane(score, Instrument::PAT, bar_start(88), 4, 4.0, "..x...x.", 0.4, 0.15, 0.0);
}

// Climax, bars 68-83: the motif in G with a flute counter-melody, its
// reharmonised statement, then ping-pong phrases (call left, reply right).
void climax_tunes(Score &score) {
    const std::string motif = full_motif();
    score.line(Instrument::LEAD, bar_start(68), motif, phrasing(0.95, -0.3, 0.22, 1.6, 0.8, 2));
    score.line(Instrument::MALLET, bar_start(68), motif, phrasing(0.55, 0.35, 0.25, 0.9, 0.9, -10));
    score.line(Instrument::FLUTE, bar_start(68), "B5:8 | G5:8 | C6:8 | A5:4 F#5:4", phrasing(0.32, 0.15, 0.35));
    score.line(Instrument::LEAD, bar_start(72),
               "G4:1 B4:1 D5:1 G5:2 F#5:1 E5:1 D5:1 | C#5:1 D5:2 B4:1 F#4:2 A4:2 | "
               "C5:1 E5:1 G5:1 C6:2 B5:1 A5:1 G5:1 | F#5:1 A5:2 D5:1 C5:1 B4:1 A4:2",
               phrasing(0.9, 0.0, 0.22, 1.6, 0.8));
    const char *calls[] = {"E4:1 G4:1 B4:1 E5:1", "A4:1 C5:1 E5:1 A5:1", "D5:1 F#5:1 A5:1 C6:1", "G5:2 D5:1 B4:1",
                           "E5:2 B4:1 G4:1",      "C5:1 E5:1 G5:1 C6:1", "A4:1 C5:1 E5:1 G5:1",  "B5:2 G5:2"};
    const char *answers[] = {"D5:1 B4:1 G4:2", "G5:1 E5:1 C5:2", "B5:1 A5:1 F#5:2",      "A4:1 B4:1 D5:1 G5:1",
                             "A4:1 B4:1 E5:2", "B5:1 G5:1 E5:2", "F#5:1 A5:1 C6:1 D6:1", "D5:2 G4:2"};
    for (int i = 0; i < 8; ++i) {
        score.line(Instrument::LEAD, bar_start(76 + i), calls[i], phrasing(0.88, -0.65, 0.25, 1.6, 0.8));
        score.line(Instrument::MALLET, bar_start(76 + i) + 2.0, answers[i], phrasing(0.95, 0.65, 0.3, 0.9));
    }
}

// The hopping break, bars 84-87: springs bounce from side to side and the
// lead replies from the side they land on.
void hopping_break(Score &score) {
    const int hop_up[] = {67, 72, 67, 62};
    const int hop_over[] = {71, 76, 74, 66};
    const char *replies[] = {"G5:1 r:1 D5:1 r:1", "E5:1 r:1 C5:1 r:1", "B4:1 D5:1 G5:1 B5:1", "A5:1 F#5:1 A5:1 C6:1"};
    for (int i = 0; i < 4; ++i) {
        const double side = (i % 2 == 0) ? -1.0 : 1.0;
        score.add(Instrument::BOING, bar_start(84 + i), 0.5, hop_up[i], 0.4, -0.7 * side, 0.2);
        score.add(Instrument::BOING, bar_start(84 + i) + 1.0, 0.5, hop_over[i], 0.4, 0.7 * side, 0.2);
        score.line(Instrument::LEAD, bar_start(84 + i) + 2.0, replies[i], phrasing(0.8, 0.5 * side, 0.25, 1.6, 0.6));
    }
}

// The last statement, bars 88-91, in thirds: the lead a little left, the
// third below it right.
void last_statement(Score &score) {
    const std::string motif = full_motif();
    const std::size_t first = score.size();
    score.line(Instrument::LEAD, bar_start(88), motif, phrasing(1.0, -0.3, 0.22, 1.6, 0.8, 2));
    score.harmonize(first, 67, -2, 0.6, 0.45);
    score.line(Instrument::MALLET, bar_start(88), motif, phrasing(0.5, 0.5, 0.25, 0.9, 0.9, -10));
}

// Home again, bars 92-95: G, G7, C7 and into F.
void home_to_f(Score &score) {
    pad_chords(score, chord_chart(bar_start(92), 4, {"G", "G7", "C7", "C7"}), 55, 0.26, 0.0, 0.4, 0.4);
    score.line(Instrument::LEAD, bar_start(92), "G5:6 r:2", phrasing(0.9, 0.0, 0.3, 1.6, 0.95));
    for (int pitch : chord_tones("G", 55)) score.add(Instrument::MALLET, bar_start(92), 1.0, pitch, 0.5, 0.3, 0.3, 1.2);
    score.add(Instrument::BASS, bar_start(92), 3.8, 43, 0.6, 0.0, 0.05);
    score.line(Instrument::BASS, bar_start(93), "G2:2 F2:2 E2:2 D2:2", phrasing(0.55, 0.0, 0.05, 0.0, 0.9));
    score.line(Instrument::MALLET, bar_start(93), "F5:1 D5:1 B4:1 G4:1", phrasing(0.6, -0.55, 0.3, 1.0));
    score.line(Instrument::FLUTE, bar_start(93) + 2.0, "B4:1 D5:1 F5:2", phrasing(0.5, 0.55, 0.35));
    score.line(Instrument::LEAD, bar_start(94), "E5:2 G5:2 Bb5:4", phrasing(0.65, -0.45, 0.3, 1.2, 0.9));
    score.line(Instrument::FLUTE, bar_start(95), "A5:2 G5:2 E5:4", phrasing(0.5, 0.45, 0.35));
    score.add(Instrument::BASS, bar_start(94), 7.5, 36, 0.5, 0.0, 0.05);
    drum_lane(score, Instrument::KICK, bar_start(92), 2, 4.0, "x...x...", 0.7, 0.0, 0.0);
    drum_lane(score, Instrument::SHAKER, bar_start(92), 3, 4.0, "-x-x-x-x", 0.2, -0.3, 0.0);
}

// Ending, bars 96-103: the menu song returns in F, in 4/4, with the music
// box spread wide.
void menu_song_in_f(Score &score) {
    const auto menu_song = chord_chart(bar_start(96), 4, {"F", "Dm7", "Bbmaj7", "C", "F", "Am7", "Bb", "C7"});
    pad_chords(score, menu_song, 53, 0.26, 0.0, 0.5, 0.5);
    bass_held(score, menu_song, 41, 0.42, 0.0, 2.0);
    score.line(Instrument::FLUTE, bar_start(96),
               "A4:2 C5:2 F5:4 | E5:4 D5:4 | D5:4 C5:4 | B4:1 C5:7 | A4:2 C5:2 A5:4 | G5:4 E5:4 | "
               "F5:2 D5:2 Bb4:4 | C5:4 Bb4:2 G4:2",
               phrasing(0.55, -0.15, 0.4, 0.0, 0.95));
    arpeggio(score, menu_song, 65, {0, 1, 2, 3, 2, 1, 2, 1}, 0.5, 0.2, -0.6, 0.6, 1.3, 0.4);
}

// Ending, bars 104-107: the motif as a high music box, one bar per side.
void music_box_motif(Score &score) {
    const auto music_box = chord_chart(bar_start(104), 4, {"F", "Dm", "Gm7", "C7"});
    pad_chords(score, music_box, 53, 0.24, 0.0, 0.5, 0.5);
    bass_held(score, music_box, 41, 0.4, 0.0, 0.0);
    const char *bars[] = {MOTIF_CLIMB, MOTIF_WINK, MOTIF_CLIMB_ON_G, MOTIF_TURN_HOME};
    for (int i = 0; i < 4; ++i) {
        score.line(Instrument::MALLET, bar_start(104 + i), bars[i],
                   phrasing(0.5, (i % 2 == 0) ? -0.6 : 0.6, 0.45, 1.0, 0.9, 12));
    }
    drum_lane(score, Instrument::SHAKER, bar_start(104), 4, 4.0, "..-...-.", 0.15, 0.3, 0.0);
}

// Ending, bars 108-115: the motif at half speed, called and answered across
// the channels while the tempo map slows down.
void half_speed_motif(Score &score) {
    const auto half_speed = chord_chart(bar_start(108), 4, {"F", "F", "Dm7", "Dm7", "Gm7", "Gm7", "C7sus4", "C7"});
    pad_chords(score, half_speed, 53, 0.26, 0.0, 0.5, 0.6);
    bass_held(score, half_speed, 41, 0.4, 0.0, 0.0);
    arpeggio(score, half_speed, 72, {0, 2, 1, 3}, 1.0, 0.11, -0.6, 0.6, 1.2, 0.45);
    score.line(Instrument::LEAD, bar_start(108), MOTIF_CLIMB, phrasing(0.62, -0.5, 0.35, 1.0, 0.85, 0, 1.0));
    score.line(Instrument::MALLET, bar_start(110), MOTIF_WINK, phrasing(0.62, 0.5, 0.4, 1.2, 0.9, 0, 1.0));
    score.line(Instrument::LEAD, bar_start(112), MOTIF_CLIMB_ON_G, phrasing(0.58, -0.5, 0.35, 1.0, 0.85, 0, 1.0));
    score.line(Instrument::MALLET, bar_start(114), MOTIF_TURN_HOME, phrasing(0.58, 0.5, 0.4, 1.2, 0.9, 0, 1.0));
}

// Last bars: a slow rising arpeggio swept from left to right, the IV chord
// with its lydian E, the little B-to-C wink, and the final chord.
void last_bars(Score &score) {
    const int rising[] = {65, 69, 72, 77};
    const double pans[] = {-0.8, -0.3, 0.3, 0.8};
    for (int i = 0; i < 4; ++i)
        score.add(Instrument::MALLET, bar_start(116) + i, 1.0, rising[i], 0.5, pans[i], 0.45, 1.5);
    pad_chords(score, chord_chart(bar_start(116), 4, {"F", "Bbmaj7"}), 53, 0.26, 0.0, 0.5, 0.6);
    score.add(Instrument::BASS, bar_start(116), 3.8, 41, 0.42, 0.0, 0.08);
    score.add(Instrument::BASS, bar_start(117), 3.8, 46, 0.42, 0.0, 0.08);
    score.line(Instrument::FLUTE, bar_start(117), "E5:4 D5:4", phrasing(0.5, 0.0, 0.4, 0.0, 0.97));
    score.add(Instrument::FLUTE, bar_start(118), 0.45, 71, 0.4, 0.0, 0.4);
    score.add(Instrument::FLUTE, bar_start(118) + 0.5, 8.0, 72, 0.38, 0.0, 0.45);
    for (int pitch : chord_tones("Fadd9", 53))
        score.add(Instrument::PAD, bar_start(118), 14.0, pitch, 0.22, 0.0, 0.55, 0.8);
    const int bell[] = {53, 60, 69, 79};
    const double bell_pans[] = {-0.2, 0.5, -0.5, 0.2};
    for (int i = 0; i < 4; ++i)
        score.add(Instrument::MALLET, bar_start(118) + 0.25 * i, 1.0, bell[i], 0.38, bell_pans[i], 0.5, 2.2);
    score.add(Instrument::BASS, bar_start(118), 14.0, 41, 0.36, 0.0, 0.1);
    score.add(Instrument::BOING, bar_start(121) + 2.0, 0.5, 77, 0.14, 0.6, 0.4);
}

} // namespace

// The humanisation draws from one seeded source note by note, in the order
// the notes were written, so the sections are written in the piece's order.
Clip make_ending_music() {
    const int sr = 16000;
    Mix mix(sr, 2, ENDING_FRAMES, false);
    Score score;
    const double tempo = 60.0 * 16.0 * 48000.0 / static_cast<double>(TITLE_FRAMES);
    opening(score);
    motif_variations(score);
    interlude(score);
    build_in_f(score);
    lift_into_g(score);
    climax_band(score);
    climax_tunes(score);
    hopping_break(score);
    last_statement(score);
    home_to_f(score);
    menu_song_in_f(score);
    music_box_motif(score);
    half_speed_motif(score);
    last_bars(score);

    const TimeMap map(
        {{0.0, tempo}, {bar_start(112), tempo}, {bar_start(116), 68.0}, {bar_start(118), 64.0}},
        {{0.0, 0.5}, {bar_start(12), 0.56}, {bar_start(28), 0.5}, {bar_start(68), 0.56}, {bar_start(96), 0.5}},
        bar_start(124));
    render_score(score, map, mix, 0xE4D);
    return finish_mix(mix, 0.6, 0.84, -11.0, 8, 9.0);
}

} // namespace brenk::snd
