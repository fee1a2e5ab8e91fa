// Holds the sounds written by brenk-soundgen to their exact file layout and
// to basic mastering marks (peak, DC, loop joins, loudness match).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#ifndef BRENK_SOUND_DIR
#error "BRENK_SOUND_DIR must name the directory holding the generated sounds"
#endif

namespace {

// Checks generated WAV files against a table of clips and a set of mastering limits, both taken
// from clip_marks.inc. load parses a file once, keeps its chunks and decoded samples in a cache,
// and hands the same Wav to every test that asks for it. The SoundClip tests run once per table
// row and look at one file each, while the SoundLoops and SoundMix tests go through the table or
// pick clips by name. A file that is missing or cannot be decoded comes back without samples, so
// tests assert on size or samples before they measure.
struct ClipInfo {
    const char *name;
    std::size_t length; // whole file, bytes
    int channels;
    int rate;
    int bits;
    double seconds; // to three decimals
    bool music;
    bool loops;
    bool ending; // LIST chunk and ENDING_TAIL_BYTES after the RIFF chunk
};

// The list is included twice with different macro definitions. This pass turns each clip line into
// a table row, with its name made a string, and drops the marks.
constexpr ClipInfo kClips[] = {
#define BRENK_CLIP(name, bytes, channels, rate, bits, seconds, music, loops, ending)                                   \
    {#name, bytes, channels, rate, bits, seconds, music, loops, ending},
#define BRENK_SOUND_MARK(name, value)
#include "clip_marks.inc"
};

// The second pass drops the clips and turns each mark into a constexpr double. Both macros are
// defined again without an #undef here, so clip_marks.inc has to undefine them itself.
#define BRENK_CLIP(name, bytes, channels, rate, bits, seconds, music, loops, ending)
#define BRENK_SOUND_MARK(name, value) constexpr double name = value;
#include "clip_marks.inc"

// Names the clip in test output instead of dumping the struct's bytes.
void PrintTo(const ClipInfo &s, std::ostream *os) { *os << s.name; }

struct Chunk {
    // Four characters, padded with a space where needed, as in "fmt ".
    std::string id;
    std::size_t offset; // of the chunk body
    // As stored in the file: without the 8-byte chunk header and without the pad byte after an odd
    // body.
    std::uint32_t size;
};

struct Wav {
    std::vector<unsigned char> bytes;
    // Counts from byte 8 on, so the RIFF chunk ends at riffSize + 8 in the file.
    std::uint32_t riffSize = 0;
    std::vector<Chunk> chunks;
    std::vector<double> samples; // interleaved, full scale = 1

    // Reads little-endian; the caller makes sure four bytes exist at the offset. The top byte is
    // cast before its shift because a byte promotes to int, where a shift by 24 could run into the
    // sign bit.
    std::uint32_t u32(std::size_t at) const {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }
    std::string tag(std::size_t at) const {
        return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
    }
    // Returns the first chunk with that id, or null. The pointer refers into chunks, so it holds
    // only while that vector is left unchanged.
    const Chunk *find(const std::string &id) const {
        for (const Chunk &c : chunks) {
            if (c.id == id) return &c;
        }
        return nullptr;
    }
};

// Reads a file once per test run; chunks are walked inside the RIFF length
// only, so bytes after it are never mistaken for a chunk.
const Wav &load(const std::string &name) {
    // Map nodes do not move when others are added, so references returned earlier stay valid as
    // more clips are loaded.
    static std::map<std::string, Wav> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Wav w;
    std::ifstream f(std::string(BRENK_SOUND_DIR) + "/" + name + ".wav", std::ios::binary);
    w.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // 12 bytes is the RIFF header: tag, size and "WAVE". Anything shorter, such as a file that did
    // not open, is cached with no chunks or samples.
    if (w.bytes.size() >= 12) {
        w.riffSize = w.u32(4);
        // Takes the smaller of the real and the declared end, so a truncated file is not read past
        // its bytes. The size is widened before 8 is added.
        const std::size_t end = std::min<std::size_t>(w.bytes.size(), std::size_t{w.riffSize} + 8);
        std::size_t pos = 12;
        while (pos + 8 <= end) {
            const Chunk c{w.tag(pos), pos + 8, w.u32(pos + 4)};
            // A chunk that claims to run past the end stops the walk and is not listed, so later
            // reads inside listed chunks stay within the file.
            if (c.offset + c.size > end) break;
            w.chunks.push_back(c);
            // Chunks start on even offsets: a 5-byte body at 44 is followed by one pad byte, and
            // the next header is at 50.
            pos = c.offset + c.size + (c.size & 1);
        }
        const Chunk *fmt = w.find("fmt ");
        const Chunk *data = w.find("data");
        if (fmt && data) {
            const int bits = w.u16(fmt->offset + 14);
            if (bits == 16) {
                // 16-bit samples are signed, so -32768 becomes -1 and 32767 just under 1. The loop
                // condition leaves out a lone last byte.
                for (std::size_t i = 0; i + 1 < data->size; i += 2) {
                    w.samples.push_back(static_cast<std::int16_t>(w.u16(data->offset + i)) / 32768.0);
                }
            } else if (bits == 8) {
                // 8-bit WAV samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255
                // becomes about 0.992.
                for (std::size_t i = 0; i < data->size; ++i) {
                    w.samples.push_back((static_cast<int>(w.bytes[data->offset + i]) - 128) / 128.0);
                }
            }
        }
    }
    return cache.emplace(name, std::move(w)).first->second;
}

// Holds no state of its own; the clip comes from GetParam and the file from the cache in load.
class SoundClip : public ::testing::TestWithParam<ClipInfo> {};

TEST_P(SoundClip, HasExactLengthAndPcmFormat) {
    const ClipInfo &s = GetParam();
    const Wav &w = load(s.name);
    // Has to stop the test, since the tag reads below would run past the end of an empty file.
    ASSERT_EQ(w.bytes.size(), s.length) << "missing or wrong-sized file";
    EXPECT_EQ(w.tag(0), "RIFF");
    EXPECT_EQ(w.tag(8), "WAVE");

    const Chunk *fmt = w.find("fmt ");
    ASSERT_NE(fmt, nullptr);
    ASSERT_EQ(fmt->size, 16u);
    // Bytes per frame, one sample for each channel: 2 channels of 16 bits make 4.
    const int blockAlign = s.channels * s.bits / 8;
    EXPECT_EQ(w.u16(fmt->offset), 1) << "format tag must be PCM";
    EXPECT_EQ(w.u16(fmt->offset + 2), s.channels);
    EXPECT_EQ(w.u32(fmt->offset + 4), static_cast<std::uint32_t>(s.rate));
    EXPECT_EQ(w.u32(fmt->offset + 8), static_cast<std::uint32_t>(s.rate * blockAlign));
    EXPECT_EQ(w.u16(fmt->offset + 12), blockAlign);
    EXPECT_EQ(w.u16(fmt->offset + 14), s.bits);

    const Chunk *data = w.find("data");
    ASSERT_NE(data, nullptr);
    // Whole frames only, so the integer division below drops nothing.
    ASSERT_EQ(data->size % static_cast<std::uint32_t>(blockAlign), 0u);
    const double frames = static_cast<double>(data->size / static_cast<std::uint32_t>(blockAlign));
    // 0.0005 is half a unit in the third decimal, the precision of the listed duration.
    EXPECT_NEAR(frames / s.rate, s.seconds, 0.0005) << "duration must round to the listed value";
    EXPECT_EQ(data->offset + data->size, std::size_t{w.riffSize} + 8) << "data must close the RIFF chunk";
}

TEST_P(SoundClip, UsesTheExpectedChunkLayout) {
    const ClipInfo &s = GetParam();
    const Wav &w = load(s.name);
    ASSERT_EQ(w.bytes.size(), s.length);
    std::vector<std::string> ids;
    for (const Chunk &c : w.chunks) ids.push_back(c.id);
    if (!s.ending) {
        EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "data"}));
        EXPECT_EQ(w.riffSize + 8u, w.bytes.size()) << "plain clips end with their RIFF chunk";
        // 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the data header make 44.
        EXPECT_EQ(w.find("data")->offset, 44u) << "canonical 44-byte header";
        return;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "LIST", "data"}));
    // The mark is a double like the others, hence the cast before it is added to a byte count.
    EXPECT_EQ(w.bytes.size(), std::size_t{w.riffSize} + 8 + static_cast<std::size_t>(ENDING_TAIL_BYTES))
        << ENDING_TAIL_BYTES << " bytes must follow the RIFF chunk";

    const Chunk *list = w.find("LIST");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size % 2, 0u);
    // The three reads that follow need 12 bytes: the "INFO" tag, the "ISFT" tag and the text size.
    ASSERT_GE(list->size, 12u);
    EXPECT_EQ(w.tag(list->offset), "INFO");
    EXPECT_EQ(w.tag(list->offset + 4), "ISFT");
    const std::uint32_t textSize = w.u32(list->offset + 8);
    // 4 bytes for "INFO", 8 for the ISFT header, then the text and its pad byte: a 15-byte text
    // needs 4 + 8 + 15 + 1 = 28.
    EXPECT_EQ(4 + 8 + textSize + (textSize & 1), list->size) << "ISFT must fill the list, padded to even";
    // Built with an explicit length so that the terminating zero stays in the string for the last
    // check.
    const std::string text(reinterpret_cast<const char *>(&w.bytes[list->offset + 12]), textSize);
    EXPECT_NE(text.find("brenk-soundgen"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\0');
}

TEST_P(SoundClip, StaysBelowMinusOneDbfsWithoutDcOffset) {
    const ClipInfo &s = GetParam();
    const std::vector<double> &x = load(s.name).samples;
    ASSERT_FALSE(x.empty());
    double peak = 0.0, sum = 0.0, sq = 0.0;
    for (double v : x) {
        peak = std::max(peak, std::fabs(v));
        sum += v;
        sq += v * v;
    }
    // Converts decibels to amplitude with 10^(dB/20), so a limit of -1 dB is about 0.891 of full
    // scale.
    EXPECT_LE(peak, std::pow(10.0, PEAK_LIMIT_DB / 20)) << "sample peak above " << PEAK_LIMIT_DB << " dBFS";
    EXPECT_LE(std::fabs(sum / static_cast<double>(x.size())), DC_LIMIT) << "DC offset";
    // The peak and DC limits would pass on pure silence; an RMS above 0.01, or -40 dB, rules that
    // out.
    EXPECT_GT(std::sqrt(sq / static_cast<double>(x.size())), 0.01) << "clip is (nearly) silent";
}

// A loop must not click where its end joins its start: the jump across the
// seam has to look like an ordinary step between neighbouring samples.
TEST(SoundLoops, JoinWithoutAClick) {
    for (const ClipInfo &s : kClips) {
        if (!s.loops) continue;
        const std::vector<double> &x = load(s.name).samples;
        ASSERT_GT(x.size(), 2u) << s.name;
        double steps = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i) steps += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        // The RMS of all steps inside the clip, which makes the limit relative: a bright,
        // fast-moving clip may have a larger jump at its seam than a smooth one.
        const double typical = std::sqrt(steps / static_cast<double>(x.size() - 1));
        EXPECT_LE(std::fabs(x.front() - x.back()), JOIN_LIMIT * typical) << s.name;
    }
}

// The clip name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Generated, SoundClip, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<ClipInfo> &p) { return std::string(p.param.name); });

double rmsDb(const std::vector<double> &x) {
    double sq = 0.0;
    for (double v : x) sq += v * v;
    return 10.0 * std::log10(sq / static_cast<double>(x.size()));
}

TEST(SoundMix, MusicPiecesMatchInLoudness) {
    std::vector<double> levels;
    for (const ClipInfo &s : kClips) {
        if (!s.music) continue;
        const std::vector<double> &x = load(s.name).samples;
        ASSERT_FALSE(x.empty()) << s.name;
        levels.push_back(rmsDb(x));
    }
    // Both iterators are dereferenced below, so the table needs at least one clip marked as music.
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_LE(*hi - *lo, MUSIC_SPREAD_DB) << "music RMS levels differ by more than " << MUSIC_SPREAD_DB << " dB";
    // The spread alone would also accept pieces that are all equally faint, so the quietest one
    // has its own floor.
    EXPECT_GE(*lo, MUSIC_QUIETEST_DB) << "music mastered too quietly for the game's default volume";
}

// Returns 0 for an empty clip, whose logarithm is minus infinity and would pass any upper limit;
// callers therefore assert that samples exist.
double peakOf(const std::vector<double> &x) {
    double p = 0.0;
    for (double v : x) p = std::max(p, std::fabs(v));
    return p;
}

// The effects are heard: they peak near full scale, as the music does.
TEST(SoundMix, EffectsPeakNearFullScale) {
    for (const char *name : {"contact_sound", "spike_sound"}) {
        const std::vector<double> &x = load(name).samples;
        ASSERT_FALSE(x.empty()) << name;
        EXPECT_GE(20 * std::log10(peakOf(x)), EFFECT_PEAK_LEAST_DB) << name << " peaks too low to be heard";
    }
}

// raylib adds the playing clips on its bus, each at BUS_LEVEL of itself on
// either side, times the master volume, and clips what passes full scale.
// One clip at the highest volume keeps its headroom; all six at once, each at
// its own peak (the worst case), do not clip at the default volume.
TEST(SoundMix, TheBusKeepsHeadroom) {
    double all = 0.0;
    for (const ClipInfo &s : kClips) {
        const std::vector<double> &x = load(s.name).samples;
        ASSERT_FALSE(x.empty()) << s.name;
        const double peak = peakOf(x);
        EXPECT_LE(20 * std::log10(peak * BUS_LEVEL * HIGHEST_VOLUME), ALONE_BUS_PEAK_DB)
            << s.name << " alone, at the highest volume";
        // Adds amplitudes, not decibels: peaks of 0.8 and 0.7 make 1.5 before the bus gain is
        // applied.
        all += peak;
    }
    EXPECT_LE(20 * std::log10(all * BUS_LEVEL * DEFAULT_VOLUME), ALL_BUS_PEAK_DB)
        << "every clip at once, at the default volume";
}

TEST(SoundMix, EffectsStartAtOnceAndEndOnSilence) {
    for (const char *name : {"contact_sound", "spike_sound"}) {
        const std::vector<double> &x = load(name).samples;
        // Also guarantees that the fixed loop over the first 96 samples stays in range.
        ASSERT_GT(x.size(), 200u) << name;
        double early = 0.0;
        for (std::size_t i = 0; i < 96; ++i) early = std::max(early, std::fabs(x[i])); // about 2 ms
        EXPECT_GT(early, 0.1) << name << " must sound from its first milliseconds";
        // Exact equality works because a stored 16-bit 0 and an 8-bit 128 both decode to exactly
        // 0.0.
        EXPECT_EQ(x.back(), 0.0) << name << " must end on zero";
    }
}

// Stereo must be used, not one signal copied to both channels.
TEST(SoundMix, EndingUsesBothChannelsDifferently) {
    const std::vector<double> &x = load("ending_music").samples;
    ASSERT_EQ(x.size() % 2, 0u);
    ASSERT_FALSE(x.empty());
    double side = 0.0, mid = 0.0;
    // Walks left and right pairs, comparing the energy of their difference with that of their sum.
    // Identical channels give a side of 0. A pair of 0.5 and 0.3 gives 0.04 against 0.64, a ratio
    // of 0.0625, which is just over the 0.05 required.
    for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
        side += (x[i] - x[i + 1]) * (x[i] - x[i + 1]);
        mid += (x[i] + x[i + 1]) * (x[i] + x[i + 1]);
    }
    EXPECT_GT(side, 0.05 * mid) << "left and right are (nearly) the same";
    // The piece ends in silence: the last frame rests at the 8-bit midpoint.
    EXPECT_EQ(x[x.size() - 1], 0.0);
    // With interleaved stereo the last two values are the right and left sample of one final
    // frame, so both channels are checked.
    EXPECT_EQ(x[x.size() - 2], 0.0);
}

} // namespace
