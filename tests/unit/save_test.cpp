// The save file: its exact text, the defaults, reading every kind of file,
// and never losing the last good save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "headless.hpp"
#include "json.hpp"
#include "menus.hpp"
#include "runner.hpp"
#include "save.hpp"
#include "test_support.hpp"

namespace {

// The names in a folder, sorted: what a save leaves behind.
std::vector<std::string> names_in(const std::filesystem::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char *const default_text = "{\n\t\"mouse_sense\": 0.31999999,\n\t\"target_fps\": 60,\n"
                                 "\t\"DO_NOT_CHANGE\": 358,\n\t\"volume\": 0.06000000\n}";

TEST(SaveText, DefaultsAreExactly95Bytes) {
    std::string text = save_text(Savefile{});
    EXPECT_EQ(text, default_text);
    EXPECT_EQ(text.size(), 95u);
}

TEST(SaveText, FloatsAreTheExactValueRoundedTo8Decimals) {
    struct Case {
        float value;
        const char *text;
    } cases[] = {
        {0.06f + 0.01f, "0.07000000"},
        {0.32f, "0.31999999"},
        {-0.5f, "-0.50000000"},
        {1.0f, "1.00000000"},
        {0.0f, "0.00000000"},
        {626.48730469f, "626.48730469"},
        {-13619.61425781f, "-13619.61425781"},
        {1e-9f, "0.00000000"},
        // No sign when every written digit is zero: the next save would write it unsigned.
        {-1e-9f, "0.00000000"},
        {-4.9e-9f, "0.00000000"},
        {-5.1e-9f, "-0.00000001"},
        {-1e-45f, "0.00000000"},
    };
    for (const Case &c : cases) EXPECT_EQ(format_f32(c.value), c.text) << c.value;
}

TEST(ProgressIndex, MapsEveryCodeAndNothingElse) {
    for (size_t value = 0; value < std::size(progress_codes); ++value)
        EXPECT_EQ(progress_index(progress_codes[value]), static_cast<int>(value));
    for (int32_t other : {0, 5, -358, 359, 2147483647}) EXPECT_EQ(progress_index(other), 0) << other;
}

// The save reader's fuzzer is given the keys it must reach: its dictionary
// holds every key of the save's fields, in their order, and no key of a field
// that is gone.
TEST(SaveFields, TheFuzzDictionaryHoldsEveryKeyAndNoOther) {
    std::vector<std::string> keys;
#define BRENK_SAVE_FIELD(type, field, key, initial, what) keys.push_back(key);
#include "save_fields.inc"
    std::vector<std::string> in_dictionary;
    std::istringstream dictionary(read_text(std::string(BRENK_SOURCE_DIR) + "/tests/fuzz/save.dict"));
    const std::string open = "\"\\\"", close = "\\\"\"";
    for (std::string line; std::getline(dictionary, line);) {
        // A key is a quoted name: "\"name\"", the name of letters, digits and underscores.
        if (line.size() <= open.size() + close.size() || !line.starts_with(open) || !line.ends_with(close)) continue;
        const std::string name = line.substr(open.size(), line.size() - open.size() - close.size());
        if (std::all_of(name.begin(), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
            in_dictionary.push_back(name);
    }
    EXPECT_EQ(in_dictionary, keys);
}

struct LoadCase {
    const char *name;
    const char *content; // nullptr: no file
    const char *message;
    Savefile expected;
};

void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

class LoadSave : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSave, ReadsWhatItCanAndKeepsTheRest) {
    const LoadCase &c = GetParam();
    HeadlessGame h;
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    if (c.content) write_text(h.save_file(), c.content);
    Savefile save;
    load_save(&save);
    ASSERT_EQ(headless::printed_lines().size(), 1u);
    EXPECT_EQ(headless::printed_lines()[0], c.message);
    EXPECT_EQ(save.sensitivity, c.expected.sensitivity);
    EXPECT_EQ(save.target_fps, c.expected.target_fps);
    EXPECT_EQ(save.progress_code, c.expected.progress_code);
    EXPECT_EQ(save.volume, c.expected.volume);
}

Savefile with_fps(int32_t fps) {
    Savefile s;
    s.target_fps = fps;
    return s;
}
Savefile with_code(int32_t code) {
    Savefile s;
    s.progress_code = code;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadSave,
    ::testing::Values(
        LoadCase{"missing", nullptr, "No save found", Savefile{}}, LoadCase{"empty", "", "Save found", Savefile{}},
        LoadCase{"brace_alone", "{", "Save found", Savefile{}}, LoadCase{"not_json", "hello", "Save found", Savefile{}},
        LoadCase{"empty_object", "{}", "Save found", Savefile{}},
        LoadCase{"only_fps", "{\"target_fps\": 144}", "Save found", with_fps(144)},
        LoadCase{"full", "{\"mouse_sense\": 0.5, \"target_fps\": 144, \"DO_NOT_CHANGE\": 2519, \"volume\": 1}",
                 "Save found", Savefile{0.5f, 144, 2519, 1.0f}},
        LoadCase{"unknown_code_kept", "{\"DO_NOT_CHANGE\": 5}", "Save found", with_code(5)},
        LoadCase{"key_case_matters", "{\"TARGET_FPS\": 144}", "Save found", Savefile{}},
        LoadCase{"wrong_type_skipped", "{\"target_fps\": \"fast\", \"DO_NOT_CHANGE\": 78}", "Save found",
                 with_code(78)},
        LoadCase{"too_big_for_i32", "{\"target_fps\": 1e40, \"DO_NOT_CHANGE\": 78}", "Save found", with_code(78)},
        LoadCase{"fraction_for_i32_truncates", "{\"target_fps\": 144.5}", "Save found", with_fps(144)},
        LoadCase{"negative_fraction_truncates_toward_zero", "{\"target_fps\": -0.9, \"DO_NOT_CHANGE\": 2519.9}",
                 "Save found", Savefile{0.32f, 0, 2519, 0.06f}},
        LoadCase{"fraction_just_inside_i32", "{\"DO_NOT_CHANGE\": 2147483647.5}", "Save found", with_code(2147483647)},
        LoadCase{"fraction_just_outside_i32", "{\"DO_NOT_CHANGE\": -2147483649.5, \"target_fps\": 2147483648.0}",
                 "Save found", Savefile{}},
        LoadCase{"integral_float_for_i32", "{\"target_fps\": 144.0}", "Save found", with_fps(144)},
        LoadCase{"huge_integer", "{\"DO_NOT_CHANGE\": 99999999999999999999}", "Save found", Savefile{}},
        LoadCase{"too_big_for_f32", "{\"volume\": 1e40}", "Save found", Savefile{}},
        LoadCase{"not_an_object", "[1, 2]", "Save found", Savefile{}},
        LoadCase{"beyond_double_skipped", "{\"target_fps\": 144, \"volume\": 1e400}", "Save found", with_fps(144)},
        LoadCase{"lone_surrogate_elsewhere", "{\"note\": \"\\ud800\", \"target_fps\": 144}", "Save found",
                 with_fps(144)},
        LoadCase{"leading_zero_is_not_json", "{\"volume\": 01e400, \"target_fps\": 144}", "Save found", Savefile{}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LoadSave, UnreadableFileIsNoSave) {
    HeadlessGame h;
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    std::filesystem::create_directory(h.save_file()); // opens, but cannot be read
    Savefile save;
    load_save(&save);
    ASSERT_EQ(headless::printed_lines().size(), 1u);
    EXPECT_EQ(headless::printed_lines()[0], "No save found");
}

// A save is about a hundred bytes: beyond MAX_SAVE_BYTES the file is a broken
// save, unread (a sparse file of 4 TiB would take hours to read, or all memory
// to hold), and stays as it is.
TEST(LoadSave, AFileLargerThanASaveCanBeIsABrokenSaveAndIsNotRead) {
    const std::string progress_78 = "{\"DO_NOT_CHANGE\": 78}";
    const struct {
        const char *name;
        uintmax_t size; // the text padded with spaces (valid JSON) to this size
        bool read;
    } cases[] = {
        {"at the limit", MAX_SAVE_BYTES, true},
        {"one byte over", MAX_SAVE_BYTES + 1, false},
        {"4 TiB", uintmax_t{1} << 42, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGame h;
        headless::reset();
        headless::set_save_dir(h.dir.path.string());
        if (c.size <= MAX_SAVE_BYTES + 1) {
            write_text(h.save_file(), progress_78 + std::string(c.size - progress_78.size(), ' '));
        } else {
            write_text(h.save_file(), progress_78);
            std::error_code error;
            std::filesystem::resize_file(h.save_file(), c.size, error); // sparse: zero bytes after the text
            if (error) continue;                                        // this system makes no file that large
        }
        Savefile save;
        load_save(&save);
        EXPECT_EQ(headless::printed_lines(), std::vector<std::string>{"Save found"});
        EXPECT_EQ(save.progress_code, c.read ? 78 : Savefile{}.progress_code);
        if (c.read) {
            EXPECT_TRUE(headless::error_lines().empty());
        } else {
            EXPECT_EQ(headless::error_lines(),
                      std::vector<std::string>{"brenk_save is larger than 65536 bytes: not read, a broken save"});
        }
        EXPECT_EQ(std::filesystem::file_size(h.save_file()), c.size); // left as it is
    }
}

TEST(SaveText, NegativeZeroIsWrittenWithoutASign) { EXPECT_EQ(format_f32(-0.0f), "0.00000000"); }

TEST(SaveSave, WritesTheExactTextAndSaysSo) {
    HeadlessGame h;
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    Savefile save;
    save.volume = 0.06f + 0.01f;
    save_save(&save);
    std::string expected = default_text;
    expected.replace(expected.find("0.06000000"), 10, "0.07000000");
    EXPECT_EQ(read_text(h.save_file()), expected);
    EXPECT_EQ(headless::printed_lines().back(), "saved game :sunglasses:");
    EXPECT_TRUE(headless::error_lines().empty());
    EXPECT_EQ(names_in(h.dir.path), std::vector<std::string>{"brenk_save"}); // nothing left beside it
#ifndef _WIN32
    // A new save has the bits a plain create gives: 0644 less the umask.
    const mode_t umask_bits = ::umask(0);
    ::umask(umask_bits);
    struct stat st;
    ASSERT_EQ(::stat(h.save_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~umask_bits);
#endif
}

// The temporary file has a name of its own: a file the player keeps under a
// name like it, or a link planted there, is neither written, nor replaced, nor removed.
TEST(SaveSave, LeavesAloneWhatItFindsUnderATemporaryName) {
    using Plant = void (*)(const std::filesystem::path &victim, const std::filesystem::path &at, std::error_code &);
    const struct {
        const char *kind;
        Plant plant;
    } plants[] = {
        {"the player's file", [](auto &, auto &at, auto &) { write_text(at.string(), "mine"); }},
        {"symbolic link", [](auto &to, auto &at, auto &error) { std::filesystem::create_symlink(to, at, error); }},
        {"hard link", [](auto &to, auto &at, auto &error) { std::filesystem::create_hard_link(to, at, error); }},
    };
    for (const auto &plant : plants) {
        SCOPED_TRACE(plant.kind);
        HeadlessGame h;
        headless::reset();
        headless::set_save_dir(h.dir.path.string());
        const std::string victim = h.dir.file("victim");
        write_text(victim, "keep me");
        const std::filesystem::path planted = h.save_file() + ".tmp";
        std::error_code error;
        plant.plant(victim, planted, error);
        if (error) continue; // not every system makes both kinds (Windows under Wine: no symbolic links)
        const std::string planted_text = read_text(planted.string());
        Savefile save;
        save_save(&save);
        save_save(&save); // once more over the save just made
        EXPECT_EQ(read_text(victim), "keep me");
        EXPECT_EQ(read_text(planted.string()), planted_text);
        EXPECT_EQ(names_in(h.dir.path), (std::vector<std::string>{"brenk_save", "brenk_save.tmp", "victim"}));
        EXPECT_EQ(read_text(h.save_file()), default_text);
    }
}

TEST(SaveSave, AWriteThatBreaksOffKeepsTheLastGoodSave) {
    HeadlessGame h;
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    Savefile good;
    good.progress_code = progress_codes[7];
    headless::break_next_write_after(10); // the first save: no file at all is better than a part of one
    save_save(&good);
    EXPECT_TRUE(names_in(h.dir.path).empty());
    save_save(&good);
    const std::string before = read_text(h.save_file());

    Savefile next = good;
    next.volume = 0.5f;
    headless::break_next_write_after(10);
    save_save(&next);
    EXPECT_EQ(read_text(h.save_file()), before);
    EXPECT_EQ(headless::printed_lines().back(), "saved game :sunglasses:");
    EXPECT_EQ(names_in(h.dir.path), std::vector<std::string>{"brenk_save"}); // the temporary file is gone

    Savefile loaded;
    load_save(&loaded);
    EXPECT_EQ(loaded.progress_code, progress_codes[7]);
}

TEST(SaveSave, AFailedSaveStillSaysSavedAndNamesTheFailureOnTheErrorStream) {
    headless::reset();
    headless::set_save_dir("/nonexistent/brenk");
    Savefile save;
    save_save(&save);
    EXPECT_EQ(headless::printed_lines(), std::vector<std::string>{"saved game :sunglasses:"});
#ifdef _WIN32
    // The system's own words, which differ between versions of Windows (and Wine).
    ASSERT_EQ(headless::error_lines().size(), 1u);
    const std::string line = headless::error_lines()[0], prefix = "cannot write brenk_save: ";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    EXPECT_GT(line.size(), prefix.size()) << line;
#else
    EXPECT_EQ(headless::error_lines(), std::vector<std::string>{"cannot write brenk_save: No such file or directory"});
#endif
}

//----------------------------------------------------------------------------------
// The settings as the game applies them
//----------------------------------------------------------------------------------

// Every volume and sensitivity the settings screen can reach is applied as it
// is, 1.01 (1.0 stepped once) included; numbers edited into a save or a
// recording are held to the range.
TEST(AppliedSettings, EveryValueTheSettingsReachIsKeptAndOthersAreHeldToTheRange) {
    // Through a whole cycle and more from each start: the defaults, the bottom,
    // the values nearest 1.0 and edited ones the first step brings back.
    const float starts[] = {0.01f,
                            0.06f,
                            0.32f,
                            0.995f,
                            std::nextafter(1.0f, 0.0f),
                            1.0f,
                            -3.4e38f,
                            std::numeric_limits<float>::quiet_NaN()};
    for (float value : starts) {
        SCOPED_TRACE(value);
        value = settings_step(value);
        for (int steps = 0; steps < 250; value = settings_step(value), ++steps) {
            ASSERT_EQ(applied_sensitivity(value), value);
            ASSERT_EQ(applied_volume(value), value);
        }
    }
    EXPECT_EQ(applied_volume(settings_step(1.0f)), 1.01f);
    EXPECT_EQ(applied_sensitivity(Savefile{}.sensitivity), 0.32f);
    EXPECT_EQ(applied_volume(Savefile{}.volume), 0.06f);

    const struct {
        float stored, volume, sensitivity;
    } cases[] = {
        {1000000.0f, MAX_VOLUME, MAX_SENSITIVITY},
        {3.4e38f, MAX_VOLUME, MAX_SENSITIVITY},
        {MAX_SENSITIVITY, MAX_VOLUME, MAX_SENSITIVITY},
        {1.02f, MAX_VOLUME, 1.02f},
        {-3.4e38f, 0.0f, MIN_SENSITIVITY},
        {0.0f, 0.0f, MIN_SENSITIVITY},
        {-0.5f, 0.0f, MIN_SENSITIVITY},
        {0.001f, 0.001f, MIN_SENSITIVITY},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, MIN_SENSITIVITY},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(applied_volume(c.stored), c.volume) << c.stored;
        EXPECT_EQ(applied_sensitivity(c.stored), c.sensitivity) << c.stored;
    }
}

// A save, or a recording's save line, with a volume of a million plays at the
// loudest the settings reach, not a million times louder, and a sensitivity
// beyond the range plays as the range's end; the record keeps the numbers, so
// the file is written back as it was.
TEST(AppliedSettings, ASaveOrARecordingOutOfRangePlaysWithinItAndKeepsItsNumbers) {
    HeadlessGame h;
    write_text(h.save_file(), "{\"mouse_sense\": 1e30, \"volume\": 1000000}");
    h.start();
    EXPECT_EQ(headless::master_volume(), MAX_VOLUME);
    EXPECT_EQ(h.game.save.volume, 1000000.0f);
    EXPECT_EQ(h.game.save.sensitivity, 1e30f);

    // A level played with the mouse: as with the largest sensitivity applied.
    const auto play = [](const char *save_line) {
        Replay replay;
        ReplayError error;
        const std::string text = std::string("brenk-replay 1\nstart level 0\n") + save_line + "\nexpect any\nframes\n";
        EXPECT_TRUE(parse_replay(text, replay, error)) << error.message;
        Simulation sim;
        EXPECT_TRUE(sim_begin(sim, replay));
        const float volume = headless::master_volume();
        for (int i = 0; i < 30; ++i) sim_step(sim, FrameInput{1.0f / 60.0f, {i % 7 - 3.0f, -2.0f}, 0, 0});
        return std::make_tuple(volume, sim.game.save.volume, sim.game.player.aim_offset.x, sim.game.player.pos.x,
                               sim.game.player.pos.y);
    };
    const auto [volume, stored_volume, aim_x, x, y] = play("save 1e30 60 358 1000000");
    const auto [max_volume, max_stored, max_aim_x, max_x, max_y] = play("save 10 60 358 1");
    EXPECT_EQ(volume, MAX_VOLUME);
    EXPECT_EQ(stored_volume, 1000000.0f);
    EXPECT_TRUE(std::isfinite(aim_x));
    EXPECT_EQ(aim_x, max_aim_x);
    EXPECT_EQ(x, max_x);
    EXPECT_EQ(y, max_y);
}

// Permissions, owners, links and FIFOs are POSIX's; the Windows save has its
// own rule (a fresh temporary file moved over the save).
#ifndef _WIN32
//----------------------------------------------------------------------------------
// The save is written exactly when a plain open for writing would succeed,
// into the file that open would write
//----------------------------------------------------------------------------------

const char *const progress_790_text = "{\n\t\"mouse_sense\": 0.31999999,\n\t\"target_fps\": 60,\n"
                                      "\t\"DO_NOT_CHANGE\": 790,\n\t\"volume\": 0.06000000\n}";

// Saves the defaults from `dir` in a child running as an unprivileged user;
// returns the lines it printed, standard output's then the error stream's.
std::string save_unprivileged(const std::string &dir) {
    return in_unprivileged_child([&] {
        headless::reset();
        headless::set_save_dir(dir);
        Savefile save;
        save_save(&save);
        std::string lines;
        for (const std::string &line : headless::printed_lines()) lines += line + "\n";
        for (const std::string &line : headless::error_lines()) lines += "error: " + line + "\n";
        return lines;
    });
}

mode_t mode_of(const std::string &path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

void give_to_unprivileged(const std::string &path) {
    ASSERT_EQ(::chown(path.c_str(), unprivileged_uid(), unprivileged_gid()), 0) << path;
}

TEST(SaveWrite, ASaveThatCannotBeOpenedForWritingIsLeftAsItIs) {
    for (mode_t mode : {0000, 0444}) {
        TempDir dir;
        give_to_unprivileged(dir.path.string()); // the folder itself is writable
        const std::string save = dir.file("brenk_save");
        write_text(save, progress_790_text);
        ::chmod(save.c_str(), mode);
        EXPECT_EQ(save_unprivileged(dir.path.string()),
                  "saved game :sunglasses:\nerror: cannot write brenk_save: Permission denied\n")
            << std::oct << mode;
        EXPECT_EQ(read_text(save), progress_790_text) << std::oct << mode;
        EXPECT_EQ(mode_of(save) & 07777, mode);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1); // nothing left beside it
    }
}

TEST(SaveWrite, AWritableSaveInAFolderThatIsNotWritableIsWrittenInPlace) {
    TempDir dir; // the folder is root's (or the test user's), mode 0555
    const std::string save = dir.file("brenk_save");
    write_text(save, progress_790_text);
    give_to_unprivileged(save);
    ::chmod(dir.path.c_str(), 0555);
    EXPECT_EQ(save_unprivileged(dir.path.string()), "saved game :sunglasses:\n");
    ::chmod(dir.path.c_str(), 0755);
    EXPECT_EQ(read_text(save), default_text);
}

TEST(SaveWrite, ASaveOfAnotherUserThatIsWritableIsWrittenInPlaceAndKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the save to another user";
    TempDir dir;
    give_to_unprivileged(dir.path.string());
    const std::string save = dir.file("brenk_save");
    write_text(save, progress_790_text);
    ::chmod(save.c_str(), 0666);
    EXPECT_EQ(save_unprivileged(dir.path.string()), "saved game :sunglasses:\n");
    EXPECT_EQ(read_text(save), default_text);
    struct stat st;
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

TEST(SaveWrite, KeepsThePermissionBits) {
    for (mode_t mode : {0600, 0640, 0664, 0604}) {
        HeadlessGame h;
        headless::reset();
        headless::set_save_dir(h.dir.path.string());
        write_text(h.save_file(), progress_790_text);
        ::chmod(h.save_file().c_str(), mode);
        Savefile save;
        save_save(&save);
        EXPECT_EQ(read_text(h.save_file()), default_text);
        EXPECT_EQ(mode_of(h.save_file()) & 07777, mode) << std::oct << mode;
    }
}

// A group the tests may give a file and the game may then keep: for root any
// group but its own ("games" where there is one), else one of the user's other
// groups. False when there is none.
bool group_to_keep(gid_t &gid) {
    if (::geteuid() == 0) {
        const group *games = ::getgrnam("games");
        gid = games ? games->gr_gid : 60;
        return true;
    }
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    for (gid_t g : groups) {
        if (g != ::getegid()) {
            gid = g;
            return true;
        }
    }
    return false;
}

gid_t group_of(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

// A save shared through a group (group "games", mode 664) stays shared: the
// new file takes the group where the user may give it, and where the user may
// not, the save is written in place.
TEST(SaveWrite, KeepsTheOwnerAndGroup) {
    gid_t shared = 0;
    if (!group_to_keep(shared)) GTEST_SKIP() << "the user belongs to no second group";

    HeadlessGame h; // the user's own save, in a group of the user's
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    write_text(h.save_file(), progress_790_text);
    ASSERT_EQ(::chown(h.save_file().c_str(), static_cast<uid_t>(-1), shared), 0);
    ::chmod(h.save_file().c_str(), 0664);
    Savefile save;
    save_save(&save);
    EXPECT_EQ(read_text(h.save_file()), default_text);
    EXPECT_EQ(group_of(h.save_file()), shared);
    EXPECT_EQ(mode_of(h.save_file()) & 07777, 0664u);
    EXPECT_TRUE(headless::error_lines().empty());

    if (::geteuid() != 0) return; // only root can give a save a group its user is not in
    TempDir dir;
    give_to_unprivileged(dir.path.string());
    const std::string theirs = dir.file("brenk_save");
    write_text(theirs, progress_790_text);
    ASSERT_EQ(::chown(theirs.c_str(), unprivileged_uid(), shared), 0);
    ::chmod(theirs.c_str(), 0664);
    EXPECT_EQ(save_unprivileged(dir.path.string()), "saved game :sunglasses:\n");
    EXPECT_EQ(read_text(theirs), default_text);
    EXPECT_EQ(group_of(theirs), shared);
    EXPECT_EQ(mode_of(theirs) & 07777, 0664u);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"brenk_save"});

    // Root saving a user's save leaves it the user's.
    headless::reset();
    headless::set_save_dir(dir.path.string());
    save.volume = 0.5f;
    save_save(&save);
    EXPECT_EQ(read_text(theirs), save_text(save));
    struct stat st;
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, unprivileged_uid());
    EXPECT_EQ(st.st_gid, shared);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// Two games saving into one folder at once: whenever a reader looks, the save
// is one game's whole text, never empty or a part, and no temporary file stays.
TEST(SaveWrite, TwoGamesSavingAtOnceNeverShowAPartialSave) {
    HeadlessGame h;
    Savefile first, second;
    second.progress_code = progress_codes[4];
    const std::string texts[] = {save_text(first), save_text(second)};
    write_text(h.save_file(), texts[0]);
    headless::reset();
    headless::set_save_dir(h.dir.path.string()); // the reader's

    constexpr int SAVES_EACH = 300;
    std::fflush(nullptr);
    pid_t games[2];
    for (int g = 0; g < 2; ++g) {
        games[g] = ::fork();
        ASSERT_GE(games[g], 0);
        if (games[g] == 0) {
            ::alarm(60);
            headless::reset();
            headless::set_save_dir(h.dir.path.string());
            for (int i = 0; i < SAVES_EACH; ++i) save_save(g == 0 ? &first : &second);
            _exit(headless::error_lines().empty() ? 0 : 1);
        }
    }
    int reads = 0, bad = 0, running = 2;
    std::string seen, text;
    while (running > 0) {
        if (plat_read_file("brenk_save", SIZE_MAX, text) == ReadResult::ok) {
            ++reads;
            if (text != texts[0] && text != texts[1]) {
                if (bad++ == 0) seen = text;
            }
        }
        for (pid_t &game : games) {
            int status = 0;
            if (game > 0 && ::waitpid(game, &status, WNOHANG) == game) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game's save failed";
                game = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(bad, 0) << "of " << reads << " reads; one saw \"" << seen << "\"";
    EXPECT_EQ(names_in(h.dir.path), std::vector<std::string>{"brenk_save"});
}

TEST(SaveWrite, ALinkIsWrittenThroughToItsFinalTargetAndStaysALink) {
    struct Case {
        const char *name;
        bool target_exists;
        bool chain; // brenk_save -> hop -> target
        bool absolute;
    } cases[] = {
        {"relative", true, false, false},
        {"absolute", true, false, true},
        {"chain", true, true, false},
        {"dangling", false, false, false},
    };
    for (const Case &c : cases) {
        HeadlessGame h;
        headless::reset();
        headless::set_save_dir(h.dir.path.string());
        std::filesystem::create_directory(h.dir.path / "synced");
        const std::string target = h.dir.file("synced/settings");
        if (c.target_exists) {
            write_text(target, progress_790_text);
            ::chmod(target.c_str(), 0600);
        }
        const std::string to = c.absolute ? target : "synced/settings";
        if (c.chain) {
            std::filesystem::create_symlink(to, h.dir.path / "hop");
            std::filesystem::create_symlink("hop", h.save_file());
        } else {
            std::filesystem::create_symlink(to, h.save_file());
        }
        Savefile save;
        save_save(&save);
        EXPECT_TRUE(std::filesystem::is_symlink(h.save_file())) << c.name;
        EXPECT_EQ(read_text(target), default_text) << c.name;
        if (c.target_exists) {
            EXPECT_EQ(mode_of(target) & 07777, 0600u) << c.name;
        }
        EXPECT_TRUE(headless::error_lines().empty()) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.path / "synced"), {}), 1) << c.name;
    }
}

// Another user's link planted in a shared folder with the sticky bit (as
// /tmp is) is followed only as the kernel allows: where it protects such
// links, the game refuses to write through it, as any program would.
TEST(SaveWrite, ALinkPlantedByAnotherUserInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant another user's link";
    if (read_text("/proc/sys/fs/protected_symlinks") != "1\n") GTEST_SKIP() << "the kernel protects no links here";
    TempDir shared, victims;
    ::chmod(shared.path.c_str(), 01777);
    give_to_unprivileged(victims.path.string());
    const std::string victim = victims.file("notes");
    write_text(victim, "the player's own notes");
    give_to_unprivileged(victim);
    const std::string link = shared.file("brenk_save");
    std::filesystem::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), 1, 1), 0); // another user's (daemon's)
    EXPECT_EQ(save_unprivileged(shared.path.string()),
              "saved game :sunglasses:\nerror: cannot write brenk_save: Permission denied\n");
    EXPECT_EQ(read_text(victim), "the player's own notes");
}

TEST(SaveWrite, AHardLinkedSaveIsWrittenInPlace) {
    HeadlessGame h;
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    write_text(h.save_file(), progress_790_text);
    std::filesystem::create_hard_link(h.save_file(), h.dir.path / "backup_name");
    Savefile save;
    save_save(&save);
    EXPECT_EQ(read_text(h.dir.file("backup_name")), default_text);
    EXPECT_EQ(std::filesystem::hard_link_count(h.save_file()), 2u);
}

TEST(SaveWrite, SomethingThatIsNotARegularFileIsNotWritten) {
    TempDir dir;
    give_to_unprivileged(dir.path.string());
    const std::string fifo = dir.file("brenk_save");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // In a child, so a write that blocks on the pipe ends the child, not the tests.
    const std::string lines = in_unprivileged_child([&] {
        headless::reset();
        headless::set_save_dir(dir.path.string());
        Savefile save;
        save_save(&save);
        return headless::printed_lines().back() + "\n" + (headless::error_lines().empty() ? "" : "error");
    });
    EXPECT_EQ(lines, "saved game :sunglasses:\nerror");
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));

    HeadlessGame h;
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    std::filesystem::create_directory(h.save_file());
    Savefile save;
    save_save(&save);
    EXPECT_TRUE(std::filesystem::is_directory(h.save_file()));
    EXPECT_EQ(headless::error_lines(), std::vector<std::string>{"cannot write brenk_save: Is a directory"});
}

TEST(LoadSave, ASaveThatIsNotARegularFileIsNoSaveAndDoesNotBlock) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("brenk_save").c_str(), 0644), 0);
    const std::string lines = in_unprivileged_child([&] {
        headless::reset();
        headless::set_save_dir(dir.path.string());
        Savefile save;
        load_save(&save);
        return headless::printed_lines().back();
    });
    EXPECT_EQ(lines, "No save found");

    HeadlessGame h;
    headless::reset();
    headless::set_save_dir(h.dir.path.string());
    std::filesystem::create_symlink("/dev/null", h.save_file());
    Savefile save;
    load_save(&save);
    EXPECT_EQ(headless::printed_lines(), std::vector<std::string>{"No save found"});
}

#endif // _WIN32

} // namespace
