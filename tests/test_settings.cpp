// The player's settings file and the window going away: the file read, written and kept from one
// run to the next (in-process and through rufo2 itself), its bad lines and unreadable files, no
// file looked at without --settings, and program time standing still while the window is away.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/interrupts.h"
#include "platform/settings.h"
#include "platform/window_away.h"
#include "run_command.h"
#include "test_rufo2_harness.h"
#include "world/keyflags.h"
#include "world/player_settings.h"

using namespace platform;
using namespace world;

namespace {

std::string TempDir() {
    char pattern[] = "/tmp/rufo-settings-XXXXXX";
    const char* dir = mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    return dir ? dir : "/tmp";
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The lines of text that contain what.
int LinesWith(const std::string& text, const std::string& what) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(what) != std::string::npos;
    return n;
}

bool SameSettings(const PlayerSettings& a, const PlayerSettings& b) {
    return std::memcmp(a.keys, b.keys, 5) == 0 && a.fullscreen == b.fullscreen && a.integer == b.integer &&
           a.square == b.square && a.sound == b.sound && a.mute == b.mute && a.volume == b.volume &&
           a.standStill == b.standStill;
}

class SettingsFileTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = TempDir();
        KeyBindings = DefaultKeyBindings;
    }
    void TearDown() override {
        KeyBindings = DefaultKeyBindings;
        Settings = DefaultSettings();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

}  // namespace

TEST(SettingsText, EachLineCountsOnItsOwnAndABadOneIsNamedWithItsFileAndLine) {
    struct Case {
        const char* line;
        bool refused;
        const char* says;  // part of the message of a refused line
    } cases[] = {
        {"volume = 40", false, nullptr},
        {"  volume=0   # quiet", false, nullptr},
        {"volume = 101", true, "0 to 100"},
        {"volume = -1", true, "0 to 100"},
        {"volume =", true, "0 to 100"},
        {"fullscreen = yes", false, nullptr},
        {"fullscreen = maybe", true, "yes or no"},
        {"sound = off", false, nullptr},
        {"key-left = 30", false, nullptr},
        {"key-left = 25", true, "not 25"},
        {"key-jump = 1", true, "2 to 127"},
        {"key-up = 128", true, "2 to 127"},
        {"stand-still = unfocused", false, nullptr},
        {"stand-still = sometimes", true, "minimised or unfocused"},
        {"colour = blue", true, "unknown setting"},
        {"just words", true, "name = value"},
        {"# a comment = 3", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The case's line between two good ones: the good ones count whatever it is.
        const std::string text = std::string("mute = yes\n") + c.line + "\r\nvolume = 7\n";
        PlayerSettings s = DefaultSettings();
        ::testing::internal::CaptureStderr();
        const int refused = ParseSettings(text.c_str(), "my.conf", &s);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, c.refused ? 1 : 0);
        EXPECT_TRUE(s.mute);
        EXPECT_EQ(s.volume, 7);
        if (c.refused) {
            EXPECT_EQ(LinesWith(err, "settings my.conf line 2: "), 1) << err;
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(SettingsText, WhatIsWrittenReadsBackTheSame) {
    PlayerSettings s = DefaultSettings();
    const uint8_t keys[5] = {30, 32, 17, 31, 28};
    std::memcpy(s.keys, keys, 5);
    s.fullscreen = s.square = s.mute = true;
    s.sound = false;
    s.volume = 0;
    s.standStill = StandStill::Unfocused;
    char text[4096];
    ASSERT_GT(FormatSettings(s, "rufo2", text, sizeof text), 0);
    PlayerSettings back = DefaultSettings();
    EXPECT_EQ(ParseSettings(text, "x", &back), 0);
    EXPECT_TRUE(SameSettings(back, s)) << text;
    // Too small a buffer is said, never a cut file.
    EXPECT_EQ(FormatSettings(s, "rufo2", text, 100), -1);
}

TEST_F(SettingsFileTest, TheFirstRunMakesTheFileWithTheArrowsAndWhatChangesIsThereAtTheNext) {
    const std::string file = dir + "/rufo2.conf";
    // First run: no file yet.
    StartSettings(file.c_str(), "rufo2");
    UsePlayerSettings();
    ASSERT_TRUE(Exists(file));
    EXPECT_EQ(KeyBindings.left, 75);
    EXPECT_EQ(KeyBindings.right, 77);
    EXPECT_EQ(KeyBindings.up, 72);
    EXPECT_EQ(KeyBindings.down, 80);
    EXPECT_EQ(KeyBindings.jump, 57);
    const std::string first = Read(file);
    EXPECT_NE(first.find("key-left = 75\n"), std::string::npos) << first;
    EXPECT_NE(first.find("volume = 100\n"), std::string::npos) << first;
    EXPECT_NE(first.find("fullscreen = no\n"), std::string::npos) << first;

    // During the run: the volume keys, Alt+Enter and the key selection page change settings.
    Settings.volume = 35;
    SaveSettings();
    Settings.fullscreen = true;
    SaveSettings();
    KeyBindings = {30, 32, 17, 31, 28};
    KeepChosenKeys();
    EXPECT_FALSE(Exists(file + ".tmp"));

    // Second run: from the defaults again, the file brings it all back.
    Settings = DefaultSettings();
    KeyBindings = DefaultKeyBindings;
    StartSettings(file.c_str(), "rufo2");
    UsePlayerSettings();
    EXPECT_EQ(Settings.volume, 35);
    EXPECT_TRUE(Settings.fullscreen);
    EXPECT_FALSE(Settings.integer);
    EXPECT_EQ(KeyBindings.left, 30);
    EXPECT_EQ(KeyBindings.right, 32);
    EXPECT_EQ(KeyBindings.up, 17);
    EXPECT_EQ(KeyBindings.down, 31);
    EXPECT_EQ(KeyBindings.jump, 28);
}

TEST_F(SettingsFileTest, AFileWithoutKeysLeavesTheGamesOwnAndABadLineLeavesTheRest) {
    const std::string file = dir + "/rufo1.conf";
    Write(file, "volume = 20\nvolume = loud\nsquare = yes\n");
    ::testing::internal::CaptureStderr();
    StartSettings(file.c_str(), "rufo1");
    const std::string err = ::testing::internal::GetCapturedStderr();
    UsePlayerSettings();
    EXPECT_EQ(err, "rufo1: settings " + file + " line 2: volume: expects a number from 0 to 100\n");
    EXPECT_EQ(Settings.volume, 20);
    EXPECT_TRUE(Settings.square);
    EXPECT_EQ(KeyBindings.left, DefaultKeyBindings.left);
    EXPECT_EQ(KeyBindings.jump, DefaultKeyBindings.jump);
    // Reading wrote nothing: the bad line is still the player's to mend.
    EXPECT_EQ(Read(file), "volume = 20\nvolume = loud\nsquare = yes\n");
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadOrWrittenIsOneLineAndTheDefaults) {
    // A directory in the file's place: said once, the defaults, and nothing written over it.
    const std::string folder = dir + "/rufo2.conf";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Write(folder + "/keep", "x");
    ::testing::internal::CaptureStderr();
    StartSettings(folder.c_str(), "rufo2");
    UsePlayerSettings();
    Settings.volume = 10;
    SaveSettings();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(err, ""), 1) << err;
    EXPECT_EQ(err.rfind("rufo2: settings " + folder + " cannot be read", 0), 0u) << err;
    EXPECT_EQ(SettingsFile(), nullptr);
    EXPECT_EQ(KeyBindings.left, DefaultKeyBindings.left);
    EXPECT_EQ(Read(folder + "/keep"), "x");

    // A file in a folder that does not exist cannot be made: one line a write, the run goes on.
    const std::string nowhere = dir + "/no-such-folder/rufo2.conf";
    ::testing::internal::CaptureStderr();
    StartSettings(nowhere.c_str(), "rufo2");
    UsePlayerSettings();
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(err, ""), 1) << err;
    EXPECT_EQ(err.rfind("rufo2: settings " + nowhere + " cannot be written", 0), 0u) << err;
    EXPECT_EQ(KeyBindings.left, 75);  // the first run's keys hold for the run all the same

    // A file that is not readable by its mode bits (root reads it all the same).
    if (geteuid() != 0) {
        const std::string locked = dir + "/locked.conf";
        Write(locked, "volume = 5\n");
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        ::testing::internal::CaptureStderr();
        StartSettings(locked.c_str(), "rufo2");
        err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(LinesWith(err, "cannot be read"), 1) << err;
        EXPECT_EQ(Settings.volume, 100);
    }
}

// ---- rufo2 itself ----

namespace {

// Rufo in the middle of a long floor, a piece of ambrel far away.
std::vector<uint8_t> OpenFloor() {
    std::vector<uint8_t> level = rufo2test::BuildLevel({"..........R..........", "====================="}, 20, 10);
    rufo2test::SetMapCell(level, 110, 60, 13);
    return level;
}

// A directory with rufo2's data files, for runs outside the test harness's own.
std::string Rufo2Dir() {
    const std::string dir = TempDir();
    rufo2test::WriteBytes(dir + "/BLOCKS", rufo2test::SyntheticBlocks());
    std::vector<uint8_t> maps;
    for (const auto& level : rufo2test::FiveOf(OpenFloor())) maps.insert(maps.end(), level.begin(), level.end());
    rufo2test::WriteBytes(dir + "/MAPS1", maps);
    return dir;
}

// A key down at ms and up at until in an input script.
std::string Hold(long ms, long until, int code) {
    return std::to_string(ms) + " down " + std::to_string(code) + "\n" + std::to_string(until) + " up " +
           std::to_string(code) + "\n";
}

}  // namespace

TEST(SettingsRuns, WithoutTheOptionNoFileIsReadOrMade) {
    // The player's configuration folder holds a settings file that would be heard if read.
    const std::string dir = Rufo2Dir(), home = TempDir();
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/.config/rufo'").c_str()), 0);
    Write(home + "/.config/rufo/rufo2.conf", "volume = loud\nnonsense\n");
    const std::string cmd = "cd '" + dir + "' && HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' '" +
                            RUFO_BIN_DIR + "/rufo2' --headless -s --start-level=1 --quit-at=500 2>err.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(Read(dir + "/err.txt"), "");
    EXPECT_EQ(Read(home + "/.config/rufo/rufo2.conf"), "volume = loud\nnonsense\n");
    std::string listing;
    RunCommand("cd '" + home + "' && find . | sort", &listing);
    EXPECT_EQ(listing, ".\n./.config\n./.config/rufo\n./.config/rufo/rufo2.conf\n");
    std::system(("rm -rf '" + dir + "' '" + home + "'").c_str());
}

TEST(SettingsRuns, TheKeysChosenOnThePageMoveRufoAtTheNextRun) {
    const std::string home = TempDir(), file = home + "/rufo2.conf";
    // First run: the file is made; the page is reached from the title with '4' (read after the
    // options page's second tick) and A, D, W, S and Enter are chosen.
    rufo2test::RunSetup first;
    first.levels = rufo2test::FiveOf(OpenFloor());
    first.startLevel = 0;
    first.script = Hold(1010, 1050, 57) + Hold(2000, 2040, 5) + Hold(3000, 3040, 30) + Hold(3200, 3240, 32) +
                   Hold(3400, 3440, 17) + Hold(3600, 3640, 31) + Hold(3800, 3840, 28);
    first.quitAt = 6000;
    first.extra = {"-s", "--settings=" + file};
    const rufo2test::RunResult r1 = rufo2test::RunRufo2(first);
    EXPECT_EQ(r1.status, 0);
    EXPECT_EQ(r1.err, "");
    const std::string text = Read(file);
    for (const char* line : {"key-left = 30\n", "key-right = 32\n", "key-up = 17\n", "key-down = 31\n",
                             "key-jump = 28\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;

    // Second run, straight into a level: the arrow (the first run's key) does nothing, A walks.
    rufo2test::RunSetup second = first;
    second.startLevel = 1;
    second.script = Hold(5000, 7000, 75 /* the left arrow's code */) + Hold(8000, 10000, 30);
    second.quitAt = 11000;
    const rufo2test::RunResult r2 = rufo2test::RunRufo2(second);
    EXPECT_EQ(r2.status, 0);
    EXPECT_EQ(r2.err, "");
    auto xAt = [&](long ms) {
        long long x = -1;
        for (const rufo2test::Json& j : r2.frames)
            if (j["ms"].Int() <= ms) x = j["playerX"].Int();
        return x;
    };
    const long long start = xAt(4900);  // the level starts near 3000 and Rufo lands first
    ASSERT_GE(start, 0);
    EXPECT_EQ(xAt(7900), start);
    EXPECT_LT(xAt(10900), start - 40);
    EXPECT_EQ(Read(file), text);  // a run that changes nothing writes nothing
    std::system(("rm -rf '" + home + "'").c_str());
}

// ---- The window away ----

namespace {

// The timer ticks delivered.
int ticks = 0;
void CountTick() { ++ticks; }

}  // namespace

TEST(WindowAway, TimeStandsStillWhenTheSettingsSaySo) {
    struct Case {
        StandStill setting;
        WindowChange changes[3];
        int count;
        bool held;
    } cases[] = {
        {StandStill::Minimised, {WindowChange::Minimised}, 1, true},
        {StandStill::Minimised, {WindowChange::Minimised, WindowChange::Restored}, 2, false},
        {StandStill::Minimised, {WindowChange::FocusLost}, 1, false},
        {StandStill::Unfocused, {WindowChange::FocusLost}, 1, true},
        {StandStill::Unfocused, {WindowChange::FocusLost, WindowChange::FocusGained}, 2, false},
        // Minimised and unfocused: back on the desktop but still without the focus.
        {StandStill::Unfocused, {WindowChange::Minimised, WindowChange::FocusLost, WindowChange::Restored}, 3, true},
        {StandStill::Minimised, {WindowChange::Minimised, WindowChange::FocusLost, WindowChange::Restored}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ResetWindowState();
        Settings.standStill = c.setting;
        for (int i = 0; i < c.count; ++i) WindowChanged(c.changes[i]);
        EXPECT_EQ(TimeHeld(), c.held);
    }
    ResetWindowState();
    Settings = DefaultSettings();
}

TEST(WindowAway, WhileMinimisedProgramTimeStandsStillAndGoesOnFromTheSameMoment) {
    harness::StartHeadless();
    ResetWindowState();
    SetVector(VecUserTick, CountTick);
    SetRealTime(true);
    Delay(30);  // in step with the wall clock from here

    // Minimised at the next wait, for 150 ms of wall time (less than the 250 ms the clock lets
    // go of by itself when a program falls far behind).
    PostHeadlessWindowChange(WindowChange::Minimised, 0);
    PostHeadlessWindowChange(WindowChange::Restored, 150);
    const uint64_t before = MachineTimeNs();
    ticks = 0;
    const auto wall0 = std::chrono::steady_clock::now();
    Delay(100);
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall0).count();
    const int ticksSeen = ticks;
    SetRealTime(false);
    SetVector(VecUserTick, nullptr);

    int count = 0;
    const uint64_t* at = HeadlessWindowLog(&count);
    ASSERT_EQ(count, 2);
    // Restored at the very program time it was minimised at: no tick, no step of a tune, no
    // part of a wait went by meanwhile.
    EXPECT_LT(at[0] - before, 100 * NsPerMs);
    EXPECT_EQ(at[1], at[0]);
    EXPECT_EQ(MachineTimeNs() - before, 100 * NsPerMs);
    EXPECT_GE(ticksSeen, 1);  // 100 ms hold one or two ticks of 54.9 ms
    EXPECT_LE(ticksSeen, 2);
    // The wait took its own 100 ms after the 150 away: the time away was not caught up at speed.
    EXPECT_GE(wallMs, 240);
    EXPECT_LT(wallMs, 1000);
    ResetWindowState();
}
