// assets.cpp: the table of embedded files.
#include "assets.hpp"

// Symbols defined by the generated embed.S: start and end of each file.
#define BRENK_ASSET(name)                                                                                              \
    extern "C" const unsigned char brenk_asset_##name[];                                                               \
    extern "C" const unsigned char brenk_asset_##name##_end[];
#define BRENK_LEVEL(id, name) BRENK_ASSET(name)
#define BRENK_SOUND(id, name) BRENK_ASSET(name)
#define BRENK_FILE(id, name, path) BRENK_ASSET(name)
#include "asset_list.inc"
#undef BRENK_LEVEL
#undef BRENK_SOUND
#undef BRENK_FILE
#undef BRENK_ASSET

Asset asset(AssetId id) {
    static const Asset table[ASSET_COUNT] = {
#define BRENK_ASSET(name) Asset{brenk_asset_##name, static_cast<size_t>(brenk_asset_##name##_end - brenk_asset_##name)},
#define BRENK_LEVEL(id, name) BRENK_ASSET(name)
#define BRENK_SOUND(id, name) BRENK_ASSET(name)
#define BRENK_FILE(id, name, path) BRENK_ASSET(name)
#include "asset_list.inc"
#undef BRENK_LEVEL
#undef BRENK_SOUND
#undef BRENK_FILE
#undef BRENK_ASSET
    };
    return table[id];
}

Asset level_asset(int index) {
    static constexpr AssetId levels[LEVEL_ASSET_COUNT] = {
#define BRENK_LEVEL(id, name) ASSET_##id,
#define BRENK_SOUND(id, name)
#define BRENK_FILE(id, name, path)
#include "asset_list.inc"
#undef BRENK_LEVEL
#undef BRENK_SOUND
#undef BRENK_FILE
    };
    return asset(levels[index]);
}
