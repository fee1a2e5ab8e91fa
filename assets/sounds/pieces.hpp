// The six Brenk sounds. Each maker returns finished samples in [-1, 1]
// (interleaved when stereo), at the exact frame count its file needs.
#pragma once

#include <cstddef>
#include <vector>

namespace brenk::snd {

struct Clip {
    int sampleRate;
    int channels;
    int bits;
    std::vector<double> samples; // interleaved, frames * channels
};

inline constexpr std::size_t kTitleFrames = 455412;   // 9.488 s at 48 kHz
inline constexpr std::size_t kMenuFrames = 1012027;   // 21.084 s at 48 kHz
inline constexpr std::size_t kContactFrames = 12954;  // 0.270 s at 48 kHz
inline constexpr std::size_t kSpikeFrames = 4601;     // 0.104 s at 44.1 kHz
inline constexpr std::size_t kLavaFrames = 435145;    // 9.066 s at 48 kHz
inline constexpr std::size_t kEndingFrames = 4831888; // 301.993 s at 16 kHz, stereo

Clip makeTitleMusic();
Clip makeMenuMusic();
Clip makeEndingMusic();
Clip makeContactSound();
Clip makeSpikeSound();
Clip makeLavaSound();

} // namespace brenk::snd
