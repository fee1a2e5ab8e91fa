// assets.cpp: the table of embedded files.
#include "assets.hpp"

// Symbols defined by the generated embed.S: start and end of each file.
#define BRENK_ASSET(id, name)                                                                                          \
    extern "C" const unsigned char brenk_asset_##name[];                                                               \
    extern "C" const unsigned char brenk_asset_##name##_end[];
#include "asset_list.inc"

Asset asset(AssetId id) {
    // Rows and AssetId enumerators expand from the same list in the same order, so an id is its
    // row's index; each size is the distance between the file's two symbols.
    static const Asset table[ASSET_COUNT] = {
#define BRENK_ASSET(id, name)                                                                                          \
    Asset{brenk_asset_##name, static_cast<size_t>(brenk_asset_##name##_end - brenk_asset_##name)},
#include "asset_list.inc"
    };
    // The id must be below ASSET_COUNT, which names no file.
    return table[id];
}

Asset level_asset(int index) {
    // Plain asset entries expand to nothing here, leaving only level ids, so a level's index is
    // independent of its AssetId.
    static constexpr AssetId levels[LEVEL_ASSET_COUNT] = {
#define BRENK_ASSET(id, name)
#define BRENK_LEVEL(id, name) ASSET_##id,
#include "asset_list.inc"
    };
    return asset(levels[index]);
}
