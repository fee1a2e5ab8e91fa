// Note lists, a tempo/swing map and the instrument voices shared by the
// three music pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "synth.hpp"

namespace brenk::snd {

enum class Instrument { LEAD, MALLET, BASS, PAD, FLUTE, KICK, BLOCK, SHAKER, PAT, TOM, BOING };

struct Note {
    Instrument instrument;
    double beat;     // start, in beats
    double length;   // in beats
    double midi;     // pitch (drums use it as a tuning hint)
    double velocity; // 0..1
    double pan;      // -1 left .. +1 right
    double send;     // reverb send
    double param;    // per voice: lead hop, pad attack, mallet ring
};

struct Style {
    double velocity = 0.8;
    double pan = 0.0;
    double send = 0.2;
    double gate = 0.9; // sounding fraction of each written length
    double param = 0.0;
    int transpose = 0;
    double unit = 0.5; // beats per written length unit (0.5: eighth notes)
};

// Beat -> seconds with tempo points (linear between points) and swing ranges.
class TimeMap {
  public:
    TimeMap(std::vector<std::pair<double, double>> tempo_points, std::vector<std::pair<double, double>> swing_from,
            double last_beat);
    double seconds(double beat) const;

  private:
    double bpm_at(double beat) const;
    double swing_at(double beat) const;
    std::vector<std::pair<double, double>> tempo_;
    std::vector<std::pair<double, double>> swing_;
    std::vector<double> cumulative_; // seconds at every grid step
    double step_ = 1.0 / 32.0;
};

int note_midi(std::string_view name);                         // "Bb4" -> 70
std::vector<int> chord_tones(std::string_view name, int low); // close voicing from the first root >= low
int chord_root(std::string_view name, int low);
int degree_pitch(int tonic_midi, int degree); // major-scale degree 0 = tonic
int diatonic_shift(int midi, int tonic_midi, int steps);

class Score {
  public:
    // Writes a line such as "F4:1 A4:1 C5:2 r:2" (pitch:length in style units;
    // a trailing '!' accents). Returns the beat after the last token.
    double line(Instrument instrument, double beat, std::string_view text, const Style &style);
    void add(Instrument instrument, double beat, double length, double midi, double velocity, double pan, double send,
             double param = 0.0);
    // Copies the notes from index `first` on, moved `steps` degrees along the
    // major scale of `tonic_midi` (chromatic notes keep their offset).
    void harmonize(std::size_t first, int tonic_midi, int steps, double velocity_scale, double pan);
    std::size_t size() const { return notes_.size(); }
    const std::vector<Note> &notes() const { return notes_; }

  private:
    std::vector<Note> notes_;
};

// Renders every note into the mix. Timing and velocity get a small seeded
// humanisation so repeated figures breathe.
void render_score(const Score &score, const TimeMap &map, Mix &mix, std::uint64_t seed);

} // namespace brenk::snd
