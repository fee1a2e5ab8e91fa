// sound_mix_check SOUND_DIR [DEVICE_RATE]: the game's six clips as raylib holds
// and mixes them, on a real sound device.
//
// Each clip, loaded as the game loads it (a Wave, then LoadSoundFromWave), must
// stay in the wave's own sample format, channels and rate: raylib converts it
// to the device's format while mixing rather than holding 32-bit float stereo
// at the device's rate (our patch, scripts/patches). And what the mixer makes
// of it must be what the old load-time conversion gave: each clip is played
// alone, the mix is captured (AttachAudioMixedProcessor, before the master
// volume) and compared, sample for sample, with the wave converted at once by
// WaveFormat (the conversion LoadSoundFromWave used to make) through raylib's
// pan law for a centred sound.
//
// All of it runs at the settings' highest master volume. Then the worst of
// what can sound at once, the final level's ending with all three effects,
// each cropped to start just before its own peak and turned so that the peak
// is positive, is played together: their peaks land on top of each other, far
// past full scale once the master volume is applied, and raylib's mix must
// keep the output at or under full scale.
//
// DEVICE_RATE is the sound server's rate (default: what `pactl info` names).
// Exit status: 0 pass, 1 fail, 77 no sound device.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "raylib.h"

namespace {

struct Clip {
    const char *name;
};

constexpr Clip kClips[] = {
#define BRENK_CLIP(name, bytes, channels, rate, bits, seconds, music, loops, ending) {#name},
#define BRENK_SOUND_MARK(name, value)
#include "clip_marks.inc"
};

// The settings' highest master volume (HIGHEST_VOLUME in clip_marks.inc).
constexpr float HIGHEST_VOLUME = 1.01f;
// What the final level can sound at once.
constexpr const char *kWorstOverlap[] = {"ending_music", "contact_sound", "spike_sound", "lava_sound"};

// raylib's pan law for a centred sound: 0.5 x 0.5 x (3 - 0.25) on each side.
constexpr float CENTRE_LEVEL = 0.6875f;
// How much of a long clip is played and compared.
constexpr double LONGEST_SECONDS = 1.0;
// The largest difference allowed, against full scale: -120 dB.
constexpr double MAX_DIFFERENCE = 1e-6;

int failures = 0;

void check(bool ok, const std::string &what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// The mix, captured on raylib's audio thread while `capturing` is set.
std::vector<float> captured;
std::atomic<std::size_t> captured_floats{0};
std::atomic<bool> capturing{false};

void capture(void *buffer, unsigned int frames) {
    if (!capturing.load()) return;
    const auto *in = static_cast<const float *>(buffer);
    std::size_t at = captured_floats.load();
    const std::size_t n = std::min<std::size_t>(2 * std::size_t{frames}, captured.size() - at);
    std::copy(in, in + n, captured.begin() + static_cast<long>(at));
    captured_floats.store(at + n);
}

int server_rate() {
    FILE *p = popen("pactl info 2>/dev/null", "r");
    if (!p) return 0;
    char line[512];
    int rate = 0;
    while (std::fgets(line, sizeof line, p)) {
        const std::string s(line);
        const std::string key = "Default Sample "; // pactl's line of the default format and rate
        if (s.rfind(key, 0) == 0) {
            const auto hz = s.rfind("Hz");
            const auto space = s.rfind(' ', hz);
            if (hz != std::string::npos && space != std::string::npos)
                rate = std::atoi(s.substr(space + 1, hz - space - 1).c_str());
        }
    }
    pclose(p);
    return rate;
}

std::size_t first_sound(const std::vector<float> &x, std::size_t floats) {
    for (std::size_t i = 0; i < floats; ++i)
        if (x[i] != 0.0f) return i / 2;
    return floats / 2;
}

void play_and_compare(const Clip &clip, const Wave &wave, Sound sound, int rate) {
    Wave expected = WaveCopy(wave);
    WaveFormat(&expected, rate, 32, 2);
    const auto *ref = static_cast<const float *>(expected.data);
    std::size_t ref_frames = expected.frameCount;
    ref_frames = std::min<std::size_t>(ref_frames, static_cast<std::size_t>(LONGEST_SECONDS * rate));

    if (2 * (ref_frames + static_cast<std::size_t>(rate) / 2) > captured.size()) {
        check(false, std::string(clip.name) + ": longer than the capture");
        UnloadWave(expected);
        return;
    }
    std::fill(captured.begin(), captured.end(), 0.0f);
    captured_floats.store(0);
    capturing.store(true);
    PlaySound(sound);
    // Until the mix holds the clip and a tenth of a second more (a device
    // may take a while to start), for at most five seconds more than it lasts.
    const std::size_t wanted = 2 * (ref_frames + static_cast<std::size_t>(rate) / 10);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(static_cast<double>(ref_frames) / rate + 5.0);
    while (captured_floats.load() < wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StopSound(sound);
    capturing.store(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the audio thread's last call ends

    // The capture starts on silence; the clip's first sound and the
    // reference's are lined up, give or take a few frames.
    std::vector<float> ref_copy(ref, ref + 2 * ref_frames);
    const std::size_t got_floats = captured_floats.load();
    const std::size_t got_start = first_sound(captured, got_floats);
    const std::size_t ref_start = first_sound(ref_copy, ref_copy.size());
    double best = INFINITY;
    int best_lag = 0;
    for (int lag = -4; lag <= 4; ++lag) {
        const long start = static_cast<long>(got_start) + lag;
        if (start < 0) continue;
        const std::size_t n = ref_frames - ref_start;
        if (static_cast<std::size_t>(start) + n > got_floats / 2) continue;
        double worst = 0.0;
        for (std::size_t k = 0; k < 2 * n; ++k) {
            const double want = static_cast<double>(ref_copy[2 * ref_start + k] * CENTRE_LEVEL);
            worst = std::max(worst,
                             std::fabs(static_cast<double>(captured[2 * static_cast<std::size_t>(start) + k]) - want));
        }
        if (worst < best) {
            best = worst;
            best_lag = lag;
        }
    }
    char what[256];
    std::snprintf(what, sizeof what, "%s: %.3f s mixed as converted at load, largest difference %.2g (lag %+d)",
                  clip.name, static_cast<double>(ref_frames - ref_start) / rate, best, best_lag);
    check(best <= MAX_DIFFERENCE, what);
    UnloadWave(expected);
}

// The worst overlap, its peaks together: the loudest output, after the
// master volume, must stay at or under full scale.
void play_worst_overlap(const std::string &dir, int rate) {
    constexpr std::size_t LEAD = 256; // frames before each clip's peak
    const std::size_t frames = static_cast<std::size_t>(rate) / 2;
    std::vector<Sound> sounds;
    double peaks_sum = 0.0;
    for (const char *name : kWorstOverlap) {
        Wave wave = LoadWave((dir + "/" + name + ".wav").c_str());
        WaveFormat(&wave, rate, 32, 2);
        auto *x = static_cast<float *>(wave.data);
        std::size_t at = 0;
        for (std::size_t i = 0; i < 2 * std::size_t{wave.frameCount}; ++i)
            if (std::fabs(x[i]) > std::fabs(x[at])) at = i;
        const float sign = x[at] < 0.0f ? -1.0f : 1.0f;
        peaks_sum += std::fabs(static_cast<double>(x[at]));
        for (std::size_t i = 0; i < 2 * std::size_t{wave.frameCount}; ++i) x[i] *= sign;
        const std::size_t first = at / 2 > LEAD ? at / 2 - LEAD : 0;
        WaveCrop(&wave, static_cast<int>(first),
                 static_cast<int>(std::min<std::size_t>(wave.frameCount, first + frames)));
        sounds.push_back(LoadSoundFromWave(wave));
        UnloadWave(wave);
    }
    std::fill(captured.begin(), captured.end(), 0.0f);
    captured_floats.store(0);
    capturing.store(true);
    for (const Sound &sound : sounds) PlaySound(sound);
    const std::size_t wanted = 2 * (frames + static_cast<std::size_t>(rate) / 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (captured_floats.load() < wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const Sound &sound : sounds) StopSound(sound);
    capturing.store(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    float loudest = 0.0f;
    const std::size_t got = captured_floats.load();
    for (std::size_t i = 0; i < got; ++i) loudest = std::max(loudest, std::fabs(captured[i]));
    const double out = static_cast<double>(loudest) * HIGHEST_VOLUME;
    const double unbounded = peaks_sum * CENTRE_LEVEL * HIGHEST_VOLUME;
    char what[256];
    std::snprintf(what, sizeof what,
                  "ending, contact, spike, lava with their peaks together at volume %.2f: output peaks at %.2f dBFS "
                  "(their peaks sum to %.2f dBFS)",
                  static_cast<double>(HIGHEST_VOLUME), 20.0 * std::log10(out), 20.0 * std::log10(unbounded));
    check(got > 0 && out <= 1.0, what);
    for (const Sound &sound : sounds) UnloadSound(sound);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sound_mix_check SOUND_DIR [DEVICE_RATE]\n");
        return 2;
    }
    const std::string dir = argv[1];
    SetTraceLogLevel(LOG_WARNING);
    InitAudioDevice();
    if (!IsAudioDeviceReady()) {
        std::printf("skip: no sound device\n");
        return 77;
    }
    const int rate = argc == 3 ? std::atoi(argv[2]) : server_rate();
    if (rate <= 0) {
        std::printf("skip: the sound server's rate is unknown\n");
        return 77;
    }
    std::printf("device at %d Hz\n", rate);
    SetMasterVolume(HIGHEST_VOLUME);
    captured.assign(2 * 3 * static_cast<std::size_t>(rate), 0.0f); // the longest clip played, with time to spare
    AttachAudioMixedProcessor(capture);

    for (const Clip &clip : kClips) {
        const Wave wave = LoadWave((dir + "/" + clip.name + ".wav").c_str());
        const Sound sound = LoadSoundFromWave(wave);
        char what[256];
        std::snprintf(what, sizeof what,
                      "%s: held as %u Hz, %u bits, %u channels, %u frames (the wave: %u Hz, %u, %u, %u)", clip.name,
                      sound.stream.sampleRate, sound.stream.sampleSize, sound.stream.channels, sound.frameCount,
                      wave.sampleRate, wave.sampleSize, wave.channels, wave.frameCount);
        check(wave.frameCount > 0 && sound.stream.sampleRate == wave.sampleRate &&
                  sound.stream.sampleSize == wave.sampleSize && sound.stream.channels == wave.channels &&
                  sound.frameCount == wave.frameCount,
              what);
        play_and_compare(clip, wave, sound, rate);
        UnloadSound(sound);
        UnloadWave(wave);
    }
    play_worst_overlap(dir, rate);
    DetachAudioMixedProcessor(capture);
    CloseAudioDevice();
    std::printf("%s\n", failures ? "sound mix check FAILED" : "sound mix check passed");
    return failures ? 1 : 0;
}
