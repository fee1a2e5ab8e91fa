// lens_check: the fisheye shader, as the game embeds it, on the real OpenGL
// driver, against the lens formula.
//
// A 1920 x 1080 texture whose every texel holds its own coordinates goes
// through the lens with the same calls as apply_fisheye; each output pixel
// then says exactly which texel it sampled. All 2 073 600 pixels are checked
// against the formula (to within one texel: the driver's sin and atan are not
// ours), and the figures the level view relies on are printed: the centre
// enlargement, the stretch seen at the edge mid-points and at the corners.
// A second, half transparent texture shows that transparency passes through.
//
// Needs a display (Xvfb will do). Exit status: 0 pass, 1 fail, 77 no display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "raylib.h"
#include "rendering.hpp"

namespace {

constexpr int W = VIRTUAL_WIDTH;
constexpr int H = VIRTUAL_HEIGHT;
constexpr double LENS_PI = 3.14159265358979323846;

int failures = 0;

void check(bool ok, const char *what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// A texel's coordinates in its colour: x and y in 11 bits each, alpha opaque.
Color encode(int x, int y) {
    return Color{static_cast<unsigned char>(x & 0xff), static_cast<unsigned char>((x >> 8) | ((y >> 8) << 4)),
                 static_cast<unsigned char>(y & 0xff), 255};
}
void decode(Color c, int &x, int &y) {
    x = c.r | (c.g & 0x0f) << 8;
    y = c.b | (c.g >> 4) << 8;
}

// The lens formula: where the output at texture coordinate (u, v) samples the layer.
void lens(double u, double v, double &su, double &sv) {
    const double max_factor = std::sin(0.5 * static_cast<double>(LENS_APERTURE_DEGREES) * LENS_PI / 180.0);
    const double x = 2 * u - 1, y = 2 * v - 1;
    const double d = std::sqrt(x * x + y * y) * max_factor;
    const double r = std::atan2(d, std::sqrt(1 - d * d)) / LENS_PI;
    const double phi = std::atan2(y, x);
    su = 0.5 + r * std::cos(phi);
    sv = 0.5 + r * std::sin(phi);
}

// The texture coordinate of output pixel (i, j) of the read-back image. The
// image holds the target's rows bottom-up (OpenGL's order), while the lens
// quad is drawn top-down, so image row j is the quad's row H - 1 - j.
void pixel_uv(int i, int j, double &u, double &v) {
    u = (i + 0.5) / W;
    v = (H - j - 0.5) / H;
}

// The texel the formula says pixel (i, j) samples.
void expected_texel(int i, int j, int &x, int &y, double &su, double &sv) {
    double u, v;
    pixel_uv(i, j, u, v);
    lens(u, v, su, sv);
    x = static_cast<int>(std::floor(su * W));
    y = static_cast<int>(std::floor(sv * H));
}

// Draws `source` through the lens into `destination`, as apply_fisheye does.
void apply_lens(Shader shader, RenderTexture2D source, RenderTexture2D destination) {
    BeginTextureMode(destination);
    BeginShaderMode(shader);
    ClearBackground(Color{0, 0, 0, 0});
    DrawTextureV(source.texture, Vector2{0, 0}, Color{255, 255, 255, 255});
    EndShaderMode();
    EndTextureMode();
}

Image run_lens(Shader shader, RenderTexture2D source, RenderTexture2D destination, const std::vector<Color> &texels) {
    UpdateTexture(source.texture, texels.data());
    apply_lens(shader, source, destination);
    return LoadImageFromTexture(destination.texture);
}

Color pixel(const Image &image, int i, int j) { return static_cast<const Color *>(image.data)[j * W + i]; }

} // namespace

int main() {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::printf("lens check skipped: no DISPLAY\n");
        return 77;
    }
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(320, 180, "lens check");
    if (!IsWindowReady()) {
        std::printf("FAIL no window on DISPLAY=%s\n", display);
        return 1;
    }

    Shader shader = LoadShaderFromMemory(nullptr, fisheye_shader_source());
    check(IsShaderValid(shader), "the embedded shader builds on this driver");
    if (!IsShaderValid(shader)) return 1;
    RenderTexture2D source = LoadRenderTexture(W, H);
    RenderTexture2D destination = LoadRenderTexture(W, H);

    //------------------------------------------------------------------------------
    // Every pixel samples the texel the formula names
    //------------------------------------------------------------------------------

    std::vector<Color> texels(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) texels[static_cast<size_t>(y) * W + x] = encode(x, y);
    Image out = run_lens(shader, source, destination, texels);

    long exact = 0, off_by_one = 0, wrong = 0, not_opaque = 0;
    int farthest_x = 0, farthest_y = 0; // texels from the centre, as the driver sampled them
    for (int j = 0; j < H; ++j) {
        for (int i = 0; i < W; ++i) {
            int ex, ey, gx, gy;
            double su, sv;
            expected_texel(i, j, ex, ey, su, sv);
            const Color c = pixel(out, i, j);
            decode(c, gx, gy);
            farthest_x = std::max(farthest_x, std::max(gx - W / 2, W / 2 - 1 - gx));
            farthest_y = std::max(farthest_y, std::max(gy - H / 2, H / 2 - 1 - gy));
            const int err = std::max(std::abs(gx - ex), std::abs(gy - ey));
            if (c.a != 255) ++not_opaque;
            if (err == 0)
                ++exact;
            else if (err == 1)
                ++off_by_one;
            else
                ++wrong;
        }
    }
    std::printf("all %d pixels: %ld exact, %ld one texel off, %ld further off, %ld not opaque\n", W * H, exact,
                off_by_one, wrong, not_opaque);
    check(wrong == 0 && not_opaque == 0, "every pixel samples the formula's texel, give or take one");
    std::printf("farthest samples from the centre: %.4f of the width, %.4f of the height\n", (farthest_x + 1.0) / W,
                (farthest_y + 1.0) / H);
    check((farthest_x + 1.0) / W < LENS_REACH && (farthest_y + 1.0) / H < LENS_REACH,
          "no sample lies beyond LENS_REACH, which bounds the shapes the layers draw");

    //------------------------------------------------------------------------------
    // Named points
    //------------------------------------------------------------------------------

    struct Point {
        const char *name;
        int i, j;
    };
    std::vector<Point> points = {
        {"centre", 960, 540},     {"left edge mid", 0, 540},       {"right edge mid", W - 1, 540},
        {"top edge mid", 960, 0}, {"bottom edge mid", 960, H - 1}, {"corner 0,0", 0, 0},
        {"corner W,0", W - 1, 0}, {"corner 0,H", 0, H - 1},        {"corner W,H", W - 1, H - 1},
    };
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 5; ++gx) points.push_back({"grid", 96 + gx * 432, 54 + gy * 243});
    std::printf("\n%-16s %12s %22s %14s\n", "point", "pixel", "formula texel (u, v)", "shader texel");
    int point_misses = 0;
    for (const Point &p : points) {
        int ex, ey, gx, gy;
        double su, sv;
        expected_texel(p.i, p.j, ex, ey, su, sv);
        decode(pixel(out, p.i, p.j), gx, gy);
        const bool ok = std::abs(gx - ex) <= 1 && std::abs(gy - ey) <= 1;
        point_misses += !ok;
        std::printf("%-16s (%4d,%4d)  (%4d,%4d) %.4f %.4f  (%4d,%4d)%s\n", p.name, p.i, p.j, ex, ey, su, sv, gx, gy,
                    ok ? "" : "  <-- off");
    }
    std::printf("\n");
    check(point_misses == 0, "the named points sample the formula's texels");

    // Centre enlargement: 200 output pixels about the centre span how many texels?
    int x0, y0, x1, y1, tmp;
    decode(pixel(out, 860, 540), x0, tmp);
    decode(pixel(out, 1060, 540), x1, tmp);
    decode(pixel(out, 960, 640), tmp, y0);
    decode(pixel(out, 960, 440), tmp, y1);
    const double enlarge_x = 200.0 / (x1 - x0), enlarge_y = 200.0 / std::abs(y1 - y0);
    double a, b, c, d;
    lens(860.5 / W, 0.5, a, b);
    lens(1060.5 / W, 0.5, c, d);
    const double formula_x = 200.0 / ((c - a) * W);
    std::printf("centre enlargement: %.4f across, %.4f down (formula over the same span %.4f; limit %.4f)\n", enlarge_x,
                enlarge_y, formula_x, LENS_PI / (2 * std::sin(145.0 * LENS_PI / 180.0)));
    check(std::abs(enlarge_x - 2.7386) < 0.05 && std::abs(enlarge_y - 2.7386) < 0.05,
          "centre enlarged about 2.7386 times");

    // Edge mid-points: the layer is seen from 0.5 - 0.194444 to 0.5 + 0.194444.
    int lx, rx, ty, by;
    decode(pixel(out, 0, 540), lx, tmp);
    decode(pixel(out, W - 1, 540), rx, tmp);
    decode(pixel(out, 960, H - 1), tmp, ty); // image row H-1 is the top of the quad
    decode(pixel(out, 960, 0), tmp, by);
    const double left = 0.5 - (lx + 0.5) / W, right = (rx + 0.5) / W - 0.5;
    const double top = 0.5 - (ty + 0.5) / H, bottom = (by + 0.5) / H - 0.5;
    std::printf("edge mid-points sample at 0.5 -%.6f / +%.6f across, -%.6f / +%.6f down (0.194444 at the very edge)\n",
                left, right, top, bottom);
    const double texel = 1.5 / H;
    check(std::abs(left - 0.194444) < texel && std::abs(right - 0.194444) < texel && std::abs(top - 0.194444) < texel &&
              std::abs(bottom - 0.194444) < texel,
          "edge mid-points sample 0.5 +- 0.194444");

    // Corners: 0.301163 from the centre along the diagonal, in texture units.
    double corner_max = 0, corner_min = 1;
    for (auto [i, j] : {std::pair{0, 0}, std::pair{W - 1, 0}, std::pair{0, H - 1}, std::pair{W - 1, H - 1}}) {
        int cx, cy;
        decode(pixel(out, i, j), cx, cy);
        const double du = (cx + 0.5) / W - 0.5, dv = (cy + 0.5) / H - 0.5;
        const double r = std::sqrt(du * du + dv * dv);
        corner_max = std::max(corner_max, r);
        corner_min = std::min(corner_min, r);
        // Along the diagonal of texture space: |du| equals |dv|.
        if (std::abs(std::abs(du) - std::abs(dv)) > 2.0 / H) check(false, "corner sample off the diagonal");
    }
    std::printf("corners sample at %.6f to %.6f from the centre (0.301163 at the very corner)\n", corner_min,
                corner_max);
    check(std::abs(corner_min - 0.301163) < texel && std::abs(corner_max - 0.301163) < texel,
          "corners sample 0.301163 along the diagonal");

    //------------------------------------------------------------------------------
    // Transparency passes through
    //------------------------------------------------------------------------------

    // Left half of the layer opaque white, right half fully transparent.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            texels[static_cast<size_t>(y) * W + x] = x < W / 2 ? Color{255, 255, 255, 255} : Color{0, 0, 0, 0};
    Image halves = run_lens(shader, source, destination, texels);
    long opaque_ok = 0, clear_ok = 0, mismatches = 0;
    for (int j = 0; j < H; ++j) {
        for (int i = 0; i < W; ++i) {
            int ex, ey;
            double su, sv;
            expected_texel(i, j, ex, ey, su, sv);
            if (std::abs(ex - W / 2) <= 1) continue; // on the seam the driver may round either way
            const Color c = pixel(halves, i, j);
            if (ex < W / 2 && c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255)
                ++opaque_ok;
            else if (ex >= W / 2 && c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0)
                ++clear_ok;
            else
                ++mismatches;
        }
    }
    std::printf("half-transparent layer: %ld opaque and %ld transparent pixels as expected, %ld otherwise\n", opaque_ok,
                clear_ok, mismatches);
    check(mismatches == 0 && opaque_ok > 0 && clear_ok > 0, "transparent texels stay transparent, opaque stay opaque");

    UnloadImage(out);
    UnloadImage(halves);
    CloseWindow();
    std::printf("%s\n", failures == 0 ? "lens check passed" : "lens check FAILED");
    return failures == 0 ? 0 : 1;
}
