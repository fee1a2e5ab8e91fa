// Levels: the table, the default level, the document reader and writer, and
// the embedded documents.
#include <gtest/gtest.h>

#include "assets.hpp"
#include "level_sources.hpp"
#include "levels.hpp"
#include "save.hpp"

namespace {

// Passing level N stores the progress that unlocks level N + 1; the final level
// alone has no pass time.
TEST(LevelTable, PassingALevelUnlocksTheNext) {
    // Each entry must chain to its neighbour: level 3 opens with a code of progress 3 and rewards
    // a code of progress 4, which is what level 4 asks for. The last entry rewards progress
    // LEVEL_COUNT, one past the last index.
    const LevelEntry *table = level_table();
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        EXPECT_EQ(progress_index(table[i].unlock_code), i);
        EXPECT_EQ(progress_index(table[i].reward_code), i + 1);
        EXPECT_EQ(is_final_level(table[i]), i == FINAL_LEVEL_INDEX);
        EXPECT_EQ(table[i].pass_time > 0, i != FINAL_LEVEL_INDEX);
        // The asset id is found by adding i to the first level's id, so the ids of the level
        // documents must stay consecutive and in level order.
        EXPECT_EQ(table[i].document, asset(static_cast<AssetId>(ASSET_LEVEL_0 + i)).text());
    }
    EXPECT_FALSE(is_final_level(LevelEntry{})); // before any level is started
}

TEST(DefaultLevel, IsOneFloorUnderTheStart) {
    Level level = default_level();
    EXPECT_TRUE(level.spikes.empty());
    EXPECT_TRUE(level.lava.empty());
    // ASSERT rather than EXPECT, because the lines below index the first collider and must not run
    // on an empty array.
    ASSERT_EQ(level.colliders.size(), 1u);
    // The floor reaches from x 710 to 1210, so its middle is the start's x, 960. Its top at y 1740
    // lies 1200 units below the start's y, 540.
    EXPECT_EQ(level.colliders[0].x, 710);
    EXPECT_EQ(level.colliders[0].y, 1740);
    EXPECT_EQ(level.colliders[0].width, 500);
    EXPECT_EQ(level.colliders[0].height, 100);
    EXPECT_EQ(level.finish.width, 0);
    EXPECT_EQ(level.start.x, 960);
    EXPECT_EQ(level.start.y, 540);
}

// Exact comparison of floats, with no tolerance: the levels compared here must come back from
// their text bit for bit, but for the sign of a zero.
bool same(const Rectangle &a, const Rectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A size mismatch returns from this helper before the loops could index past the shorter array.
// The ASSERT leaves this function alone, so the calling test goes on after it.
void expect_same_level(const Level &a, const Level &b) {
    ASSERT_EQ(a.spikes.size(), b.spikes.size());
    for (size_t i = 0; i < a.spikes.size(); ++i) {
        EXPECT_EQ(a.spikes[i].p1.x, b.spikes[i].p1.x);
        EXPECT_EQ(a.spikes[i].p2.y, b.spikes[i].p2.y);
        EXPECT_EQ(a.spikes[i].p3.x, b.spikes[i].p3.x);
    }
    ASSERT_EQ(a.lava.size(), b.lava.size());
    for (size_t i = 0; i < a.lava.size(); ++i) EXPECT_TRUE(same(a.lava[i], b.lava[i]));
    ASSERT_EQ(a.colliders.size(), b.colliders.size());
    for (size_t i = 0; i < a.colliders.size(); ++i) EXPECT_TRUE(same(a.colliders[i], b.colliders[i])) << i;
    EXPECT_TRUE(same(a.finish, b.finish));
    EXPECT_EQ(a.start.x, b.start.x);
    EXPECT_EQ(a.start.y, b.start.y);
}

// The values try the number format: 0.1 has no exact binary form, 1e6 is large, and some are
// negative or fractional. Two colliders make the order matter. Each call builds a fresh level, so
// tests also use it as the untouched reference.
Level small_level() {
    Level level;
    level.spikes.push_back(Spike{{100, 0}, {90, 40}, {110, 40}});
    level.lava.push_back(Rectangle{-5, 10, 60, 10});
    level.colliders.push_back(Rectangle{0.1f, -2.5f, 100, 200});
    level.colliders.push_back(Rectangle{1e6f, 3, 5, 5});
    level.finish = Rectangle{1, 2, 3, 4};
    level.start = Vector2{-7.25f, 8.5f};
    return level;
}

TEST(LevelDocument, WriterAndReaderRoundTrip) {
    Level original = small_level();
    Level read;
    ASSERT_TRUE(parse_level(write_level(original), read));
    expect_same_level(read, original);
    // Comparing the two texts covers whatever the writer puts out, beyond the coordinates that
    // expect_same_level looks at.
    EXPECT_EQ(write_level(read), write_level(original));
}

TEST(LevelDocument, WriterForm) {
    Level level;
    // One collider beside empty spikes and lava shows both forms of an array, filled and empty.
    // The finish is left at its default and is written as zeros.
    level.colliders.push_back(Rectangle{1, 2, 3, 4});
    level.start = Vector2{0.5f, -1};
    // The text is pinned to the byte: CR LF line ends, tabs, eight decimals, a blank line inside
    // an empty array, and no line end after the last brace.
    const std::string expected =
        "{\r\n\t\"spikes\": [\r\n\r\n\t],\r\n\t\"lava\": [\r\n\r\n\t],\r\n\t\"colliders\": [\r\n\t\t{\r\n"
        "\t\t\t\"x\": 1.00000000,\r\n\t\t\t\"y\": 2.00000000,\r\n\t\t\t\"width\": 3.00000000,\r\n"
        "\t\t\t\"height\": 4.00000000\r\n\t\t}\r\n\t],\r\n\t\"finish\": {\r\n\t\t\"x\": 0.00000000,\r\n"
        "\t\t\"y\": 0.00000000,\r\n\t\t\"width\": 0.00000000,\r\n\t\t\"height\": 0.00000000\r\n\t},\r\n"
        "\t\"start\": [\r\n\t\t0.50000000,\r\n\t\t-1.00000000\r\n\t]\r\n}";
    EXPECT_EQ(write_level(level), expected);
}

TEST(LevelDocument, ATinyNegativeIsWrittenWithoutASign) {
    Level level;
    // The values are smaller than half of the eighth decimal, 5e-9, so they round to zero; plain
    // formatting would give "-0.00000000". No other number in this level is negative, so one
    // search for a minus sign is enough.
    level.start = Vector2{-1e-9f, -0.0f};
    level.finish = Rectangle{-4e-9f, 0, 0, 0};
    const std::string text = write_level(level);
    EXPECT_EQ(text.find('-'), std::string::npos) << text;
}

TEST(LevelDocument, ReaderReplacesTheArraysInDocumentOrder) {
    Level level = small_level();
    // With the spike that small_level holds this makes five, so a reader that appended to the
    // arrays or left old entries behind would differ from the level read into a fresh object.
    level.spikes.resize(5); // leftovers of a previous level
    Level final_level;
    ASSERT_TRUE(parse_level(level_table()[FINAL_LEVEL_INDEX].document, final_level));
    ASSERT_TRUE(parse_level(level_table()[FINAL_LEVEL_INDEX].document, level));
    expect_same_level(level, final_level);
    EXPECT_TRUE(level.spikes.empty());
    EXPECT_TRUE(level.lava.empty());
}

TEST(LevelDocument, BadDocumentsChangeNothing) {
    // In order: no text, a cut-off object, no JSON, the wrong outermost type, a missing start, a
    // collider without all its sides, a point with one coordinate, a string for a number, and
    // numbers out of range.
    const char *bad[] = {
        "",
        "{",
        "not json",
        "[]",
        "{\"spikes\": [], \"lava\": [], \"colliders\": [], \"finish\": {\"x\": 0, \"y\": 0, \"width\": 0, \"height\": "
        "0}}",
        "{\"spikes\": [], \"lava\": [], \"colliders\": [{\"x\": 1}], \"finish\": {\"x\": 0, \"y\": 0, \"width\": 0, "
        "\"height\": 0}, \"start\": [0, 0]}",
        "{\"spikes\": [{\"p1\": [0], \"p2\": [0, 0], \"p3\": [0, 0]}], \"lava\": [], \"colliders\": [], \"finish\": "
        "{\"x\": 0, \"y\": 0, \"width\": 0, \"height\": 0}, \"start\": [0, 0]}",
        "{\"spikes\": [], \"lava\": [], \"colliders\": [], \"finish\": {\"x\": 0, \"y\": 0, \"width\": 0, "
        "\"height\": 0}, \"start\": [\"a\", 0]}",
        // Beyond a float, and beyond a double.
        "{\"spikes\": [], \"lava\": [], \"colliders\": [], \"finish\": {\"x\": 0, \"y\": 0, \"width\": 0, "
        "\"height\": 0}, \"start\": [1e39, 0]}",
        "{\"spikes\": [], \"lava\": [], \"colliders\": [], \"finish\": {\"x\": 0, \"y\": 0, \"width\": 0, "
        "\"height\": 0}, \"start\": [1e400, 0]}",
    };
    for (const char *doc : bad) {
        Level level = small_level();
        EXPECT_FALSE(parse_level(doc, level)) << doc;
        // Several of these documents go wrong only at "start", after three readable empty arrays.
        // A reader that filled the level as it went would already have emptied the arrays of
        // small_level.
        expect_same_level(level, small_level());
    }
}

// A document may hold MAX_LEVEL_SHAPES shapes and pile MAX_SHAPES_OVER_ONE_POINT
// over one point, not one more; beyond, it is refused whole, with the reason.
TEST(LevelDocument, ShapesBeyondTheLimitsAreRefused) {
    // The step sets the overlap: 20 leaves gaps of 10 between the colliders, 10 makes their edges
    // touch, and 0 puts them all on one box.
    auto stack = [](size_t count, float step) { // `count` 10 x 10 colliders, each `step` right of the last
        Level level;
        for (size_t i = 0; i < count; ++i)
            level.colliders.push_back(Rectangle{step * static_cast<float>(i), 0, 10, 10});
        return level;
    };
    // 4095 colliders, one spike and one lava rectangle make 4097 shapes, though no kind alone
    // passes 4096. The spike lies above the row and the lava below it, so the refusal comes from
    // the count and not from a pile.
    Level kinds_together = stack(MAX_LEVEL_SHAPES - 1, 20);
    kinds_together.spikes = {Spike{{10, -100}, {0, -80}, {20, -80}}};
    kinds_together.lava = {Rectangle{0, 100, 5, 5}};
    Level piled_spikes;
    piled_spikes.spikes.assign(MAX_SHAPES_OVER_ONE_POINT + 1, Spike{{10, 0}, {0, 20}, {20, 20}});
    Level mirrored = stack(MAX_SHAPES_OVER_ONE_POINT + 1, 0); // negative sides cover the same box
    // Every second rectangle starts at its far corner: 10 with a side of -10 covers 0 to 10, as
    // its neighbours do. That is 17 mirrored and 16 plain ones, so the depth of 33 is found only
    // when both forms count as the same box.
    for (size_t i = 0; i < mirrored.colliders.size(); i += 2) mirrored.colliders[i] = Rectangle{10, 10, -10, -10};
    const struct {
        const char *name;
        Level level;
        const char *refusal; // nullptr: read
    } cases[] = {
        {"as many shapes as allowed", stack(MAX_LEVEL_SHAPES, 20), nullptr},
        {"one shape more", stack(MAX_LEVEL_SHAPES + 1, 20), "holds 4097 shapes; a level may hold at most 4096"},
        {"the three kinds count together", kinds_together, "holds 4097 shapes"},
        {"as deep a pile as allowed", stack(MAX_SHAPES_OVER_ONE_POINT, 0), nullptr},
        {"one deeper", stack(MAX_SHAPES_OVER_ONE_POINT + 1, 0),
         "piles 33 shapes over one point; a level may pile at most 32"},
        {"shapes that touch do not overlap", stack(MAX_LEVEL_SHAPES, 10), nullptr},
        {"spikes pile by their boxes", piled_spikes, "piles 33 shapes"},
        {"a rectangle's negative sides", mirrored, "piles 33 shapes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Level read = small_level();
        std::string why;
        // The limits are the reader's: write_level has to write the oversized levels in full for
        // the refusal to name 4097 shapes.
        const bool ok = parse_level(write_level(c.level), read, why);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(ok) << why;
            EXPECT_EQ(why, "");
        } else {
            EXPECT_FALSE(ok);
            // A substring search, so a case may give just the part of the message it is about.
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
            expect_same_level(read, small_level());
        }
    }
    // The old text must be cleared even when reading fails before the limits are looked at;
    // otherwise a caller would show a reason left from an earlier document.
    std::string why = "stale";
    Level read;
    EXPECT_FALSE(parse_level("{", read, why));
    EXPECT_EQ(why, "") << "not a level at all: no refusal to give";
}

TEST(EmbeddedLevels, AreTheWritersOutputOfTheAuthoredLevels) {
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        Level authored = authored_level(i);
        // The embedded text must match byte for byte what the writer makes of the authored level,
        // so a change to either the levels or the writer's format calls for new documents.
        EXPECT_EQ(level_table()[i].document, write_level(authored)) << "level " << i;
        Level parsed;
        ASSERT_TRUE(parse_level(level_table()[i].document, parsed)) << i;
        expect_same_level(parsed, authored);
        EXPECT_LE(deepest_overlap(parsed), 3) << "level " << i << ": the limit's figure in levels.hpp";
    }
}

TEST(EmbeddedLevels, FinalLevelIsExact) {
    const LevelEntry &entry = level_table()[FINAL_LEVEL_INDEX];
    EXPECT_EQ(entry.document.size(), 4690u);
    Level level;
    ASSERT_TRUE(parse_level(entry.document, level));
    EXPECT_TRUE(level.spikes.empty());
    EXPECT_TRUE(level.lava.empty());
    ASSERT_EQ(level.colliders.size(), 39u);
    // The first, middle and last of the 39 colliders stand for the order and the precision. The
    // literals carry the eight decimals of the document, and reading must end at the same float as
    // the compiler does.
    EXPECT_TRUE(same(level.colliders[0], Rectangle{-571.05090332f, 1257.82946777f, 1115, 755}));
    EXPECT_TRUE(same(level.colliders[19], Rectangle{3541.40136719f, 839.09155273f, 630, 335}));
    EXPECT_TRUE(same(level.colliders[38], Rectangle{1540.65917969f, -13619.61425781f, 1110, 705}));
    EXPECT_TRUE(same(level.finish, Rectangle{4171.62744141f, -1103.125f, 455, 3750}));
    EXPECT_EQ(level.start.x, 626.48730469f);
    EXPECT_EQ(level.start.y, 933.23657227f);
}

} // namespace
