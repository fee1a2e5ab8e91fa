// The replay reader and writer: any text is read or refused with a reason,
// and a replay read from any text writes a text that reads back to the same
// replay, bit for bit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "replay.hpp"

namespace {

// The frames one by one, however they are split into spans.
std::vector<FrameInput> every_frame(const Replay &replay) {
    std::vector<FrameInput> frames;
    for (const FrameSpan &span : replay.frames)
        for (int64_t i = 0; i < span.count && frames.size() < 100000; ++i) frames.push_back(span.input);
    return frames;
}

bool same_frame(const FrameInput &a, const FrameInput &b) {
    return same_bits(a.dt, b.dt) && same_bits(a.mouse.x, b.mouse.x) && same_bits(a.mouse.y, b.mouse.y) &&
           same_bits(a.wheel, b.wheel) && a.pressed == b.pressed;
}

void check_same(const Replay &a, const Replay &b) {
    FUZZ_CHECK(a.start.kind == b.start.kind);
    FUZZ_CHECK(a.start.level == b.start.level);
    FUZZ_CHECK(a.start.file == b.start.file);
    FUZZ_CHECK(a.start.pass_time == b.start.pass_time);
    FUZZ_CHECK(a.save_given == b.save_given);
#define BRENK_SAVE_FIELD(type, field, key, initial, what) FUZZ_CHECK(same_bits(a.save.field, b.save.field));
#include "save_fields.inc"
    FUZZ_CHECK(a.expect.check_runs == b.expect.check_runs);
    FUZZ_CHECK(a.expect.check_progress == b.expect.check_progress);
    FUZZ_CHECK(!a.expect.check_progress || a.expect.progress_code == b.expect.progress_code);
    FUZZ_CHECK(a.expect.runs.size() == b.expect.runs.size());
    for (size_t i = 0; i < a.expect.runs.size(); ++i)
        FUZZ_CHECK(a.expect.runs[i].outcome == b.expect.runs[i].outcome &&
                   a.expect.runs[i].frames == b.expect.runs[i].frames);
    FUZZ_CHECK(total_frames(a) == total_frames(b));
    const std::vector<FrameInput> fa = every_frame(a), fb = every_frame(b);
    FUZZ_CHECK(fa.size() == fb.size());
    for (size_t i = 0; i < fa.size(); ++i) FUZZ_CHECK(same_frame(fa[i], fb[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Replay replay;
    ReplayError error;
    if (!parse_replay(text, replay, error)) {
        FUZZ_CHECK(!error.message.empty()); // a refusal always says why
        FUZZ_CHECK(error.line >= 0);
        return 0;
    }
    const std::string written = write_replay(replay);
    Replay read;
    ReplayError again;
    FUZZ_CHECK(parse_replay(written, read, again));
    check_same(replay, read);
    FUZZ_CHECK(write_replay(read) == written);
    return 0;
}
