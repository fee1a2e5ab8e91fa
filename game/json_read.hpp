// json_read.hpp: reading JSON text for the save file and the level documents.
#pragma once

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
