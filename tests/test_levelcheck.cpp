// The level checker: a small sound level of each game passes, and each way of breaking it is
// reported at the cell where it happens; the program's report and exit status.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include "run_command.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rufo1/game_def.h"
#include "rufo2/game_def.h"
#include "tools/levelrules.h"
#include "world/files.h"

using namespace world;
using namespace tools;

namespace {

using levelrules::Finding;
// A game by its definition.
using Game = const world::GameDef*;
const Game Rufo1 = &rufo1::Rufo1Def, Rufo2 = &rufo2::Rufo2Def;
namespace fs = std::filesystem;

// A level being built for a case, cells column after column.
struct TestLevel {
    Game game;
    std::vector<uint8_t> cells;
    explicit TestLevel(Game g)
        : game(g), cells(static_cast<size_t>(g->maps.columns) * g->maps.rows, 0) {}
    int Cols() const { return game->maps.columns; }
    int Rows() const { return game->maps.rows; }
    void Set(int c, int r, int v) { cells[static_cast<size_t>(Rows()) * (c - 1) + (r - 1)] = static_cast<uint8_t>(v); }
    std::vector<Finding> Check() const {
        std::vector<Finding> out;
        levelrules::CheckLevel(*game, cells.data(), &out);
        return out;
    }
};

// A sound level: walls around a rufo2 map (a floor along the bottom), Rufo on a floor, ambrel,
// a Kelthar and a lift with its stop.
TestLevel SoundLevel(Game g) {
    TestLevel t(g);
    int cols = t.Cols(), rows = t.Rows();
    if (g == Rufo2) {
        for (int r = 1; r <= rows; r++) {
            t.Set(1, r, 9);
            t.Set(cols, r, 10);
        }
        for (int c = 2; c < cols; c++) {
            t.Set(c, 1, 27);
            t.Set(c, rows, 29);
        }
    }
    for (int c = 2; c <= 12; c++) t.Set(c, 8, 23);
    t.Set(3, 7, 192);
    t.Set(6, 8, 31);      // ambrel
    t.Set(9, 7, 174);     // a Kelthar on the floor
    t.Set(14, 10, 21);    // a lift from row 10 up to row 4
    t.Set(14, 3, 1);
    t.Set(15, 10, 23);
    t.Set(14, 11, 23);    // what carries Rufo while the lift is away
    return t;
}

std::string Describe(const std::vector<Finding>& fs) {
    std::string s;
    for (const Finding& f : fs) s += "(" + std::to_string(f.column) + ", " + std::to_string(f.row) + ") " + f.message + "\n";
    return s;
}

TEST(LevelRules, SoundLevelsPass) {
    for (Game g : {Rufo1, Rufo2}) {
        TestLevel t = SoundLevel(g);
        EXPECT_EQ(Describe(t.Check()), "") << (g == Rufo2 ? "rufo2" : "rufo1");
    }
}

TEST(LevelRules, EachBreakIsFoundAtItsCell) {
    struct Case {
        const char* what;
        Game game;
        void (*breakIt)(TestLevel&);
        int column, row;
        const char* message;
    } cases[] = {
        {"no start", Rufo2, [](TestLevel& t) { t.Set(3, 7, 0); }, 0, 0, "no Rufo start cell (blocks 192..197)"},
        {"no start", Rufo1, [](TestLevel& t) { t.Set(3, 7, 0); }, 0, 0, "no Rufo start cell (blocks 192..197)"},
        {"second start", Rufo2, [](TestLevel& t) { t.Set(5, 7, 195); }, 5, 7,
         "a second Rufo start cell: Rufo starts at (3, 7) and this one stays in the map as block 195"},
        {"lift without a stop", Rufo2, [](TestLevel& t) { t.Set(14, 3, 0); }, 14, 10,
         "LiftStart 21 has no LiftStop (block 1) above it in column 14"},
        {"stop right above", Rufo2, [](TestLevel& t) { t.Set(14, 9, 1); }, 14, 10,
         "the LiftStop of LiftStart 21 lies directly above it, leaving no track; it must be at least two rows above"},
        {"stop right above", Rufo1, [](TestLevel& t) { t.Set(14, 3, 0), t.Set(14, 9, 1); }, 14, 10,
         "the LiftStop of LiftStart 21 lies directly above it, leaving no track; it must be at least two rows above"},
        {"a stop of another column", Rufo1, [](TestLevel& t) { t.Set(14, 3, 0), t.Set(13, 3, 1); }, 14, 10,
         "LiftStart 21 has no LiftStop (block 1) above it in column 14"},
        {"Kelthar start of type 13", Rufo1, [](TestLevel& t) { t.Set(9, 7, 175); }, 9, 7,
         "Kelthar start 175 is of type 13: rufo1 counts it as ambrel that can never be taken, so the level cannot be completed"},
        {"Rufo start of type 13", Rufo1, [](TestLevel& t) { t.Set(3, 7, 193); }, 3, 7,
         "Rufo start 193 is of type 13: rufo1 counts it as ambrel that can never be taken, so the level cannot be completed"},
        {"uncounted ambrel", Rufo2, [](TestLevel& t) { t.Set(4, 7, 193); }, 4, 7,
         "ambrel of value 193 is not counted (only values below 162 are)"},
        {"no ambrel", Rufo2, [](TestLevel& t) { t.Set(6, 8, 23); }, 0, 0,
         "no ambrel to take: the level would be completed at once"},
        {"a value that is no block", Rufo1, [](TestLevel& t) { t.Set(2, 2, 198); }, 2, 2,
         "value 198 is no block (blocks are 0..197)"},
        {"nothing under a lift", Rufo1, [](TestLevel& t) { t.Set(14, 11, 0); }, 14, 10,
         "LiftStart 21 has nothing under it: while the lift is away, Rufo falls through its cell"},
        {"a lift on a lift", Rufo2, [](TestLevel& t) { t.Set(14, 11, 3); }, 14, 10,
         "LiftStart 21 has nothing under it: while the lift is away, Rufo falls through its cell"},
        {"a Kelthar in the air", Rufo2, [](TestLevel& t) { t.Set(9, 5, 177); }, 9, 5,
         "Kelthar start 177 has nothing to stand on below it"},
        {"a Kelthar on a lift start", Rufo1, [](TestLevel& t) { t.Set(14, 9, 177), t.Set(14, 3, 1); }, 14, 9,
         "Kelthar start 177 has nothing to stand on below it"},
        {"an opening on the left", Rufo2, [](TestLevel& t) { t.Set(1, 20, 29); }, 1, 20,
         "the left edge lets Rufo walk off the map: edge cells must be walls (types 8, 9, 10, 15, 16)"},
        {"an opening on the right", Rufo2, [](TestLevel& t) { t.Set(120, 7, 0); }, 120, 7,
         "the right edge lets Rufo walk off the map: edge cells must be walls (types 8, 9, 10, 15, 16)"},
        {"a ladder through the top", Rufo2, [](TestLevel& t) { t.Set(50, 1, 22); }, 50, 1,
         "the top edge lets Rufo jump or climb off the map: top cells must stop a jump (types 9, 10, 11, 15, 16)"},
        {"a wall in the bottom row", Rufo2, [](TestLevel& t) { t.Set(60, 66, 9); }, 60, 66,
         "the bottom edge lets Rufo fall off the map: bottom cells must carry him (a floor type that set-up keeps)"},
        {"a lift start in the bottom row", Rufo2, [](TestLevel& t) { t.Set(70, 66, 21), t.Set(70, 60, 1); }, 70, 66,
         "the bottom edge lets Rufo fall off the map: bottom cells must carry him (a floor type that set-up keeps)"},
    };
    for (const Case& c : cases) {
        TestLevel t = SoundLevel(c.game);
        c.breakIt(t);
        std::vector<Finding> found = t.Check();
        bool hit = false;
        for (const Finding& f : found) hit |= f.column == c.column && f.row == c.row && f.message == c.message;
        EXPECT_TRUE(hit) << c.what << " was not found; the checker said:\n" << Describe(found);
    }
}

TEST(LevelRules, TooManyLiftsAndKelthars) {
    for (Game g : {Rufo1, Rufo2}) {
        int most = g->maxLifts;
        // One more than a level holds, besides the lift and the Kelthar of the sound level:
        // lifts along the row above the bottom, Kelthars on two long floors.
        TestLevel lifts = SoundLevel(g);
        for (int i = 0; i < most; i++) {
            int c = 2 + i % 100, r = lifts.Rows() - 1 - 20 * (i / 100);
            if (c >= 14) c++;  // clear of the sound level's lift
            lifts.Set(c, r, 21);
            lifts.Set(c, r - 4, 1);
        }
        std::string all = Describe(lifts.Check());
        EXPECT_NE(all.find("lift " + std::to_string(most + 1) + ": a level holds at most " +
                           std::to_string(most) + " lifts"),
                  std::string::npos)
            << all;

        TestLevel guards = SoundLevel(g);
        for (int i = 0; i < most; i++) {
            int c = 2 + i % 100, r = (g == Rufo2 ? 12 : 2) + 3 * (i / 100);
            guards.Set(c, r + 1, 23);
            guards.Set(c, r, 177);
        }
        all = Describe(guards.Check());
        EXPECT_NE(all.find("Kelthar " + std::to_string(most + 1) + ": a level holds at most " +
                           std::to_string(most) + " Kelthars"),
                  std::string::npos)
            << all;
    }
}

TEST(LevelRules, Rufo1TakesTheHighestStopAndRufo2TheNearest) {
    // Stops in rows 2 and 9 above a lift in row 10: rufo2 finds row 9 (no track), rufo1 row 2.
    for (Game g : {Rufo1, Rufo2}) {
        TestLevel t = SoundLevel(g);
        t.Set(14, 3, 0);
        t.Set(14, 2, 1);
        t.Set(14, 9, 1);
        levelrules::LevelView v{*g, t.cells.data()};
        EXPECT_EQ(levelrules::LiftStopRow(v, 14, 10), g == Rufo1 ? 2 : 9);
        EXPECT_EQ(t.Check().empty(), g == Rufo1);
    }
}

TEST(LevelcheckProgram, ReportsLevelAndCellAndFailsOnlyWhenALevelFails) {
    // A directory of this process's own: runs of the suite side by side (other build trees on
    // the same machine) must not write one another's MAPS1.
    fs::path dir = fs::temp_directory_path() / ("rufo_levelcheck_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The proof against soft-locks runs the game's start-up, which reads BLOCKS.
    fs::copy_file(std::string(RUFO_DATA_DIR) + "/rufo1/BLOCKS", dir / "BLOCKS");
    std::vector<uint8_t> maps(22 * ScreenMapBytes, 0);
    for (int level = 1; level <= 20; level++) {
        TestLevel t = SoundLevel(Rufo1);
        if (level == 7) t.Set(9, 7, 175);
        std::copy(t.cells.begin(), t.cells.end(), maps.begin() + ScreenMapBytes * (level + 1));
    }
    std::string cmd = "cd " + dir.string() + " && " + RUFO_BIN_DIR + "/levelcheck rufo1";
    ASSERT_TRUE(WriteWholeFile((dir / "MAPS1").string().c_str(), maps.data(), static_cast<long>(maps.size())));
    std::string out;
    EXPECT_EQ(RunCommand(cmd, &out), 1);
    EXPECT_EQ(out,
              "MAPS1 level 7, cell (9, 7): Kelthar start 175 is of type 13: rufo1 counts it as ambrel that "
              "can never be taken, so the level cannot be completed\n"
              "rufo1: 1 of 20 levels fail\n");

    TestLevel good = SoundLevel(Rufo1);
    std::copy(good.cells.begin(), good.cells.end(), maps.begin() + ScreenMapBytes * 8);
    ASSERT_TRUE(WriteWholeFile((dir / "MAPS1").string().c_str(), maps.data(), static_cast<long>(maps.size())));
    EXPECT_EQ(RunCommand(cmd, &out), 0) << out;
    EXPECT_EQ(out, "rufo1: all 20 levels pass\n");

    // A file too short for the last level: checked as far as it goes, unless every level (or
    // that one) is asked for.
    ASSERT_TRUE(WriteWholeFile((dir / "MAPS1").string().c_str(), maps.data(), 21 * ScreenMapBytes));
    EXPECT_EQ(RunCommand(cmd, &out), 0) << out;
    EXPECT_EQ(out, "rufo1: 19 of its 20 levels checked, all pass\n");
    for (const char* asked : {" --complete", " 20"}) {
        EXPECT_EQ(RunCommand(cmd + asked, &out), 1) << asked;
        EXPECT_NE(out.find("MAPS1 level 20: cannot be read"), std::string::npos) << out;
    }
    EXPECT_EQ(RunCommand(cmd + " 3 8", &out), 0) << out;
    EXPECT_EQ(out, "rufo1: 2 of its 20 levels checked, all pass\n");
    EXPECT_EQ(RunCommand(cmd + " 21", &out), 2);
    // One screen put together by mkdata mapfiles, as level 1 (records 0 and 1 empty).
    ASSERT_TRUE(WriteMapFile((dir / "MAP.5").string().c_str(), good.cells.data()));
    EXPECT_EQ(RunCommand("cd " + dir.string() + " && " + RUFO_BIN_DIR + "/mkdata mapfiles MAPS1 - - MAP.5", &out), 0)
        << out;
    EXPECT_EQ(RunCommand(cmd, &out), 0) << out;
    EXPECT_EQ(out, "rufo1: 1 of its 20 levels checked, all pass\n");
    // A file that holds no level at all.
    ASSERT_TRUE(WriteWholeFile((dir / "MAPS1").string().c_str(), maps.data(), 2 * ScreenMapBytes));
    EXPECT_EQ(RunCommand(cmd, &out), 1);
    EXPECT_EQ(out, "MAPS1 holds no level of rufo1\n");
    fs::remove_all(dir);
}

// The proof against soft-locks, run by the program on its fixtures: in rufo2 a ladder down to a
// walled-in foot and a drop from a shelf that no way leads back up are refused at their cells, the
// same drop with a ladder back passes; in rufo1 a drop from the floor of the ambrel to a lower
// floor with no way back up.
TEST(LevelcheckProgram, RefusesSoftLocksAndLaddersToNowhereAtTheirCells) {
    const fs::path dir = fs::temp_directory_path() / ("rufo_levelcheck_softlock_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string out;
    ASSERT_EQ(RunCommand(std::string(RUFO_BIN_DIR) + "/mkdata maps " + RUFO_FIXTURES_DIR +
                             "/levelcheck/MAPS1.txt " + (dir / "MAPS1").string(),
                         &out),
              0)
        << out;
    fs::copy_file(std::string(RUFO_DATA_DIR) + "/rufo2/BLOCKS", dir / "BLOCKS");
    EXPECT_EQ(RunCommand("cd " + dir.string() + " && " + RUFO_BIN_DIR + "/levelcheck rufo2", &out), 1);
    EXPECT_EQ(out,
              "MAPS1 level 1, cell (20, 17): a ladder that leads nowhere: standing at its end here, "
              "Rufo can go nowhere but back along the ladder, and there is nothing to take\n"
              "MAPS1 level 2, cell (42, 12): a soft-lock: Rufo can get here, but from here no way "
              "leads back to 1 piece of ambrel without dying (the first at column 20, row 7)\n"
              "rufo2: 2 of 5 levels fail\n");

    // rufo1: the sound screen's floor (row 8, columns 2 to 12) ends over a lower floor, and its
    // lift, which would carry Rufo back up to jump over to the floor, is taken out.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(std::string(RUFO_DATA_DIR) + "/rufo1/BLOCKS", dir / "BLOCKS");
    std::vector<uint8_t> maps(22 * ScreenMapBytes, 0);
    for (int level = 1; level <= 20; level++) {
        TestLevel t = SoundLevel(Rufo1);
        if (level == 5) {
            t.Set(14, 10, 0);  // no lift to ride back up
            t.Set(14, 3, 0);
            for (int c = 2; c <= 13; c++) t.Set(c, 11, 23);
        }
        std::copy(t.cells.begin(), t.cells.end(), maps.begin() + ScreenMapBytes * (level + 1));
    }
    ASSERT_TRUE(WriteWholeFile((dir / "MAPS1").string().c_str(), maps.data(), static_cast<long>(maps.size())));
    EXPECT_EQ(RunCommand("cd " + dir.string() + " && " + RUFO_BIN_DIR + "/levelcheck rufo1", &out), 1);
    EXPECT_EQ(out,
              "MAPS1 level 5, cell (14, 11): a soft-lock: Rufo can get here, but from here no way "
              "leads back to 1 piece of ambrel without dying (the first at column 6, row 8)\n"
              "rufo1: 1 of 20 levels fail\n");
    fs::remove_all(dir);
}

// Reads a PNG into 8-bit RGB; false when it cannot.
bool ReadRgb(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

TEST(LevelshotProgram, DrawsLevelsAndTheGridWithTheirMarks) {
    fs::path dir = fs::temp_directory_path() / ("rufo_levelshot_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(std::string(RUFO_DATA_DIR) + "/rufo2/BLOCKS", dir / "BLOCKS");
    std::vector<uint8_t> maps(22 * ScreenMapBytes, 0);
    TestLevel t = SoundLevel(Rufo1);
    std::copy(t.cells.begin(), t.cells.end(), maps.begin() + ScreenMapBytes * 2);
    ASSERT_TRUE(WriteWholeFile((dir / "MAPS1").string().c_str(), maps.data(), static_cast<long>(maps.size())));
    std::string shot = "cd " + dir.string() + " && " + RUFO_BIN_DIR + "/levelshot ";
    std::string out;
    ASSERT_EQ(RunCommand(shot + "rufo1 1 one.png", &out), 0) << out;
    int w, h;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadRgb((dir / "one.png").string(), &w, &h, &rgb));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 176);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * w + x)];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // Rufo's start (3, 7) in white, the Kelthar's (9, 7) in red half a cell lower, and the lift's
    // shaft in yellow from the row below its stop (row 3) down to its start cell (row 10).
    EXPECT_EQ(pixel(16 * 2 - 1, 16 * 6 - 1), 0xFFFFFF);
    EXPECT_EQ(pixel(16 * 8, 16 * 6 + 8), 0xFF5555);
    EXPECT_EQ(pixel(16 * 13, 16 * 3), 0xFFFF55);
    EXPECT_EQ(pixel(16 * 13, 16 * 9 + 8), 0xFFFF55);  // dashed: every other pair of pixels

    ASSERT_EQ(RunCommand(shot + "rufo1 0 grid.png --scale=2 --gaps", &out), 0) << out;
    ASSERT_TRUE(ReadRgb((dir / "grid.png").string(), &w, &h, &rgb));
    EXPECT_EQ(w, 2 * (18 * 17 - 1));
    EXPECT_EQ(h, 2 * (11 * 17 - 1));

    EXPECT_EQ(RunCommand(shot + "rufo1 21 x.png", &out), 2);
    EXPECT_EQ(RunCommand(shot + "rufo2 1 x.png", &out), 1) << "a rufo1 MAPS1 holds no rufo2 level";
    fs::copy_file(std::string(RUFO_DATA_DIR) + "/rufo2/MAPS1", dir / "MAPS1", fs::copy_options::overwrite_existing);
    ASSERT_EQ(RunCommand(shot + "rufo2 5 five.png", &out), 0) << out;
    ASSERT_TRUE(ReadRgb((dir / "five.png").string(), &w, &h, &rgb));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1056);
    fs::remove_all(dir);
}

}  // namespace
