// level_sources.cpp: the content of the levels and the reader of their source
// form.
#include "level_sources.hpp"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace {

// The sources of every level but "THE END", the last, compiled in so that the
// tools need no files.
const char *const level_texts[] = {
#include "levels/level_0.inc"
    ,
#include "levels/level_1.inc"
    ,
#include "levels/level_2.inc"
    ,
#include "levels/level_3.inc"
    ,
#include "levels/level_4.inc"
    ,
#include "levels/level_5.inc"
    ,
#include "levels/level_6.inc"
    ,
#include "levels/level_7.inc"
    ,
#include "levels/level_8.inc"
};
static_assert(std::size(level_texts) == FINAL_LEVEL_INDEX, "a source for each level of asset_list.inc before THE END");

//----------------------------------------------------------------------------------
// The source form
//----------------------------------------------------------------------------------

// One meaningful line: its words and where it stands in the text.
struct SourceLine {
    int number = 0;
    std::vector<std::string> words;
};

struct Reader {
    LevelSource &source;
    std::string &error;
    const std::vector<SourceLine> &lines;
};

bool fail(Reader &r, const SourceLine &line, const std::string &why) {
    r.error = "line " + std::to_string(line.number) + ": " + why;
    return false;
}

// The numbers after the command word; all must be numbers, exactly `count` of
// them (or any even number when `count` is -2).
bool numbers(Reader &r, const SourceLine &line, int count, std::vector<float> &out) {
    out.clear();
    for (size_t i = 1; i < line.words.size(); ++i) {
        const char *text = line.words[i].c_str();
        char *end = nullptr;
        float value = std::strtof(text, &end);
        if (end == text || *end != '\0') return fail(r, line, "not a number: " + line.words[i]);
        out.push_back(value);
    }
    bool ok = count == -2 ? (!out.empty() && out.size() % 2 == 0) : static_cast<int>(out.size()) == count;
    if (!ok) return fail(r, line, "wrong number of values for " + line.words[0]);
    return true;
}

int whole(float value) { return static_cast<int>(value); }

// Reads lines [first, last) with everything shifted by (dx, dy).
bool read_lines(Reader &r, size_t first, size_t last, float dx, float dy) {
    Level &level = r.source.level;
    std::vector<float> v;
    for (size_t i = first; i < last; ++i) {
        const SourceLine &line = r.lines[i];
        const std::string &word = line.words[0];
        if (word == "repeat") {
            // repeat N DX DY ... end: the enclosed lines N times, each copy shifted by (DX, DY).
            if (!numbers(r, line, 3, v)) return false;
            int depth = 1;
            size_t close = i + 1;
            for (; close < last; ++close) {
                if (r.lines[close].words[0] == "repeat") ++depth;
                if (r.lines[close].words[0] == "end" && --depth == 0) break;
            }
            if (close == last) return fail(r, line, "repeat without end");
            for (int k = 0; k < whole(v[0]); ++k) {
                if (!read_lines(r, i + 1, close, dx + v[1] * k, dy + v[2] * k)) return false;
            }
            i = close;
        } else if (word == "end") {
            return fail(r, line, "end without repeat");
        } else if (word == "start") {
            if (!numbers(r, line, 2, v)) return false;
            level.start = Vector2{v[0] + dx, v[1] + dy};
        } else if (word == "finish") {
            if (!numbers(r, line, 4, v)) return false;
            level.finish = Rectangle{v[0] + dx, v[1] + dy, v[2], v[3]};
        } else if (word == "block" || word == "lava") {
            // block|lava X Y W H: one collider or one lava rectangle.
            if (!numbers(r, line, 4, v)) return false;
            (word == "block" ? level.colliders : level.lava).push_back(Rectangle{v[0] + dx, v[1] + dy, v[2], v[3]});
        } else if (word == "stairs" || word == "pools") {
            // stairs|pools X Y W H N DX DY: N rectangles of W x H, each DX, DY from the one before.
            if (!numbers(r, line, 7, v)) return false;
            auto &into = word == "stairs" ? level.colliders : level.lava;
            for (int k = 0; k < whole(v[4]); ++k) {
                into.push_back(Rectangle{v[0] + dx + v[5] * k, v[1] + dy + v[6] * k, v[2], v[3]});
            }
        } else if (word == "row") {
            // row X Y W H N: N colliders of W x H side by side, a floor in pieces.
            if (!numbers(r, line, 5, v)) return false;
            for (int k = 0; k < whole(v[4]); ++k) {
                level.colliders.push_back(Rectangle{v[0] + dx + v[2] * k, v[1] + dy, v[2], v[3]});
            }
        } else if (word == "stack") {
            // stack X Y W H N: N colliders of W x H one below the other, a wall in pieces.
            if (!numbers(r, line, 5, v)) return false;
            for (int k = 0; k < whole(v[4]); ++k) {
                level.colliders.push_back(Rectangle{v[0] + dx, v[1] + dy + v[3] * k, v[2], v[3]});
            }
        } else if (word == "spikes") {
            // spikes X Y N STEP H: N spikes of height H standing on the line y = Y,
            // apexes at X, X + STEP, ...; apex first, then the left and right base corners.
            if (!numbers(r, line, 5, v)) return false;
            for (int k = 0; k < whole(v[2]); ++k) {
                float x = v[0] + dx + v[3] * k, base = v[1] + dy;
                level.spikes.push_back(Spike{{x, base - v[4]}, {x - 10, base}, {x + 10, base}});
            }
        } else if (word == "route") {
            // route X Y [X Y ...]: waypoints of the body's path, in order.
            if (!numbers(r, line, -2, v)) return false;
            for (size_t k = 0; k < v.size(); k += 2) r.source.route.push_back(Vector2{v[k] + dx, v[k + 1] + dy});
        } else {
            return fail(r, line, "unknown command: " + word);
        }
    }
    return true;
}

//----------------------------------------------------------------------------------
// "THE END"
//----------------------------------------------------------------------------------

// A tower to climb, no hazards.
LevelSource final_level() {
    LevelSource source;
    Level &level = source.level;
    const Rectangle first_colliders[20] = {
        {-571.05090332f, 1257.82946777f, 1115.0f, 755.0f},  {372.35430908f, 1699.54663086f, 1115.0f, 755.0f},
        {685.75561523f, 1072.71899414f, 875.0f, 445.0f},    {685.75561523f, 632.56311035f, 875.0f, 445.0f},
        {685.75561523f, 192.41076660f, 875.0f, 445.0f},     {685.75561523f, -249.28582764f, 875.0f, 445.0f},
        {-607.82379150f, 580.05212402f, 1155.0f, 790.0f},   {-597.64782715f, 6.75979614f, 1155.0f, 790.0f},
        {-574.31311035f, -568.27520752f, 1155.0f, 790.0f},  {-574.31311035f, -1284.98339844f, 1155.0f, 790.0f},
        {-574.31311035f, -2068.40356445f, 1155.0f, 790.0f}, {642.59057617f, -951.41302490f, 1155.0f, 790.0f},
        {642.59057617f, -1733.15063477f, 1155.0f, 790.0f},  {481.57629395f, -2512.67187500f, 1155.0f, 790.0f},
        {-664.22534180f, 1934.73852539f, 1155.0f, 790.0f},  {1351.13098145f, 1663.77685547f, 1155.0f, 790.0f},
        {1792.85742188f, 1480.40673828f, 1155.0f, 790.0f},  {2226.22119141f, 1230.38977051f, 1155.0f, 790.0f},
        {2826.49169922f, 1035.84399414f, 1155.0f, 790.0f},  {3541.40136719f, 839.09155273f, 630.0f, 335.0f},
    };
    // The right-hand tower: nineteen blocks of 1110 x 705 stacked upward.
    const float tower_y[19] = {
        -2331.53320312f,  -2998.29736328f,  -3673.38134766f,  -4324.25292969f,  -4991.23779297f,
        -5641.32470703f,  -6308.11816406f,  -6943.01611328f,  -7559.80371094f,  -8202.05859375f,
        -8818.83007812f,  -9418.88183594f,  -10002.27050781f, -10585.64941406f, -11202.43164062f,
        -11802.50781250f, -12419.24121094f, -13044.54589844f, -13619.61425781f,
    };
    level.colliders.assign(std::begin(first_colliders), std::end(first_colliders));
    for (float y : tower_y) level.colliders.push_back(Rectangle{1540.65917969f, y, 1110.0f, 705.0f});
    level.finish = Rectangle{4171.62744141f, -1103.12500000f, 455.0f, 3750.0f};
    level.start = Vector2{626.48730469f, 933.23657227f};
    // Down the steps to the right, into the tall finish.
    source.route = {{626.5f, 1220.0f}, {1500.0f, 1600.0f}, {2500.0f, 1150.0f}, {3700.0f, 780.0f}, {4300.0f, 780.0f}};
    return source;
}

LevelSource authored_source(int index) {
    if (index == FINAL_LEVEL_INDEX) return final_level();
    LevelSource source;
    std::string error;
    if (!read_level_source(level_texts[index], source, error)) {
        std::fprintf(stderr, "level %d: %s\n", index, error.c_str());
        std::abort(); // the sources are ours: a broken one is a build error
    }
    return source;
}

} // namespace

bool read_level_source(std::string_view text, LevelSource &source, std::string &error) {
    std::vector<SourceLine> lines;
    std::istringstream in{std::string(text)};
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string content = raw.substr(0, raw.find('#'));
        std::istringstream words(content);
        SourceLine line;
        line.number = number;
        for (std::string word; words >> word;) line.words.push_back(word);
        if (!line.words.empty()) lines.push_back(line);
    }
    Reader reader{source, error, lines};
    return read_lines(reader, 0, lines.size(), 0, 0);
}

Level authored_level(int index) { return authored_source(index).level; }

std::vector<Vector2> authored_route(int index) { return authored_source(index).route; }
