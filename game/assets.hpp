// assets.hpp: the files built into the executable, as asset_list.inc names them.
//
// The build embeds each file with the assembler's .incbin (CMakeLists.txt
// writes embed.S from asset_list.inc); every asset is followed by one zero
// byte that is not part of its size, so text assets can be used as C strings.
#pragma once

#include <cstddef>
#include <string_view>

struct Asset {
    const unsigned char *data;
    size_t size;

    std::string_view text() const { return {reinterpret_cast<const char *>(data), size}; }
};

enum AssetId : int {
#define BRENK_ASSET(id, name) ASSET_##id,
#include "asset_list.inc"
    ASSET_COUNT
};

// How many level documents the list holds.
constexpr int LEVEL_ASSET_COUNT = 0
#define BRENK_ASSET(id, name)
#define BRENK_LEVEL(id, name) +1
#include "asset_list.inc"
    ;

Asset asset(AssetId id);

// The document of level `index`, 0 to LEVEL_ASSET_COUNT - 1, in list order.
Asset level_asset(int index);
