// A save written in place (where it cannot be replaced by a new file) is never
// emptied or torn: a game killed at any moment of a save, or stopped by a full
// disk, leaves the last good save or the new one.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "../../bench/save_kills/kill_trials.hpp"
#include "headless.hpp"
#include "save.hpp"
#include "test_support.hpp"

using kill_trials::with_progress;

// Each way a save comes to be written in place, killed at random moments.
TEST(SaveKill, AKilledSaveWrittenInPlaceIsNeverEmptyOrTorn) {
    constexpr int TRIALS = 150;
    enum class Writer { owner, unprivileged };
    struct Case {
        const char *name;
        bool needs_root;                            // to make a save its writer cannot replace
        Writer writer;                              // who saves
        void (*prepare)(const TempDir &, bool &ok); // the save and its folder
    } cases[] = {
        {"hard-linked", false, Writer::owner,
         [](const TempDir &dir, bool &ok) {
             std::error_code error;
             std::filesystem::create_hard_link(dir.file("brenk_save"), dir.path / "other_name", error);
             ok = !error;
         }},
        {"shared with a group the player cannot give", true, Writer::unprivileged,
         [](const TempDir &dir, bool &ok) {
             const std::string save = dir.file("brenk_save");
             ok = ::chown(dir.path.c_str(), unprivileged_uid(), unprivileged_gid()) == 0 &&
                  ::chown(save.c_str(), 0, kill_trials::a_group_not_the_users()) == 0 &&
                  ::chmod(save.c_str(), 0666) == 0;
         }},
        {"in a folder the player cannot write", true, Writer::unprivileged,
         [](const TempDir &dir, bool &ok) {
             const std::string save = dir.file("brenk_save");
             ok = ::chown(save.c_str(), unprivileged_uid(), unprivileged_gid()) == 0 &&
                  ::chmod(dir.path.c_str(), 0755) == 0;
         }},
        {"with extended attributes", false, Writer::owner,
         [](const TempDir &dir, bool &ok) {
             const std::string save = dir.file("brenk_save");
             ok = ::setxattr(save.c_str(), "user.brenk_test", "kept", 4, 0) == 0;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        TempDir dir;
        headless::reset();
        headless::set_save_dir(dir.path.string());
        const Savefile first = with_progress(3);
        save_save(&first);
        bool ok = false;
        c.prepare(dir, ok);
        if (!ok) continue; // the file system here cannot make this case
        struct stat st;
        ASSERT_EQ(::stat(dir.file("brenk_save").c_str(), &st), 0);
        const ino_t inode = st.st_ino;
        const bool unprivileged = c.writer == Writer::unprivileged;
        const kill_trials::Outcome left =
            kill_trials::kill_while_saving(dir.path.string(), TRIALS, 3000, 1, unprivileged ? unprivileged_uid() : -1,
                                           unprivileged ? unprivileged_gid() : -1);
        EXPECT_EQ(left.empty, 0) << "of " << TRIALS << " kills";
        EXPECT_EQ(left.damaged, 0) << "of " << TRIALS << " kills";
        ASSERT_EQ(::stat(dir.file("brenk_save").c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, inode) << "the save was replaced, not written in place";
    }
}

// A game killed while it keeps a best run and saves after it leaves both whole:
// the old best or the new one, the old save or the new one.
TEST(SaveKill, AKilledGameLosesNeitherTheSaveNorTheKeptBest) {
    TempDir dir;
    headless::reset();
    headless::set_save_dir(dir.path.string());
    const Savefile first_save = with_progress(3);
    save_save(&first_save);
    const std::string first = "brenk-replay 1\nstart level 0\nsensitivity 0.32\nexpect any\nframes\n";
    std::string second = first;
    for (int i = 0; i < 3000; ++i) second += std::to_string(i % 7 + 1) + " 1/144 -12.5 3 0\n";
    const kill_trials::Outcome left = kill_trials::kill_while_keeping(dir.path.string(), first, second, 150, 3000, 1);
    EXPECT_EQ(left.empty, 0) << "of 150 kills";
    EXPECT_EQ(left.damaged, 0) << "of 150 kills";
}

// A full disk refuses the growth of a hard-linked save: the old text stays
// whole. A shorter text needs no room and goes down whole.
TEST(SaveKill, AFullDiskKeepsTheLastGoodSaveWrittenInPlace) {
    for (bool longer : {true, false}) {
        SCOPED_TRACE(longer ? "a longer text" : "a shorter text");
        TempDir dir;
        headless::reset();
        headless::set_save_dir(dir.path.string());
        Savefile good = with_progress(6);
        good.target_fps = longer ? 60 : 144;
        save_save(&good);
        std::filesystem::create_hard_link(dir.file("brenk_save"), dir.path / "other_name");
        const std::string before = read_text(dir.file("brenk_save"));
        Savefile next = good;
        next.target_fps = longer ? 144 : 60;
        headless::break_next_write_after(0);
        save_save(&next);
        const std::string expected = longer ? before : save_text(next);
        EXPECT_EQ(read_text(dir.file("brenk_save")), expected);
        EXPECT_EQ(read_text(dir.file("other_name")), expected);
        save_save(&next); // the disk has room again
        EXPECT_EQ(read_text(dir.file("brenk_save")), save_text(next));
    }
}

// Temporary files a killed game left behind are removed by a later save when
// they are a day old and no game holds them; nothing else under such a name is.
TEST(SaveKill, ASaveRemovesOnlyTheStaleTemporaryFilesOfKilledGames) {
    TempDir dir;
    headless::reset();
    headless::set_save_dir(dir.path.string());
    const timespec two_days_ago[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    const auto plant = [&](const char *name, bool old) {
        write_text(dir.file(name), "{");
        if (old) ::utimensat(AT_FDCWD, dir.file(name).c_str(), two_days_ago, 0);
    };
    plant("brenk_save.Ab3xY9", true);  // a killed game's: removed
    plant("brenk_save.q7Wm2z", false); // could be a game saving now
    plant("brenk_save.held01", true);  // a game still holds it
    const int held = ::open(dir.file("brenk_save.held01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    plant("brenk_save.tmp", true);     // not a name the game makes
    plant("brenk_save.Ab3xY9z", true); // nor this
    plant("brenk_save.linked", true);  // another name for the player's file
    std::filesystem::create_hard_link(dir.file("brenk_save.linked"), dir.path / "mine");
    std::filesystem::create_symlink("mine", dir.path / "brenk_save.symlnk");
    Savefile save;
    save_save(&save);
    ::close(held);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"brenk_save", "brenk_save.Ab3xY9z", "brenk_save.held01", "brenk_save.linked",
                                        "brenk_save.q7Wm2z", "brenk_save.symlnk", "brenk_save.tmp", "mine"}));
}

// A save with an access list or other extended attributes keeps them.
TEST(SaveKill, ASaveKeepsItsExtendedAttributes) {
    TempDir dir;
    headless::reset();
    headless::set_save_dir(dir.path.string());
    Savefile save;
    save_save(&save);
    const std::string path = dir.file("brenk_save");
    if (::setxattr(path.c_str(), "user.brenk_test", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no extended attributes on this file system";
    save.volume = 0.5f;
    save_save(&save);
    char value[8] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.brenk_test", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    EXPECT_EQ(read_text(path), save_text(save));
}

#endif
