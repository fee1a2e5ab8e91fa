// save.cpp: reading and writing "brenk_save".
#include "save.hpp"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "json.hpp"

#include "platform.hpp"

//----------------------------------------------------------------------------------
// Progress codes
//----------------------------------------------------------------------------------

int progress_index(int32_t code) {
    for (size_t value = 0; value < std::size(progress_codes); ++value) {
        if (progress_codes[value] == code) return static_cast<int>(value);
    }
    return 0;
}

float applied_volume(float volume) {
    return volume > MAX_VOLUME ? MAX_VOLUME : volume >= 0.0f ? volume : 0.0f; // beyond it, loud enough to clip
}

float applied_sensitivity(float sensitivity) {
    return sensitivity > MAX_SENSITIVITY    ? MAX_SENSITIVITY
           : sensitivity >= MIN_SENSITIVITY ? sensitivity
                                            : MIN_SENSITIVITY;
}

//----------------------------------------------------------------------------------
// The text form
//----------------------------------------------------------------------------------

namespace {

std::string value_text(float value) { return format_f32(value); }
std::string value_text(int32_t value) { return std::to_string(value); }

void read_value(const nlohmann::json &member, float &field) { json_to_f32(member, field); }
void read_value(const nlohmann::json &member, int32_t &field) { json_to_i32(member, field); }

} // namespace

std::string save_text(const Savefile &save) {
    // A member a line, a comma after every one but the last.
    std::string members;
#define BRENK_SAVE_FIELD(type, field, key, initial, what)                                                              \
    members += std::string(members.empty() ? "" : ",\n") + "\t\"" key "\": " + value_text(save.field);
#include "save_fields.inc"
    return "{\n" + members + "\n}";
}

bool parse_save(std::string_view text, Savefile &save) {
    nlohmann::json doc = read_json(text);
    if (doc.is_discarded()) return false;
    if (!doc.is_object()) return true;
    // Members are read one by one; a member that does not fit its field is
    // skipped and the field keeps what it had.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string &name = it.key();
#define BRENK_SAVE_FIELD(type, field, key, initial, what)                                                              \
    if (name == key) read_value(it.value(), save.field);
#include "save_fields.inc"
    }
    return true;
}

//----------------------------------------------------------------------------------
// The file
//----------------------------------------------------------------------------------

void load_save(Savefile *save) {
    std::string text;
    switch (plat_read_file(SAVE_FILE_NAME, MAX_SAVE_BYTES, text)) {
    case ReadResult::ok: parse_save(text, *save); break;
    case ReadResult::too_large: {
        // Broken, as a file that is not JSON is: every field keeps its value,
        // and the file stays as it is until the next save.
        const std::string line = std::string(SAVE_FILE_NAME) + " is larger than " + std::to_string(MAX_SAVE_BYTES) +
                                 " bytes: not read, a broken save";
        plat_print_error(line.c_str());
        break;
    }
    case ReadResult::cannot_open:
    case ReadResult::read_error: plat_print_line("No save found"); return;
    }
    plat_print_line("Save found");
}

void save_save(const Savefile *save) {
    std::string text;
    try {
        text = save_text(*save);
    } catch (const std::bad_alloc &error) {
        // Only exhausted memory can stop the text from being made.
        plat_print_error(error.what());
        std::exit(1);
    }
    // The platform writes through a temporary file and a rename where it can,
    // so a write that fails halfway leaves the last good save in place. The
    // game goes on either way; a player at a terminal sees why a save failed.
    std::string reason;
    if (!plat_write_file(SAVE_FILE_NAME, text.data(), text.size(), reason)) {
        const std::string line = std::string("cannot write ") + SAVE_FILE_NAME + ": " + reason;
        plat_print_error(line.c_str());
    }
    plat_print_line("saved game :sunglasses:");
}
