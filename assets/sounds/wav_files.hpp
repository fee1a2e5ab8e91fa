// wav_files.hpp: the six clips as the bytes of their WAV files, for the
// generator (gen_sounds.cpp) and for the web build, which makes them in the
// page at start-up rather than download them.
#pragma once

#include <cstddef>
#include <vector>

#include "pieces.hpp"

namespace brenk::snd {

struct SoundFile {
    const char *name; // the file's name, "title_music.wav"
    Clip (*make)();
    bool ending; // 8-bit, with its INFO list and trailing padding
};

inline constexpr std::size_t SOUND_FILE_COUNT = 6;
extern const SoundFile SOUND_FILES[SOUND_FILE_COUNT];

// The whole file, the same bytes on every run and every machine.
std::vector<char> sound_file_bytes(const SoundFile &file);

} // namespace brenk::snd
