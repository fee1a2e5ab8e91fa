// assets.cpp: the table of embedded files.
#include "assets.hpp"

// Symbols defined by the generated embed.S: start and end of each file.
#define BRENK_ASSET(name)                                                                                              \
    extern "C" const unsigned char brenk_asset_##name[];                                                               \
    extern "C" const unsigned char brenk_asset_##name##_end[];
#include "asset_list.inc"
#undef BRENK_ASSET

Asset asset(AssetId id) {
    static const Asset table[ASSET_COUNT] = {
#define BRENK_ASSET(name) Asset{brenk_asset_##name, static_cast<size_t>(brenk_asset_##name##_end - brenk_asset_##name)},
#include "asset_list.inc"
#undef BRENK_ASSET
    };
    return table[id];
}
