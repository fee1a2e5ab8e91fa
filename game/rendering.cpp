// rendering.cpp: the level view.
#include "rendering.hpp"

#include "assets.hpp"
#include "shell.hpp"

const char *fisheye_shader_source() { return reinterpret_cast<const char *>(asset(ASSET_FISHEYE_SHADER).data); }

void render_layers(Game &) {}
void compose_level_view(Game &) { plat_clear_background(Color{0, 0, 0, 255}); }
