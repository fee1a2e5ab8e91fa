// The level reader and writer: any text reads without harm or changes
// nothing, and a level read from any document writes a document that reads
// back to it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "levels.hpp"

namespace {

// The level's own value goes first and the one read back second, because the slack is taken from
// the float spacing at the latter: near 1000 that spacing, about 0.00006, far outweighs the half
// decimal. A NaN or infinite coordinate fails.
bool close(Vector2 a, Vector2 b) { return within_eight_decimals(a.x, b.x) && within_eight_decimals(a.y, b.y); }
bool close(const Rectangle &a, const Rectangle &b) {
    return within_eight_decimals(a.x, b.x) && within_eight_decimals(a.y, b.y) &&
           within_eight_decimals(a.width, b.width) && within_eight_decimals(a.height, b.height);
}

// Sizes are compared first because the loops index b by a's counts; elements must also come back
// in the same order.
void check_close(const Level &a, const Level &b) {
    FUZZ_CHECK(a.spikes.size() == b.spikes.size());
    FUZZ_CHECK(a.lava.size() == b.lava.size());
    FUZZ_CHECK(a.colliders.size() == b.colliders.size());
    for (size_t i = 0; i < a.spikes.size(); ++i)
        FUZZ_CHECK(close(a.spikes[i].p1, b.spikes[i].p1) && close(a.spikes[i].p2, b.spikes[i].p2) &&
                   close(a.spikes[i].p3, b.spikes[i].p3));
    for (size_t i = 0; i < a.lava.size(); ++i) FUZZ_CHECK(close(a.lava[i], b.lava[i]));
    for (size_t i = 0; i < a.colliders.size(); ++i) FUZZ_CHECK(close(a.colliders[i], b.colliders[i]));
    FUZZ_CHECK(close(a.finish, b.finish));
    FUZZ_CHECK(close(a.start, b.start));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Level level = default_level();
    if (!parse_level(text, level)) {
        // A document that is not read changes nothing.
        const Level untouched = default_level();
        // The count of one comes first, since the next check reads colliders[0]. Values are
        // compared by their bits, as a refused document leaves no rounding to allow for.
        FUZZ_CHECK(level.colliders.size() == 1 && level.spikes.empty() && level.lava.empty());
        FUZZ_CHECK(same_bits(level.colliders[0].x, untouched.colliders[0].x));
        FUZZ_CHECK(same_bits(level.start.x, untouched.start.x) && same_bits(level.start.y, untouched.start.y));
        return 0;
    }
    const std::string written = write_level(level);
    Level read;
    FUZZ_CHECK(parse_level(written, read));
    check_close(level, read);
    // The first writing may round coordinates, but writing the rounded level again must give
    // identical text.
    FUZZ_CHECK(write_level(read) == written);
    return 0;
}
