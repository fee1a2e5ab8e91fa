// assets.hpp: the files built into the executable.
//
// The build embeds each file with the assembler's .incbin (CMakeLists.txt
// writes embed.S from asset_list.inc); every asset is followed by one zero byte that is not
// part of its size, so text assets can be used as C strings.
#pragma once

#include <cstddef>
#include <string_view>

struct Asset {
    const unsigned char *data;
    size_t size;

    std::string_view text() const { return {reinterpret_cast<const char *>(data), size}; }
};

enum AssetId : int {
    ASSET_LEVEL_0,
    ASSET_LEVEL_1,
    ASSET_LEVEL_2,
    ASSET_LEVEL_3,
    ASSET_LEVEL_4,
    ASSET_LEVEL_5,
    ASSET_LEVEL_6,
    ASSET_LEVEL_7,
    ASSET_LEVEL_8,
    ASSET_LEVEL_9,
    ASSET_TITLE_MUSIC,
    ASSET_MENU_MUSIC,
    ASSET_CONTACT_SOUND,
    ASSET_SPIKE_SOUND,
    ASSET_LAVA_SOUND,
    ASSET_ENDING_MUSIC,
    ASSET_ICON,
    ASSET_FISHEYE_SHADER,
    ASSET_COUNT
};

Asset asset(AssetId id);
