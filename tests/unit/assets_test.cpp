// The embedded files: the headers the loaders rely on, and the clips as generated.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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

// The renderer hands the shader's text to the driver as a C string: the text
// has to be whole up to its terminating zero, and a GLSL 330 program.
TEST(Assets, ShaderIsAGlslProgramUsableAsACString) {
    Asset shader = asset(ASSET_FISHEYE_SHADER);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(shader.data)), shader.size);
    EXPECT_TRUE(shader.text().starts_with("#version 330\n"));
    EXPECT_NE(shader.text().find("void main()"), std::string_view::npos);
}

// The game plays the embedded clips: they are the generator's files byte for
// byte (their layout and marks: sound_clips_test.cpp).
TEST(Assets, SoundClipsAreTheGeneratedFiles) {
    struct Clip {
        AssetId id;
        const char *name;
    } clips[] = {
#define BRENK_ASSET(id, name)
#define BRENK_SOUND(id, name) {ASSET_##id, #name},
#include "asset_list.inc"
    };
    for (const Clip &clip : clips) {
        std::ifstream file(std::string(BRENK_SOUND_DIR) + "/" + clip.name + ".wav", std::ios::binary);
        const std::string generated((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Asset embedded = asset(clip.id);
        EXPECT_TRUE(generated.size() > 44 && embedded.text() == generated)
            << clip.name << ": " << embedded.size << " bytes embedded, " << generated.size() << " generated";
    }
}

} // namespace
