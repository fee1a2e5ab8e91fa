// json.hpp: JSON for the save file and the level documents: reading the text,
// the numbers as our fields hold them, and the exact text of a float.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The document, or a discarded value when the text is not valid JSON.
//
// Any text the JSON grammar accepts is read. The library refuses two things
// the grammar allows: a number too large for a double (1e400) and an escaped
// lone surrogate ("\ud800"). Such a number is read as null, a value of the
// wrong type for every field, and such an escape as U+FFFD, so one odd value
// never throws away the rest of the document.
nlohmann::json read_json(std::string_view text);

// A JSON number as an f32: any finite number within the float range. Anything
// else leaves `out` as it was and returns false.
bool json_to_f32(const nlohmann::json &value, float &out);

// A JSON number as an i32: integers in range, and other numbers truncated
// toward zero when the result is in range. Anything else leaves `out` as it
// was and returns false.
bool json_to_i32(const nlohmann::json &value, int32_t &out);

// A 32-bit float written with exactly 8 decimals, rounded from its exact
// value; no sign when every written digit is zero.
std::string format_f32(float value);
