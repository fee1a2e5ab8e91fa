// brenk-soundgen OUTDIR
//
// Writes Brenk's six sounds as PCM WAV files. Everything is synthesised from
// fixed seeds with plain arithmetic, so every run writes the same bytes.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "wav_files.hpp"

namespace {

bool write_file(const std::filesystem::path &path, const std::vector<char> &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: brenk-soundgen OUTDIR\n";
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << "brenk-soundgen: cannot create " << dir << ": " << ec.message() << "\n";
        return 1;
    }
    try {
        for (const brenk::snd::SoundFile &f : brenk::snd::SOUND_FILES) {
            if (!write_file(dir / f.name, brenk::snd::sound_file_bytes(f))) {
                std::cerr << "brenk-soundgen: cannot write " << (dir / f.name) << "\n";
                return 1;
            }
        }
    } catch (const std::exception &e) {
        std::cerr << "brenk-soundgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
