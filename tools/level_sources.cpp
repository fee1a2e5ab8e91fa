// level_sources.cpp: the content of the ten levels.
#include "level_sources.hpp"

#include <algorithm>

namespace {

struct Placement {
    Vector2 start;
    Rectangle finish;
};

// Start points and finish rectangles of levels 0 to 8.
const Placement placements[9] = {
    {{934.39129639f, 1695.73486328f}, {3645.34423828f, 1745.72558594f, 220.0f, 230.0f}},
    {{845.75000000f, 869.32513428f}, {9758.00000000f, 1896.19580078f, 680.0f, 620.0f}},
    {{745.29296875f, 867.09295654f}, {6488.00000000f, 1356.60498047f, 310.0f, 425.0f}},
    {{847.25543213f, 878.08807373f}, {8353.91894531f, 625.68511963f, 350.0f, 695.0f}},
    {{1389.90869141f, 852.08721924f}, {2674.00561523f, 10006.78613281f, 265.0f, 345.0f}},
    {{44096.08593750f, 1425.93139648f}, {1366.16528320f, 1624.03686523f, 240.0f, 230.0f}},
    {{968.33294678f, 1228.26232910f}, {15957.87792969f, 4089.49951172f, 360.0f, 320.0f}},
    {{960.00000000f, 540.00000000f}, {21988.39453125f, 2851.26196289f, 375.0f, 350.0f}},
    {{849.78881836f, 653.73083496f}, {-18652.67968750f, 5885.19482422f, 1065.0f, 590.0f}},
};

// Until the levels are built, each has its start and finish and one long
// floor under its start, so that a started level can be stood on.
Level placeholder_level(const Placement &placement) {
    Level level;
    level.start = placement.start;
    level.finish = placement.finish;
    float left = std::min(placement.start.x, placement.finish.x) - 1000.0f;
    float right = std::max(placement.start.x, placement.finish.x + placement.finish.width) + 1000.0f;
    level.colliders.push_back(Rectangle{left, placement.start.y + 150.0f, right - left, 100.0f});
    return level;
}

// "THE END": a tower to climb, no hazards.
Level final_level() {
    Level level;
    const Rectangle first_colliders[20] = {
        {-571.05090332f, 1257.82946777f, 1115.0f, 755.0f}, {372.35430908f, 1699.54663086f, 1115.0f, 755.0f},
        {685.75561523f, 1072.71899414f, 875.0f, 445.0f},   {685.75561523f, 632.56311035f, 875.0f, 445.0f},
        {685.75561523f, 192.41076660f, 875.0f, 445.0f},    {685.75561523f, -249.28582764f, 875.0f, 445.0f},
        {-607.82379150f, 580.05212402f, 1155.0f, 790.0f},  {-597.64782715f, 6.75979614f, 1155.0f, 790.0f},
        {-574.31311035f, -568.27520752f, 1155.0f, 790.0f}, {-574.31311035f, -1284.98339844f, 1155.0f, 790.0f},
        {-574.31311035f, -2068.40356445f, 1155.0f, 790.0f}, {642.59057617f, -951.41302490f, 1155.0f, 790.0f},
        {642.59057617f, -1733.15063477f, 1155.0f, 790.0f},  {481.57629395f, -2512.67187500f, 1155.0f, 790.0f},
        {-664.22534180f, 1934.73852539f, 1155.0f, 790.0f},  {1351.13098145f, 1663.77685547f, 1155.0f, 790.0f},
        {1792.85742188f, 1480.40673828f, 1155.0f, 790.0f},  {2226.22119141f, 1230.38977051f, 1155.0f, 790.0f},
        {2826.49169922f, 1035.84399414f, 1155.0f, 790.0f},  {3541.40136719f, 839.09155273f, 630.0f, 335.0f},
    };
    // The right-hand tower: nineteen blocks of 1110 x 705 stacked upward.
    const float tower_y[19] = {
        -2331.53320312f, -2998.29736328f, -3673.38134766f,  -4324.25292969f,  -4991.23779297f,
        -5641.32470703f, -6308.11816406f, -6943.01611328f,  -7559.80371094f,  -8202.05859375f,
        -8818.83007812f, -9418.88183594f, -10002.27050781f, -10585.64941406f, -11202.43164062f,
        -11802.50781250f, -12419.24121094f, -13044.54589844f, -13619.61425781f,
    };
    level.colliders.assign(std::begin(first_colliders), std::end(first_colliders));
    for (float y : tower_y) level.colliders.push_back(Rectangle{1540.65917969f, y, 1110.0f, 705.0f});
    level.finish = Rectangle{4171.62744141f, -1103.12500000f, 455.0f, 3750.0f};
    level.start = Vector2{626.48730469f, 933.23657227f};
    return level;
}

} // namespace

Level authored_level(int index) {
    if (index == FINAL_LEVEL_INDEX) return final_level();
    return placeholder_level(placements[index]);
}
