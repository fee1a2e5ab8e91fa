// The save reader and writer: any text reads without harm, and what the game
// writes reads back to the record it wrote.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "save.hpp"

namespace {

// A field written and read back: whole numbers exactly, floats to the 8 decimals of their text.
bool read_back(float original, float read) { return within_eight_decimals(original, read); }
bool read_back(int32_t original, int32_t read) { return original == read; }

// A value the field does not hold.
float other_than(float value) { return value == 1.5f ? 2.5f : 1.5f; }
int32_t other_than(int32_t value) { return value == -1 ? 0 : -1; }

// What the game can hold in a field: finite floats, any whole number.
bool holdable(float value) { return std::isfinite(value); }
bool holdable(int32_t) { return true; }

// The bytes of a record's fields, one after the other.
constexpr size_t RECORD_BYTES = 0
#define BRENK_SAVE_FIELD(type, field, key, initial, what) +sizeof(type)
#include "save_fields.inc"
    ;

// Written, read back and written again: the same text, and the same record up
// to the 8 decimals of the float form.
void check_round_trip(const Savefile &record) {
    const std::string written = save_text(record);
    FUZZ_CHECK(written.size() >= 2 && written.front() == '{' && written.back() == '}');
    Savefile read;
#define BRENK_SAVE_FIELD(type, field, key, initial, what) read.field = other_than(record.field);
#include "save_fields.inc"
    FUZZ_CHECK(parse_save(written, read));
#define BRENK_SAVE_FIELD(type, field, key, initial, what) FUZZ_CHECK(read_back(record.field, read.field));
#include "save_fields.inc"
    FUZZ_CHECK(save_text(read) == written);

    Savefile again;
    FUZZ_CHECK(parse_save(save_text(read), again));
#define BRENK_SAVE_FIELD(type, field, key, initial, what) FUZZ_CHECK(same_bits(again.field, read.field));
#include "save_fields.inc"
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Any text: a record read from it writes a text that reads back to it.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Savefile record;
    parse_save(text, record);
    check_round_trip(record);

    // Any record the game can hold, from the first bytes, field by field.
    if (size >= RECORD_BYTES) {
        Savefile raw;
        const uint8_t *at = data;
        bool holds = true;
#define BRENK_SAVE_FIELD(type, field, key, initial, what)                                                              \
    std::memcpy(&raw.field, at, sizeof(type));                                                                         \
    at += sizeof(type);                                                                                                \
    holds = holds && holdable(raw.field);
#include "save_fields.inc"
        if (holds) check_round_trip(raw);
    }
    return 0;
}
