// levels.cpp: the level table, the default level, and the document reader and writer.
#include "levels.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "json.hpp"

#include "assets.hpp"
#include "save.hpp"

//----------------------------------------------------------------------------------
// The table
//----------------------------------------------------------------------------------

// Seconds to beat, by level; the final level has none.
constexpr double PASS_TIMES[] = {5.16, 6.51, 3.57, 14.8, 24.6, 37.3, 48.8, 22.8, 84.0, 0};
// level_table indexes PASS_TIMES by level number, so a shorter array would be read past its end
// there. Adding or removing a level means editing both in step.
static_assert(std::size(PASS_TIMES) == LEVEL_COUNT, "a pass time for each level of asset_list.inc");

// The rows are built on the first call and kept in a static, so the returned pointer stays valid
// and later calls cost nothing. It points at LEVEL_COUNT rows in level order.
const LevelEntry *level_table() {
    static const std::array<LevelEntry, LEVEL_COUNT> table = [] {
        std::array<LevelEntry, LEVEL_COUNT> rows{};
        // Row i takes codes i and i + 1, so neighbouring rows share a code and progress_codes must
        // hold LEVEL_COUNT + 1 entries.
        for (int i = 0; i < LEVEL_COUNT; ++i)
            rows[i] = LevelEntry{level_asset(i).text(), progress_codes[i], progress_codes[i + 1], PASS_TIMES[i]};
        return rows;
    }();
    return table.data();
}

// One platform and no hazards. The start's x of 960 is the middle of the platform, 710 + 500 / 2,
// and the finish has no size.
Level default_level() {
    Level level;
    level.colliders.push_back(Rectangle{710, 1740, 500, 100});
    level.finish = Rectangle{0, 0, 0, 0};
    level.start = Vector2{960, 540};
    return level;
}

bool is_final_level(const LevelEntry &entry) { return entry.unlock_code == FINAL_LEVEL_CODE; }

size_t hazard_count(const Level &level, HazardKind kind) {
    switch (kind) {
    case HazardKind::spike: return level.spikes.size();
    case HazardKind::lava: return level.lava.size();
    }
    // Reached only by a value that matches neither case.
    return 0;
}

//----------------------------------------------------------------------------------
// Reading
//----------------------------------------------------------------------------------

using nlohmann::json;

// The size is tested before the elements are indexed. When y fails, x has already been written, so
// a caller must drop `out` on false.
static bool read_point(const json &value, Vector2 &out) {
    return value.is_array() && value.size() == 2 && json_to_f32(value[0], out.x) && json_to_f32(value[1], out.y);
}

// All four keys must be present; other keys are ignored. Negative sides are accepted here, and
// shape_boxes sorts the edges out later.
static bool read_rectangle(const json &value, Rectangle &out) {
    if (!value.is_object()) return false;
    auto x = value.find("x"), y = value.find("y"), w = value.find("width"), h = value.find("height");
    if (x == value.end() || y == value.end() || w == value.end() || h == value.end()) return false;
    return json_to_f32(*x, out.x) && json_to_f32(*y, out.y) && json_to_f32(*w, out.width) &&
           json_to_f32(*h, out.height);
}

static bool read_rectangles(const json &value, std::vector<Rectangle> &out) {
    if (!value.is_array()) return false;
    out.reserve(value.size());
    for (const json &element : value) {
        Rectangle rec;
        // One bad element fails the whole list, with the earlier ones left in `out`; parse_level
        // reads into a Level it then discards.
        if (!read_rectangle(element, rec)) return false;
        out.push_back(rec);
    }
    return true;
}

static bool read_spikes(const json &value, std::vector<Spike> &out) {
    if (!value.is_array()) return false;
    out.reserve(value.size());
    for (const json &element : value) {
        if (!element.is_object()) return false;
        auto p1 = element.find("p1"), p2 = element.find("p2"), p3 = element.find("p3");
        if (p1 == element.end() || p2 == element.end() || p3 == element.end()) return false;
        Spike spike;
        if (!read_point(*p1, spike.p1) || !read_point(*p2, spike.p2) || !read_point(*p3, spike.p3)) return false;
        out.push_back(spike);
    }
    return true;
}

namespace {

// Edges in doubles, which hold each float exactly, so comparing them gives the same answer as
// comparing the floats.
struct Box {
    double left, top, right, bottom;
};

// The box drawn for each shape (a rectangle's far edges as the float sums it
// is drawn with), whatever the signs of its sides.
std::vector<Box> shape_boxes(const Level &level) {
    std::vector<Box> boxes;
    boxes.reserve(level.spikes.size() + level.lava.size() + level.colliders.size());
    for (const Spike &s : level.spikes) {
        const SpikeBounds b = spike_bounds(s);
        boxes.push_back(Box{b.left, b.top, b.right, b.bottom});
    }
    for (const std::vector<Rectangle> *list : {&level.lava, &level.colliders})
        for (const Rectangle &r : *list) {
            // Summed as a float on purpose: at x = 16777216 a width of 1 is lost in rounding, and
            // the box then has no width, just as drawn.
            const float far_x = r.x + r.width, far_y = r.y + r.height; // as DrawRectangleRec sums them
            const double x0 = r.x, x1 = far_x, y0 = r.y, y1 = far_y;
            // With x = 10 and width = -4 the far edge is 6, so the box runs from 6 to 10.
            boxes.push_back(Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
        }
    return boxes;
}

// Range additions and the largest value over n slots (a segment tree).
struct MaxTree {
    size_t n;
    // `add` holds what was added to a node's whole range and is never pushed down to its children.
    // The children's `best` therefore lacks it, and a node's own `best` puts it back.
    std::vector<int> best, add; // best: the largest value below a node, its own addition included
    explicit MaxTree(size_t size) : n(size), best(4 * size + 4, 0), add(4 * size + 4, 0) {}
    // Adds `delta` to slots [from, to). Depth is bounded by log2(n).
    void range_add(size_t from, size_t to, int delta, size_t node, size_t low, size_t high) {
        if (to <= low || high <= from) return;
        // The range covers this node whole, so the walk stops here. A single slot is either
        // covered or missed, so a leaf is never split.
        if (from <= low && high <= to) {
            best[node] += delta;
            add[node] += delta;
            return;
        }
        const size_t mid = (low + high) / 2;
        range_add(from, to, delta, 2 * node, low, mid);
        range_add(from, to, delta, 2 * node + 1, mid, high);
        // The children may have changed, so the maximum is rebuilt on the way up; best[1] is then
        // the largest value over all slots.
        best[node] = add[node] + std::max(best[2 * node], best[2 * node + 1]);
    }
    void range_add(size_t from, size_t to, int delta) {
        if (from < to) range_add(from, to, delta, 1, 0, n);
    }
};

} // namespace

// Two boxes show the path: A spans 0 to 10 and B spans 5 to 15, both ways. The rows are 0, 5, 10,
// 15; A holds slots 0 and 1, B slots 1 and 2. At x = 5 slot 1 reaches 2, and at x = 10 A leaves
// again, so the answer is 2.
int deepest_overlap(const Level &level) {
    const std::vector<Box> boxes = shape_boxes(level);
    if (boxes.empty()) return 0;
    // Sweep from left to right over the boxes' left and right edges; along
    // the sweep, each box holds the slots of its rows [top, bottom).
    std::vector<double> rows;
    rows.reserve(2 * boxes.size());
    for (const Box &b : boxes) {
        rows.push_back(b.top);
        rows.push_back(b.bottom);
    }
    // Slot i stands for the strip from rows[i] to rows[i + 1]. No box begins or ends inside a
    // strip, so one count per slot is enough.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    auto row = [&](double y) {
        // Each y looked up is itself in `rows`, so the search lands on it exactly.
        return static_cast<size_t>(std::lower_bound(rows.begin(), rows.end(), y) - rows.begin());
    };
    struct Edge {
        double x;
        int delta; // -1 where a box ends, +1 where one begins: ends first, as a box holds its left edge only
        size_t from, to;
    };
    std::vector<Edge> edges;
    edges.reserve(2 * boxes.size());
    for (const Box &b : boxes) {
        if (!(b.left < b.right) || !(b.top < b.bottom)) continue; // covers no point
        edges.push_back(Edge{b.left, +1, row(b.top), row(b.bottom)});
        // The same slots as the +1 edge, so this takes back precisely what that one added.
        edges.push_back(Edge{b.right, -1, row(b.top), row(b.bottom)});
    }
    // Edges of one x must end up side by side, since the loop below reads the depth only after the
    // last of them. Boxes that merely touch, 0 to 5 and 5 to 9 on the same rows, count as 1.
    std::sort(edges.begin(), edges.end(),
              [](const Edge &a, const Edge &b) { return a.x < b.x || (a.x == b.x && a.delta < b.delta); });
    MaxTree tree(rows.size());
    int deepest = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        tree.range_add(edges[i].from, edges[i].to, edges[i].delta);
        // Once every edge at this x is in, the slots hold the depth just right of it.
        if (i + 1 == edges.size() || edges[i + 1].x != edges[i].x) deepest = std::max(deepest, tree.best[1]);
    }
    return deepest;
}

std::string level_refusal(const Level &level) {
    const size_t shapes = level.spikes.size() + level.lava.size() + level.colliders.size();
    // Tested before the overlap, so the sweep runs only on a bounded number of shapes. Exactly the
    // maximum is still accepted, here and below.
    if (shapes > MAX_LEVEL_SHAPES)
        return "holds " + std::to_string(shapes) + " shapes; a level may hold at most " +
               std::to_string(MAX_LEVEL_SHAPES);
    const int deepest = deepest_overlap(level);
    if (deepest > MAX_SHAPES_OVER_ONE_POINT)
        return "piles " + std::to_string(deepest) + " shapes over one point; a level may pile at most " +
               std::to_string(MAX_SHAPES_OVER_ONE_POINT);
    // An empty text means the level is accepted; parse_level relies on that.
    return "";
}

bool parse_level(std::string_view document, Level &level) {
    std::string why;
    return parse_level(document, level, why);
}

// On false, `why` is filled only when the document was read in full but refused for its size or
// its piling; for text that is no level it stays empty.
bool parse_level(std::string_view document, Level &level, std::string &why) {
    why.clear();
    json doc = read_json(document);
    if (doc.is_discarded() || !doc.is_object()) return false;
    auto spikes = doc.find("spikes"), lava = doc.find("lava"), colliders = doc.find("colliders"),
         finish = doc.find("finish"), start = doc.find("start");
    if (spikes == doc.end() || lava == doc.end() || colliders == doc.end() || finish == doc.end() || start == doc.end())
        return false;
    // Built aside and swapped in whole, so a half-read document changes nothing.
    Level next;
    if (!read_spikes(*spikes, next.spikes) || !read_rectangles(*lava, next.lava) ||
        !read_rectangles(*colliders, next.colliders) || !read_rectangle(*finish, next.finish) ||
        !read_point(*start, next.start))
        return false;
    why = level_refusal(next);
    if (!why.empty()) return false;
    level = std::move(next);
    return true;
}

//----------------------------------------------------------------------------------
// Writing
//----------------------------------------------------------------------------------

namespace {

// Builds the pretty form: one tab per level, CR LF line ends.
struct LevelWriter {
    std::string out;

    // The caller decides on the comma, as JSON allows none after the last item of a list or
    // object.
    void line(int depth, const std::string &text, bool comma) {
        out.append(static_cast<size_t>(depth), '\t');
        out += text;
        if (comma) out += ',';
        out += "\r\n";
    }
    static std::string key(const char *name) { return std::string("\"") + name + "\": "; }

    void number(int depth, float value, bool comma) { line(depth, format_f32(value), comma); }

    void point(int depth, const char *name, Vector2 p, bool comma) {
        // Elements of an array have no key, so a null name writes the bracket alone.
        line(depth, name ? key(name) + "[" : "[", false);
        number(depth + 1, p.x, true);
        number(depth + 1, p.y, false);
        line(depth, "]", comma);
    }

    void rectangle(int depth, const char *name, Rectangle r, bool comma) {
        line(depth, name ? key(name) + "{" : "{", false);
        line(depth + 1, key("x") + format_f32(r.x), true);
        line(depth + 1, key("y") + format_f32(r.y), true);
        line(depth + 1, key("width") + format_f32(r.width), true);
        line(depth + 1, key("height") + format_f32(r.height), false);
        line(depth, "}", comma);
    }

    // An empty array is "[", two line ends, then "]" at the array's indentation.
    void empty_array(int depth, const char *name, bool comma) {
        // Written by hand because line() would end the line once only. At depth 1 an empty "lava"
        // becomes a tab, the key and "[", a blank line, then a tab and "],".
        out.append(static_cast<size_t>(depth), '\t');
        out += key(name) + "[\r\n\r\n";
        line(depth, "]", comma);
    }

    void rectangles(int depth, const char *name, const std::vector<Rectangle> &list) {
        if (list.empty()) return empty_array(depth, name, true);
        line(depth, key(name) + "[", false);
        for (size_t i = 0; i < list.size(); ++i) rectangle(depth + 1, nullptr, list[i], i + 1 < list.size());
        // The comma is fixed, so another key must follow each list; in write_level the finish and
        // start do.
        line(depth, "]", true);
    }

    void spikes(int depth, const std::vector<Spike> &list) {
        if (list.empty()) return empty_array(depth, "spikes", true);
        line(depth, key("spikes") + "[", false);
        for (size_t i = 0; i < list.size(); ++i) {
            line(depth + 1, "{", false);
            point(depth + 2, "p1", list[i].p1, true);
            point(depth + 2, "p2", list[i].p2, true);
            point(depth + 2, "p3", list[i].p3, false);
            line(depth + 1, "}", i + 1 < list.size());
        }
        line(depth, "]", true);
    }
};

} // namespace

// The start is written last and so without a comma; a key added after it would have to change
// that. parse_level finds keys by name, so their order matters only to the text.
std::string write_level(const Level &level) {
    LevelWriter w;
    w.line(0, "{", false);
    w.spikes(1, level.spikes);
    w.rectangles(1, "lava", level.lava);
    w.rectangles(1, "colliders", level.colliders);
    w.rectangle(1, "finish", level.finish, true);
    w.point(1, "start", level.start, false);
    w.out += "}"; // no line end after the final brace
    return w.out;
}
