// The embedded files: exact sizes and the headers the loaders rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "assets.hpp"

namespace {

uint32_t big_endian_u32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST(Assets, IconIsA124By121RgbaPngOf876Bytes) {
    Asset icon = asset(ASSET_ICON);
    ASSERT_EQ(icon.size, 876u);
    EXPECT_EQ(std::memcmp(icon.data, "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(icon.data + 12, "IHDR", 4), 0);
    EXPECT_EQ(big_endian_u32(icon.data + 16), 124u);
    EXPECT_EQ(big_endian_u32(icon.data + 20), 121u);
    EXPECT_EQ(icon.data[24], 8); // bit depth
    EXPECT_EQ(icon.data[25], 6); // RGBA
}

TEST(Assets, ShaderIsThe918ByteTextEndingInABrace) {
    Asset shader = asset(ASSET_FISHEYE_SHADER);
    ASSERT_EQ(shader.size, 918u);
    EXPECT_TRUE(shader.text().starts_with("#version 330\n\nprecision mediump float;\n"));
    EXPECT_EQ(shader.text().back(), '}');
    EXPECT_EQ(shader.data[shader.size], 0); // usable as a C string
}

TEST(Assets, SoundClipsHaveTheirExactLengths) {
    struct {
        AssetId id;
        size_t length;
    } clips[] = {{ASSET_TITLE_MUSIC, 910868}, {ASSET_MENU_MUSIC, 2024098}, {ASSET_CONTACT_SOUND, 25952},
                 {ASSET_SPIKE_SOUND, 9246},   {ASSET_LAVA_SOUND, 870334},  {ASSET_ENDING_MUSIC, 9664894}};
    for (auto &clip : clips) {
        Asset a = asset(clip.id);
        EXPECT_EQ(a.size, clip.length) << clip.id;
        EXPECT_EQ(std::memcmp(a.data, "RIFF", 4), 0) << clip.id;
    }
}

} // namespace
