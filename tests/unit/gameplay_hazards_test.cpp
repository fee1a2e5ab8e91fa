// Lava, spikes and the finish: what kills, what finishes, which wins, and the
// hazard sounds.
#include <gtest/gtest.h>

#include <random>

#include "gameplay.hpp"
#include "test_support.hpp"

namespace {

// A spike as the levels draw them: apex, then the base corners 10 to either side.
Spike spike_at(Vector2 apex, float height = 40) {
    return Spike{apex, {apex.x - 10, apex.y + height}, {apex.x + 10, apex.y + height}};
}

struct Hazards {
    HeadlessGame h;
    Player &p;
    explicit Hazards(const Level &level, Vector2 body = {0, 0}) : p(h.game.player) {
        h.start();
        h.game.loaded_level = level;
        p.pos = body;
    }
    const headless::SoundState &sound(SoundHandle s) { return headless::sound(s); }
};

TEST(Hazards, OnlyTheSamplePointsMeetSpikesWhileAnyPartOfTheCircleMeetsLava) {
    struct Case {
        const char *what;
        Level level;
        bool dead;
    } cases[] = {
        // The body is at (0, 0), radius 32; its lowest sample point is (0, 32).
        {"a spike tip inside the rim between sample points", Level{{spike_at({8, 28})}, {}, {}, {}, {}}, false},
        {"a spike around the lowest rim point", Level{{spike_at({0, 30})}, {}, {}, {}, {}}, true},
        {"a spike tip exactly on a sample point", Level{{spike_at({0, 32})}, {}, {}, {}, {}}, false},
        {"a spike through the centre", Level{{spike_at({0, -5})}, {}, {}, {}, {}}, true},
        {"lava meeting the rim diagonally", Level{{}, {Rectangle{20, 20, 100, 100}}, {}, {}, {}}, true},
        {"lava touching the rim", Level{{}, {Rectangle{32, -10, 100, 20}}, {}, {}, {}}, true},
        {"lava just clear", Level{{}, {Rectangle{32.01f, -10, 100, 20}}, {}, {}, {}}, false},
    };
    for (const Case &c : cases) {
        Hazards w(c.level);
        check_hazards(w.h.game);
        EXPECT_EQ(w.p.dead, c.dead) << c.what;
    }
}

TEST(Hazards, TheHandMeetsNoHazardAndNoFinish) {
    Level level;
    level.lava.push_back(Rectangle{90, -10, 20, 20});
    level.spikes.push_back(spike_at({100, -5}));
    level.finish = Rectangle{90, -10, 20, 20};
    Hazards w(level);
    w.p.hand = Vector2{100, 0};
    check_hazards(w.h.game);
    EXPECT_FALSE(w.p.dead);
    EXPECT_FALSE(w.p.finished);
}

TEST(Hazards, DeathAndFinishInOneFrame_DeathWins) {
    Level level;
    level.finish = Rectangle{-50, -50, 100, 100};
    level.lava.push_back(Rectangle{-50, 20, 100, 100});
    Hazards w(level);
    check_hazards(w.h.game);
    EXPECT_TRUE(w.p.dead);
    EXPECT_FALSE(w.p.finished);
}

TEST(Hazards, AFinishStaysUntilTheBodyDies) {
    Level level;
    level.finish = Rectangle{-50, -50, 100, 100};
    Hazards w(level);
    check_hazards(w.h.game);
    EXPECT_TRUE(w.p.finished);
    w.p.pos = Vector2{500, 500};
    check_hazards(w.h.game);
    EXPECT_TRUE(w.p.finished); // leaving the finish does not undo it
    w.h.game.loaded_level.lava.push_back(Rectangle{480, 480, 40, 40});
    check_hazards(w.h.game);
    EXPECT_TRUE(w.p.dead);
    EXPECT_FALSE(w.p.finished);
    w.p.pos = Vector2{0, 0};
    check_hazards(w.h.game); // dead: the finish is not recognised
    EXPECT_FALSE(w.p.finished);
}

TEST(Hazards, AFinishedBodyFallingIntoLavaLosesTheVerdictAndRWorksAgain) {
    // Through whole frames: the start lies in the finish, lava lies below.
    Level level;
    level.start = Vector2{0, 0};
    level.finish = Rectangle{-50, -50, 100, 100};
    level.lava.push_back(Rectangle{-500, 400, 1000, 100});
    HeadlessGame h;
    h.start();
    h.game.current_level = level_table()[0];
    h.game.loaded_level = level;
    reset_run(h.game);
    h.game.screen = PLAYING;
    h.frame();
    ASSERT_TRUE(h.game.player.finished);
    EXPECT_FALSE(h.game.timer.timer_running); // judged in that frame
    const int64_t run_start = h.game.timer.run_start;
    h.frame({BUTTON_R});
    EXPECT_EQ(h.game.timer.run_start, run_start); // no reset
    for (int i = 0; i < 120 && !h.game.player.dead; ++i) h.frame();
    ASSERT_TRUE(h.game.player.dead);
    EXPECT_FALSE(h.game.player.finished);
    h.frame({BUTTON_R});
    EXPECT_EQ(h.game.timer.run_start, headless::now_ns()); // reset in this frame
    EXPECT_FALSE(h.game.player.dead);
}

TEST(HazardSounds, LavaOnAnyScreenAndAgainWhenItEnds_SpikeOnceAtTheMomentOfDeath) {
    Level level;
    level.lava.push_back(Rectangle{-50, 20, 100, 100});
    Hazards w(level);
    w.h.game.screen = TITLE;
    const Sounds &s = w.h.game.sounds;
    check_hazards(w.h.game);
    check_hazards(w.h.game);
    EXPECT_EQ(w.sound(s.lava_sound).plays, 1); // still playing: not restarted
    headless::advance_clock_ns(w.sound(s.lava_sound).length_ns);
    check_hazards(w.h.game);
    EXPECT_EQ(w.sound(s.lava_sound).plays, 2); // the dead body still lies in lava

    // A spike in the same frame as the lava: the body was already dead.
    w.h.game.loaded_level.spikes.push_back(spike_at({0, -5}));
    check_hazards(w.h.game);
    EXPECT_EQ(w.sound(s.spike_sound).plays, 0);

    Level spikes;
    spikes.spikes.push_back(spike_at({0, -5}));
    spikes.spikes.push_back(spike_at({5, -5})); // a second spike and many points: one sound
    Hazards v(spikes);
    check_hazards(v.h.game);
    check_hazards(v.h.game);
    EXPECT_EQ(v.sound(v.h.game.sounds.spike_sound).plays, 1);
    EXPECT_TRUE(v.p.dead);
}

} // namespace

namespace {

// The spike test asks raylib only where raylib's answer could be yes: it must
// never miss a hit, for any triangle, upright or not, degenerate or far away.
bool raylib_touches(const Spike &s, Vector2 c) {
    const Vector2 samples[9] = {
        {c.x + 32.0f, c.y},         {c.x - 32.0f, c.y},         {c.x, c.y + 32.0f},
        {c.x, c.y - 32.0f},         {c.x + 16.0f, c.y + 16.0f}, {c.x - 16.0f, c.y - 16.0f},
        {c.x + 16.0f, c.y - 16.0f}, {c.x - 16.0f, c.y + 16.0f}, {c.x, c.y},
    };
    bool touches = false;
    for (const Vector2 &p : samples) touches = CheckCollisionPointTriangle(p, s.p1, s.p2, s.p3) || touches;
    return touches;
}

TEST(Hazards, TheSpikePreCheckNeverHidesAHit) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float scales[] = {1.0f, 40.0f, 100.0f, 1000.0f, 30000.0f, 65000.0f, 3e7f};
    int hits = 0;
    for (float scale : scales) {
        for (int i = 0; i < 100000; ++i) {
            auto point = [&] { return Vector2{unit(rng) * scale, unit(rng) * scale}; };
            Spike s{point(), point(), point()};
            if (i % 7 == 0) s.p3 = s.p2; // degenerate
            if (i % 11 == 0) s.p2 = Vector2{s.p1.x - 10, s.p1.y + 40}, s.p3 = Vector2{s.p1.x + 10, s.p1.y + 40};
            Vector2 body = point();
            if (i % 3 == 0) body = Vector2{s.p1.x + unit(rng) * 40, s.p1.y + unit(rng) * 40};
            if (i % 5 == 0) body = Vector2{s.p2.x + 32, s.p2.y}; // a sample point on a vertex
            const bool raylib = raylib_touches(s, body);
            hits += raylib;
            ASSERT_EQ(spike_touches_body(s, body), raylib) << scale << " " << i;
        }
    }
    EXPECT_GT(hits, 10000); // plenty of hits among the cases
}

} // namespace
