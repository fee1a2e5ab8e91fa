// map.cpp: level maps as PNG files: the whole level scaled to fit, drawn
// pixel by pixel into memory and written with zlib.
#include "map.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

// Turns a level and a set of paths into one picture: it finds the bounds of everything to be
// shown, sizes a Canvas from them, paints the shapes and packs the pixels into a PNG. The drawing
// helpers take world coordinates and convert them through the canvas's scale and origin, so both
// must be set, and the pixels allocated, before the first shape. Shapes overwrite what is beneath
// them without blending, so the order of the calls is the layering.
constexpr int MAX_SIDE = 3000;   // pixels, the longer side of a map
constexpr float MARGIN = 200.0f; // world units around everything drawn

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour BACKGROUND{24, 24, 32};
constexpr Colour COLLIDER{170, 170, 184};
constexpr Colour LAVA{235, 90, 20};
constexpr Colour SPIKE{255, 40, 80};
constexpr Colour FINISH{255, 203, 0};
constexpr Colour START{60, 220, 90};
constexpr Colour PATH{0, 200, 255};

struct Canvas {
    int width = 0, height = 0;
    float scale = 1;      // pixels per world unit
    Vector2 origin{0, 0}; // the world point at pixel (0, 0)
    std::vector<Colour> pixels;

    void put(int x, int y, Colour c) {
        // The bounds test lets shapes run off the canvas. Without it x == width would land on the
        // first pixel of the next row.
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    float px(float world_x) const { return (world_x - origin.x) * scale; }
    float py(float world_y) const { return (world_y - origin.y) * scale; }
};

// Every pixel whose centre lies in the rectangle, and at least one.
void fill_rectangle(Canvas &canvas, const Rectangle &r, Colour c) {
    // Floor and ceil widen the span to the pixels the rectangle touches: edges at 10.7 and 12.2
    // give x0 = 10 and x1 = 13, so columns 10 to 12 are painted.
    int x0 = static_cast<int>(std::floor(canvas.px(r.x))), x1 = static_cast<int>(std::ceil(canvas.px(r.x + r.width)));
    int y0 = static_cast<int>(std::floor(canvas.py(r.y))), y1 = static_cast<int>(std::ceil(canvas.py(r.y + r.height)));
    for (int y = y0; y < std::max(y1, y0 + 1); ++y)
        for (int x = x0; x < std::max(x1, x0 + 1); ++x) canvas.put(x, y, c);
}

void outline_rectangle(Canvas &canvas, const Rectangle &r, Colour c) {
    int x0 = static_cast<int>(canvas.px(r.x)), x1 = static_cast<int>(canvas.px(r.x + r.width));
    int y0 = static_cast<int>(canvas.py(r.y)), y1 = static_cast<int>(canvas.py(r.y + r.height));
    // The second pass moves each edge one pixel inward, so the border is two pixels thick without
    // growing past the rectangle.
    for (int t = 0; t < 2; ++t) {
        for (int x = x0; x <= x1; ++x) {
            canvas.put(x, y0 + t, c);
            canvas.put(x, y1 - t, c);
        }
        for (int y = y0; y <= y1; ++y) {
            canvas.put(x0 + t, y, c);
            canvas.put(x1 - t, y, c);
        }
    }
}

void fill_spike(Canvas &canvas, const Spike &s, Colour c) {
    // Apex above a horizontal base: each pixel row is a span that narrows upward.
    float apex_x = canvas.px(s.p1.x), apex_y = canvas.py(s.p1.y);
    // The span is centred on p1.x; p2 and p3 give only its width, and p2.y alone sets the base. p2
    // must be the left corner, since a negative half paints nothing.
    float base_y = canvas.py(s.p2.y), half = (canvas.px(s.p3.x) - canvas.px(s.p2.x)) / 2;
    int top = static_cast<int>(std::floor(apex_y)), bottom = static_cast<int>(std::ceil(base_y));
    for (int y = top; y <= std::max(bottom, top); ++y) {
        // Share of the full width at the row's centre. With apex_y 10, base_y 20 and half 6, row
        // 12 gives f = 0.25, so the span reaches 1.5 pixels to each side. A spike without height
        // takes 1 and avoids dividing by zero.
        float f = base_y > apex_y ? std::clamp((y + 0.5f - apex_y) / (base_y - apex_y), 0.0f, 1.0f) : 1.0f;
        int x0 = static_cast<int>(std::floor(apex_x - half * f)), x1 = static_cast<int>(std::floor(apex_x + half * f));
        for (int x = x0; x <= x1; ++x) canvas.put(x, y, c);
    }
}

// The radius is in pixels, not world units, so the marker keeps its size at every scale.
void fill_disc(Canvas &canvas, Vector2 centre, int radius, Colour c) {
    int cx = static_cast<int>(canvas.px(centre.x)), cy = static_cast<int>(canvas.py(centre.y));
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius) canvas.put(cx + x, cy + y, c);
}

void draw_line(Canvas &canvas, Vector2 a, Vector2 b, Colour c) {
    float x0 = canvas.px(a.x), y0 = canvas.py(a.y), x1 = canvas.px(b.x), y1 = canvas.py(b.y);
    // One step more than the longer axis needs keeps samples less than a pixel apart, so the line
    // has no gaps, and keeps steps above zero when both ends coincide.
    int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        int x = static_cast<int>(x0 + (x1 - x0) * t), y = static_cast<int>(y0 + (y1 - y0) * t);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) canvas.put(x + dx, y + dy, c);
    }
}

//----------------------------------------------------------------------------------
// PNG
//----------------------------------------------------------------------------------

void put_u32(std::string &out, uint32_t v) {
    // PNG stores integers with the highest byte first: 3000 becomes 00 00 0B B8.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The length counts the data alone, while the checksum covers type and data. The type must have
// four characters, as that many are read.
void put_chunk(std::string &out, const char *type, const std::string &data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put_u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()), body.size())));
}

bool write_png(const Canvas &canvas, const std::string &path) {
    std::string raw; // each row: filter byte 0, then RGB
    raw.reserve(static_cast<size_t>(canvas.height) * (canvas.width * 3 + 1));
    for (int y = 0; y < canvas.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < canvas.width; ++x) {
            const Colour &c = canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
            raw.push_back(static_cast<char>(c.r));
            raw.push_back(static_cast<char>(c.g));
            raw.push_back(static_cast<char>(c.b));
        }
    }
    // packed_size goes in as the buffer's capacity and comes back as the length used; the resize
    // below then cuts off the unused tail.
    uLongf packed_size = compressBound(raw.size());
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packed_size, reinterpret_cast<const Bytef *>(raw.data()),
                  raw.size(), 9) != Z_OK)
        return false;
    packed.resize(packed_size);

    std::string header;
    put_u32(header, static_cast<uint32_t>(canvas.width));
    put_u32(header, static_cast<uint32_t>(canvas.height));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", "");
    std::ofstream file(path, std::ios::binary);
    file << png;
    return static_cast<bool>(file);
}

// The kinds of hazard in the order they are drawn: spikes over lava.
constexpr HazardKind HAZARD_DRAWING_ORDER[] = {HazardKind::lava, HazardKind::spike};
// A new kind of hazard stops the build here until it gets a place above. Only the counts are
// compared, not the entries.
static_assert(std::size(HAZARD_DRAWING_ORDER) == std::size(HAZARD_KINDS), "every kind of hazard has its place");

// Every hazard of the kind, in the kind's colour.
void fill_hazards(Canvas &canvas, const Level &level, HazardKind kind) {
    switch (kind) {
    case HazardKind::spike:
        for (const Spike &s : level.spikes) fill_spike(canvas, s, SPIKE);
        return;
    case HazardKind::lava:
        for (const Rectangle &r : level.lava) fill_rectangle(canvas, r, LAVA);
        return;
    }
}

} // namespace

bool write_level_map(const Level &level, const std::vector<std::vector<Vector2>> &paths, const std::string &path) {
    // Starting from the level's start gives finite bounds even when there are no colliders,
    // hazards or paths.
    float left = level.start.x, right = level.start.x, top = level.start.y, bottom = level.start.y;
    auto include = [&](float x, float y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    auto include_rectangle = [&](const Rectangle &r) {
        include(r.x, r.y);
        include(r.x + r.width, r.y + r.height);
    };
    for (const Rectangle &r : level.colliders) include_rectangle(r);
    for (HazardKind kind : HAZARD_KINDS) {
        switch (kind) {
        case HazardKind::spike:
            for (const Spike &s : level.spikes)
                include(s.p1.x, s.p1.y), include(s.p3.x, s.p3.y), include(s.p2.x, s.p2.y);
            break;
        case HazardKind::lava:
            for (const Rectangle &r : level.lava) include_rectangle(r);
            break;
        }
    }
    include_rectangle(level.finish);
    for (const auto &p : paths)
        for (Vector2 v : p) include(v.x, v.y);
    // The margin also makes each side at least 400 units long, so the scale below never divides by
    // zero.
    left -= MARGIN, top -= MARGIN, right += MARGIN, bottom += MARGIN;

    Canvas canvas;
    // Bounds of 6000 by 3000 units give a scale of 0.5 and a map of 3000 by 1500 pixels. Small
    // levels are enlarged by the same rule.
    canvas.scale = MAX_SIDE / std::max(right - left, bottom - top);
    canvas.origin = Vector2{left, top};
    canvas.width = std::max(1, static_cast<int>(std::ceil((right - left) * canvas.scale)));
    canvas.height = std::max(1, static_cast<int>(std::ceil((bottom - top) * canvas.scale)));
    canvas.pixels.assign(static_cast<size_t>(canvas.width) * canvas.height, BACKGROUND);

    for (const Rectangle &r : level.colliders) fill_rectangle(canvas, r, COLLIDER);
    for (HazardKind kind : HAZARD_DRAWING_ORDER) fill_hazards(canvas, level, kind);
    outline_rectangle(canvas, level.finish, FINISH);
    // Segments join neighbouring points, so a path with fewer than two points draws nothing.
    for (const auto &p : paths)
        for (size_t i = 1; i < p.size(); ++i) draw_line(canvas, p[i - 1], p[i], PATH);
    // Drawn last so that a path leaving the start does not cover the marker.
    fill_disc(canvas, level.start, 5, START);
    return write_png(canvas, path);
}
