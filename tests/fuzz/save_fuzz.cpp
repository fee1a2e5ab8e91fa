// The save reader and writer: any text reads without harm, and what the game
// writes reads back to the record it wrote.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "save.hpp"

namespace {

// Written, read back and written again: the same text, and the same record up
// to the 8 decimals of the float form.
void check_round_trip(const Savefile &record) {
    const std::string written = save_text(record);
    FUZZ_CHECK(written.size() >= 2 && written.front() == '{' && written.back() == '}');
    Savefile read{1.5f, -1, -1, 2.5f}; // every field differs from what the text holds
    FUZZ_CHECK(parse_save(written, read));
    FUZZ_CHECK(read.target_fps == record.target_fps);
    FUZZ_CHECK(read.DO_NOT_CHANGE == record.DO_NOT_CHANGE);
    FUZZ_CHECK(within_eight_decimals(record.mouse_sense, read.mouse_sense));
    FUZZ_CHECK(within_eight_decimals(record.volume, read.volume));
    FUZZ_CHECK(save_text(read) == written);

    Savefile again;
    FUZZ_CHECK(parse_save(save_text(read), again));
    FUZZ_CHECK(same_bits(again.mouse_sense, read.mouse_sense) && same_bits(again.volume, read.volume));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Any text: a record read from it writes a text that reads back to it.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Savefile record;
    parse_save(text, record);
    check_round_trip(record);

    // Any record the game can hold (finite floats, any integers), from the first 16 bytes.
    if (size >= 16) {
        Savefile raw;
        std::memcpy(&raw.mouse_sense, data, 4);
        std::memcpy(&raw.target_fps, data + 4, 4);
        std::memcpy(&raw.DO_NOT_CHANGE, data + 8, 4);
        std::memcpy(&raw.volume, data + 12, 4);
        if (std::isfinite(raw.mouse_sense) && std::isfinite(raw.volume)) check_round_trip(raw);
    }
    return 0;
}
