// save.hpp: the save file "brenk_save": settings and progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "assets.hpp"

//----------------------------------------------------------------------------------
// Types and constants
//----------------------------------------------------------------------------------

// The record written to the save file, fields in file order (save_fields.inc).
struct Savefile {
#define BRENK_SAVE_FIELD(type, field, key, initial, what) type field = initial;
#include "save_fields.inc"
};

// Progress 0 to the level count (a level's index is the progress that opens
// it; the last code is the whole game's end) is stored only as one of these
// codes, indexed by progress. Codes are compared and copied, never computed.
constexpr int32_t progress_codes[] = {358, 78, 83, 94, 790, 469, 827, 506, 3807, 61932, 2519};
static_assert(std::size(progress_codes) == LEVEL_ASSET_COUNT + 1,
              "a progress code for each level of asset_list.inc, and one for the game's end");
constexpr int32_t FINAL_LEVEL_CODE = progress_codes[LEVEL_ASSET_COUNT - 1]; // unlock code of "THE END"
constexpr int32_t GAME_COMPLETE_CODE = progress_codes[LEVEL_ASSET_COUNT];

constexpr const char *SAVE_FILE_NAME = "brenk_save";

// A save is about a hundred bytes; a file larger than this is not read at all
// and counts as a broken save.
constexpr size_t MAX_SAVE_BYTES = 64 * 1024;

// The settings screen's step for the sensitivity and the volume, in f32, and
// the loudest volume it reaches: 1.0 stepped once (1.01). The game applies
// volumes from 0 to MAX_VOLUME, every one the settings screen can reach.
constexpr float SETTINGS_STEP = 0.01f;
constexpr float MAX_VOLUME = 1.0f + SETTINGS_STEP;

// The sensitivities the game applies: every value the settings screen can
// reach (0.01 and up, by steps of 0.01, to just over 1.0) with room for a
// faster hand set in the file. The stored value is kept as it is.
constexpr float MIN_SENSITIVITY = 0.01f;
constexpr float MAX_SENSITIVITY = 10.0f;

//----------------------------------------------------------------------------------
// Procedures
//----------------------------------------------------------------------------------

// Progress value (0 to the level count) of a code; any number not in the table is 0.
int progress_index(int32_t code);

// The volume and the sensitivity as the game applies them: the stored value
// held to its range (volume 0 to MAX_VOLUME; sensitivity MIN_SENSITIVITY to
// MAX_SENSITIVITY). The save keeps whatever it holds.
float applied_volume(float volume);
float applied_sensitivity(float sensitivity);

// Reads the save file into `save`, keeping the current values of whatever it
// does not hold; prints "Save found" or "No save found". A file larger than
// MAX_SAVE_BYTES is not read: a broken save, like one that is not JSON.
void load_save(Savefile *save);

// Writes the whole record to the save file; prints "saved game :sunglasses:".
void save_save(const Savefile *save);

// The exact save text: pretty JSON, tabs, LF, floats with 8 decimals, no final newline.
std::string save_text(const Savefile &save);

// Assigns the members of a JSON text to the fields of `save`. Invalid JSON
// assigns nothing; a member of the wrong type or out of its field's range is
// skipped; a fraction in an integer field is truncated toward zero. Returns
// whether the text was valid JSON.
bool parse_save(std::string_view text, Savefile &save);
