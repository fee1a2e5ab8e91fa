// wav_files.cpp: the six clips as the bytes of their WAV files.
#include "wav_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pieces.hpp"
#include "synth.hpp"

namespace brenk::snd {

namespace {

class Bytes {
  public:
    void tag(const char *four) { out.insert(out.end(), four, four + 4); }
    void u16(std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    std::vector<char> out;
};

void fmt_chunk(Bytes &b, const Clip &c) {
    const auto block_align = static_cast<std::uint32_t>(c.channels * c.bits / 8);
    b.tag("fmt ");
    b.u32(16);
    b.u16(1); // PCM
    b.u16(static_cast<std::uint32_t>(c.channels));
    b.u32(static_cast<std::uint32_t>(c.sample_rate));
    b.u32(static_cast<std::uint32_t>(c.sample_rate) * block_align);
    b.u16(block_align);
    b.u16(static_cast<std::uint32_t>(c.bits));
}

std::vector<char> pcm16(const Clip &c) {
    Bytes b;
    for (double v : c.samples) {
        const long s = std::clamp(std::lround(v * 32767.0), -32768L, 32767L);
        b.u16(static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(s))));
    }
    return std::move(b.out);
}

// Unsigned 8-bit with triangular (TPDF) dither of +-1 step. Exact digital
// silence stays exactly 128 so the very end is quiet.
std::vector<char> pcm8(const Clip &c) {
    brenk::snd::Rng rng(0xD17E8);
    std::vector<char> out;
    out.reserve(c.samples.size());
    for (double v : c.samples) {
        // The two draws in a written order, not the compiler's operand order.
        const double first = rng.uniform();
        const double dither = first - rng.uniform();
        long q = 128;
        if (v != 0.0) q = std::clamp(std::lround(v * 128.0 + dither) + 128, 0L, 255L);
        out.push_back(static_cast<char>(static_cast<unsigned char>(q)));
    }
    return out;
}

// Canonical 44-byte header and the data chunk.
std::vector<char> wav_plain(const Clip &c) {
    const std::vector<char> data = pcm16(c);
    Bytes b;
    b.tag("RIFF");
    b.u32(static_cast<std::uint32_t>(36 + data.size()));
    b.tag("WAVE");
    fmt_chunk(b, c);
    b.tag("data");
    b.u32(static_cast<std::uint32_t>(data.size()));
    b.out.insert(b.out.end(), data.begin(), data.end());
    return std::move(b.out);
}

// The ending carries an INFO list naming its maker between "fmt " and
// "data", and 1,024 bytes of zero padding after the RIFF chunk.
constexpr char SOFTWARE_NAME[] = "brenk-soundgen, Brenk's music"; // 29 characters + NUL
static_assert(sizeof(SOFTWARE_NAME) == 30, "ISFT text must stay 30 bytes with its NUL");
constexpr std::size_t TRAILING_BYTES = 1024;

std::vector<char> wav_ending(const Clip &c) {
    const std::vector<char> data = pcm8(c);
    Bytes list;
    list.tag("INFO");
    list.tag("ISFT");
    list.u32(sizeof(SOFTWARE_NAME));
    list.out.insert(list.out.end(), SOFTWARE_NAME, SOFTWARE_NAME + sizeof(SOFTWARE_NAME));
    Bytes b;
    b.tag("RIFF");
    b.u32(static_cast<std::uint32_t>(4 + 24 + 8 + list.out.size() + 8 + data.size()));
    b.tag("WAVE");
    fmt_chunk(b, c);
    b.tag("LIST");
    b.u32(static_cast<std::uint32_t>(list.out.size()));
    b.out.insert(b.out.end(), list.out.begin(), list.out.end());
    b.tag("data");
    b.u32(static_cast<std::uint32_t>(data.size()));
    b.out.insert(b.out.end(), data.begin(), data.end());
    b.out.insert(b.out.end(), TRAILING_BYTES, '\0');
    return std::move(b.out);
}

} // namespace

const SoundFile SOUND_FILES[SOUND_FILE_COUNT] = {
    {"title_music.wav", make_title_music, false},     {"menu_music.wav", make_menu_music, false},
    {"contact_sound.wav", make_contact_sound, false}, {"spike_sound.wav", make_spike_sound, false},
    {"lava_sound.wav", make_lava_sound, false},       {"ending_music.wav", make_ending_music, true},
};

std::vector<char> sound_file_bytes(const SoundFile &file) {
    const Clip c = file.make();
    return file.ending ? wav_ending(c) : wav_plain(c);
}

} // namespace brenk::snd
