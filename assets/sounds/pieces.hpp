// The six Brenk sounds. Each maker returns finished samples in [-1, 1]
// (interleaved when stereo), at the exact frame count its file needs.
#pragma once

#include <cstddef>
#include <vector>

namespace brenk::snd {

struct Clip {
    int sample_rate;
    int channels;
    int bits;
    std::vector<double> samples; // interleaved, frames * channels
};

inline constexpr std::size_t TITLE_FRAMES = 455412;   // 9.488 s at 48 kHz
inline constexpr std::size_t MENU_FRAMES = 1012027;   // 21.084 s at 48 kHz
inline constexpr std::size_t CONTACT_FRAMES = 12954;  // 0.270 s at 48 kHz
inline constexpr std::size_t SPIKE_FRAMES = 4601;     // 0.104 s at 44.1 kHz
inline constexpr std::size_t LAVA_FRAMES = 435145;    // 9.066 s at 48 kHz
inline constexpr std::size_t ENDING_FRAMES = 4831888; // 301.993 s at 16 kHz, stereo

Clip make_title_music();
Clip make_menu_music();
Clip make_ending_music();
Clip make_contact_sound();
Clip make_spike_sound();
Clip make_lava_sound();

} // namespace brenk::snd
