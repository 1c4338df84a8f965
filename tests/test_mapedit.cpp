// mapedit run headless with scripted mouse and keys in a directory of its own: the block and map
// files it leaves, byte by byte, what it prints, and its exit status.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run_command.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int BlockBytes = 256;
constexpr int BlockCount = 198;
constexpr int MapBytes = 220;
// A scripted run that is still going at this time has hung in some screen.
constexpr int HungAt = 120000;

// A script of input events, each a fixed time after the one before; scripts can be joined.
class Script {
public:
    // Types the characters (US layout, as the script's "type" does).
    Script& Type(const std::string& text) { return Event("type " + text, 60.0 * static_cast<double>(text.size()) + 200); }
    // Presses and releases one key by its make code.
    Script& Key(int code) { return Event("down " + std::to_string(code), 30).Event("up " + std::to_string(code), 200); }
    // The same for an extended key (sent with the prefix 224).
    Script& ExtendedKey(int code) {
        return Event("down e0 " + std::to_string(code), 30).Event("up e0 " + std::to_string(code), 200);
    }
    // Alt with a key: no character, only the key's scan code after a 0.
    Script& Alt(int code) {
        return Event("down 56", 0).Event("down " + std::to_string(code), 30).Event(
            "up " + std::to_string(code), 0).Event("up 56", 200);
    }
    Script& Enter() { return Key(28); }
    Script& Esc() { return Key(1); }
    // Ctrl with a letter key: the control character of that letter.
    Script& Ctrl(int letterCode) {
        return Event("down 29", 0).Event("down " + std::to_string(letterCode), 30).Event(
            "up " + std::to_string(letterCode), 0).Event("up 29", 200);
    }
    // Moves the pointer and clicks there.
    Script& Click(int x, int y) { return Move(x, y).Press().Release(); }
    Script& Move(int x, int y) { return Event("mouse " + std::to_string(x) + " " + std::to_string(y), 20); }
    Script& Press() { return Event("button down", 50); }
    Script& Release() { return Event("button up", 200); }
    // Lets a message of one second go by.
    Script& AfterMessage() { return Event("", 1200); }
    // Leaves n menus with Q.
    Script& Quit(int n) {
        for (int i = 0; i < n; ++i) Type("q");
        return *this;
    }
    // The events of more after these.
    Script& Then(const Script& more) {
        steps.insert(steps.end(), more.steps.begin(), more.steps.end());
        return *this;
    }
    // The script's text, its first event at 100 ms.
    std::string Text() const {
        std::string text;
        double t = 100;
        for (const Step& s : steps) {
            if (!s.event.empty()) {
                char at[32];
                std::snprintf(at, sizeof at, "%.0f ", t);
                text += at + s.event + "\n";
            }
            t += s.after;
        }
        return text;
    }

private:
    struct Step {
        std::string event;  // empty: only a pause
        double after;       // ms until the next step
    };
    Script& Event(const std::string& event, double after) {
        steps.push_back({event, after});
        return *this;
    }
    std::vector<Step> steps;
};

// Where the picker shows block n (its middle).
int BlockX(int n) { return 17 * (n % 18) + 8; }
int BlockY(int n) { return 17 * (n / 18) + 8; }
// The middle of cell (i, j) of the edit grid (1..16) and of colour c's swatch.
int CellX(int i) { return (i - 1) * 8 + 4; }
int SwatchX(int c) { return 20 * (c % 16) + 5; }
int SwatchY(int c) { return 12 * (c / 16) + 5; }

// A block file in which every block differs from the others and no pixel is 0 or 10.
Bytes PatternBlocks() {
    Bytes b(BlockCount * BlockBytes);
    for (int n = 0; n < BlockCount; ++n)
        for (int i = 0; i < BlockBytes; ++i) {
            uint8_t v = static_cast<uint8_t>(11 + (n * 7 + i * 3) % 240);
            b[static_cast<size_t>(BlockBytes * n + i)] = v;
        }
    return b;
}

// A map whose cells are block numbers 1..197, all different from their neighbours.
Bytes PatternMap() {
    Bytes m(MapBytes);
    for (int i = 0; i < MapBytes; ++i) m[static_cast<size_t>(i)] = static_cast<uint8_t>(1 + (i * 13) % 197);
    return m;
}

size_t CellIndex(int c, int r) { return static_cast<size_t>(11 * (c - 1) + (r - 1)); }

// The bytes of a file anywhere.
Bytes ReadFile(const fs::path& path) {
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}

struct RunResult {
    int status = -1;
    std::string output;
    bool hung = false;
};

class MapEdit : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/rufo-mapedit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        work = root / "work";
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path Path(const std::string& name) const { return work / name; }
    void Write(const std::string& name, const Bytes& bytes) const {
        std::FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    Bytes Read(const std::string& name) const {
        Bytes out;
        std::FILE* f = std::fopen(Path(name).c_str(), "rb");
        if (!f) {
            ADD_FAILURE() << name << " cannot be read";
            return out;
        }
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        return out;
    }
    bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(Path(name))); }
    // Every path under the test's directory, the work directory included.
    std::set<std::string> Listing() const {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(root)) all.insert(e.path().string());
        return all;
    }

    // Runs mapedit in the work directory with the script; a run still going at HungAt leaves a
    // screenshot behind, which marks it as hung.
    RunResult RunEditor(const Script& script, const std::string& options = "") {
        const fs::path scriptPath = root / "script.txt";
        const fs::path hungShot = root / "hung.png";
        std::FILE* f = std::fopen(scriptPath.c_str(), "w");
        EXPECT_NE(f, nullptr);
        std::fputs(script.Text().c_str(), f);
        std::fclose(f);
        const std::string command = "cd '" + work.string() + "' && " + RUFO_BIN_DIR + "/mapedit --headless" +
                                    " --input='" + scriptPath.string() + "' --screenshot=" +
                                    std::to_string(HungAt) + ":'" + hungShot.string() + "' --quit-at=" +
                                    std::to_string(HungAt + 10) + " " + options;
        RunResult r;
        r.status = RunCommand(command, &r.output);
        r.hung = fs::exists(hungShot);
        fs::remove(hungShot);
        fs::remove(scriptPath);
        return r;
    }
    // A run that must end through the menus with status 0 and print nothing.
    void RunCleanly(const Script& script) {
        RunResult r = RunEditor(script);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "");
        EXPECT_FALSE(r.hung) << "the script did not reach the end of the menus";
    }

    fs::path root, work;
};

// ---- Start and the run-time error report ----

TEST_F(MapEdit, WithoutAMouseItSaysSoAndEndsWithStatusZero) {
    RunResult r = RunEditor(Script(), "--no-mouse");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Can't find a mouse.\n");
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(MapEdit, QuitLeavesEveryMenuInEitherCaseAndOtherKeysDoNothing) {
    // Page Down sends 0 and then 81, the code of "Q"; Alt+N 0 and 49, the code of "1": neither is
    // taken for a menu key. Only the clear of the block file at the end makes a file.
    const int pageDown = 81, altN = 49;
    Script s;
    s.Alt(altN).ExtendedKey(pageDown).Type("x").Type("2").ExtendedKey(pageDown).Type("Q");
    s.Type("1").ExtendedKey(pageDown).Key(59).Type("1").Type("y").AfterMessage().Type("q").Type("Q");
    RunCleanly(s);
    EXPECT_EQ(Read("BLOCKS"), Bytes(50688, 0));
}

TEST_F(MapEdit, FileFailuresEndWithTheRuntimeErrorReport) {
    const Bytes blocks = PatternBlocks();
    Bytes oldMap = PatternMap();
    Bytes tallMap = oldMap;
    tallMap[CellIndex(5, 5)] = 198;  // one past the last block
    struct Case {
        const char* what;
        std::function<void()> setUp;
        Script script;
        int number;
    } cases[] = {
        {"BLOCKS one byte short, in the block picker",
         [&] { Write("BLOCKS", Bytes(blocks.begin(), blocks.end() - 1)); },
         Script().Type("1").Type("2"), 100},
        {"a map file that is a directory",
         [&] {
             Write("BLOCKS", blocks);
             fs::create_directory(Path("MAP.9"));
         },
         Script().Type("2").Type("1").Type("9").Enter(), 5},
        {"a map file shorter than a map",
         [&] {
             Write("BLOCKS", blocks);
             Write("MAP.9", Bytes(oldMap.begin(), oldMap.end() - 1));
         },
         Script().Type("2").Type("1").Type("9").Enter(), 100},
        {"a map cell naming a block past the end of BLOCKS",
         [&] {
             Write("BLOCKS", blocks);
             Write("MAP.9", tallMap);
         },
         Script().Type("2").Type("1").Type("9").Enter(), 100},
        {"a block save's journal that is no file",
         [&] {
             Write("BLOCKS", blocks);
             fs::create_directories(Path("BLOCKS.jnl/keep"));
         },
         Script().Type("1").Type("3").Click(BlockX(40), BlockY(40)).Type("y"), 5},
        // A file whose mode gives no write permission is read-only, whoever runs the editor.
        {"a block save to a read-only BLOCKS",
         [&] {
             Write("BLOCKS", blocks);
             fs::permissions(Path("BLOCKS"), fs::perms::owner_read | fs::perms::group_read);
         },
         Script().Type("1").Type("3").Click(BlockX(40), BlockY(40)).Type("y"), 5},
        {"a map save to a read-only map file",
         [&] {
             Write("BLOCKS", blocks);
             Write("MAP.9", oldMap);
             fs::permissions(Path("MAP.9"), fs::perms::owner_read);
         },
         Script().Type("2").Type("1").Type("9").Enter().Click(100, 100).Type("s"), 5},
    };
    for (Case& c : cases) {
        fs::remove_all(work);
        fs::create_directories(work);
        c.setUp();
        const std::set<std::string> before = Listing();
        Bytes blocksBefore = Exists("BLOCKS") ? Read("BLOCKS") : Bytes();
        RunResult r = RunEditor(c.script);
        EXPECT_EQ(r.status, c.number) << c.what;
        EXPECT_EQ(r.output, "Runtime error " + std::to_string(c.number) + "\n") << c.what;
        // Nothing was written: the old files are whole and no file was added.
        EXPECT_EQ(Listing(), before) << c.what;
        if (!blocksBefore.empty()) {
            EXPECT_EQ(Read("BLOCKS"), blocksBefore) << c.what;
        }
        if (fs::is_regular_file(Path("MAP.9")) && c.number == 5) {
            EXPECT_EQ(Read("MAP.9"), oldMap) << c.what;
        }
    }
}

TEST_F(MapEdit, ABlockFileThatCannotBeOpenedIsReportedAndTheOperationAbandoned) {
    // Blocks menu: edit, clear one, copy; maps menu: edit map 4 and then S at the menu.
    Script s;
    s.Type("1").Type("2").AfterMessage().Type("3").AfterMessage().Type("4").AfterMessage().AfterMessage();
    s.Type("q").Type("2").Type("1").Type("4").Enter().AfterMessage().Type("s").Quit(2);
    RunCleanly(s);
    EXPECT_TRUE(fs::is_empty(work));

    // A directory in BLOCKS' place cannot be opened as the block file either.
    fs::create_directory(Path("BLOCKS"));
    RunCleanly(Script().Type("1").Type("2").AfterMessage().Quit(2));
    EXPECT_TRUE(fs::is_directory(Path("BLOCKS")));
}

// ---- The block picker and the block operations ----

TEST_F(MapEdit, ThePickerGivesTheBlockUnderTheClickAndALineCountsForTheBlockLeftOrAbove) {
    const Bytes blocks = PatternBlocks();
    struct Case {
        int x, y;
        int block;
    } cases[] = {
        {0, 0, 0}, {305, 0, 17}, {0, 186, 180}, {305, 186, 197},
        {319, 199, 197},  // the pointer stays within the grid
        {16, 16, 0},      // the lines right of and below block 0
        {33, 33, 19},     // the corner where the lines right of and below block 19 meet
        {17, 17, 19},
    };
    for (const Case& c : cases) {
        Write("BLOCKS", blocks);
        // Clear one block: the picked block becomes 256 zeros, and only that one.
        RunCleanly(Script().Type("1").Type("3").Click(c.x, c.y).Type("y").AfterMessage().Quit(2));
        Bytes want = blocks;
        std::fill(want.begin() + BlockBytes * c.block, want.begin() + BlockBytes * (c.block + 1), 0);
        EXPECT_EQ(Read("BLOCKS"), want) << c.x << "," << c.y;
    }
}

TEST_F(MapEdit, ClearOneBlockAndCopyBlockChangeOnlyTheirBlock) {
    const Bytes blocks = PatternBlocks();
    auto block = [&](int n) { return Bytes(blocks.begin() + BlockBytes * n, blocks.begin() + BlockBytes * (n + 1)); };
    auto with = [&](int n, const Bytes& b) {
        Bytes all = blocks;
        std::copy(b.begin(), b.end(), all.begin() + BlockBytes * n);
        return all;
    };
    struct Case {
        const char* what;
        Script script;
        Bytes want;
    } cases[] = {
        {"clear one block, answered N", Script().Type("1").Type("3").Click(BlockX(7), BlockY(7)).Type("n").Quit(2),
         blocks},
        {"clear one block, Esc in the picker", Script().Type("1").Type("3").Esc().Type("y").Quit(2), blocks},
        {"copy 5 onto 150",
         Script().Type("1").Type("4").AfterMessage().Click(BlockX(5), BlockY(5)).AfterMessage().Click(
             BlockX(150), BlockY(150)).AfterMessage().Quit(2),
         with(150, block(5))},
        {"copy a block onto itself",
         Script().Type("1").Type("4").AfterMessage().Click(BlockX(60), BlockY(60)).AfterMessage().Click(
             BlockX(60), BlockY(60)).AfterMessage().Quit(2),
         blocks},
        {"copy, Esc for the destination",
         Script().Type("1").Type("4").AfterMessage().Click(BlockX(5), BlockY(5)).AfterMessage().Esc().Quit(2),
         blocks},
    };
    for (Case& c : cases) {
        Write("BLOCKS", blocks);
        RunCleanly(c.script);
        EXPECT_EQ(Read("BLOCKS"), c.want) << c.what;
    }
}

TEST_F(MapEdit, ClearBlockFileLeavesExactly198ZeroBlocks) {
    // Answered N: nothing changes, and no file is made.
    RunCleanly(Script().Type("1").Type("1").Type("n").Quit(2));
    EXPECT_TRUE(fs::is_empty(work));
    // Answered Y with no BLOCKS: it is made.
    RunCleanly(Script().Type("1").Type("1").Type("Y").AfterMessage().Quit(2));
    EXPECT_EQ(Read("BLOCKS"), Bytes(50688, 0));
    // A longer file is replaced whole.
    Bytes longer = PatternBlocks();
    longer.resize(60000, 0x55);
    Write("BLOCKS", longer);
    RunCleanly(Script().Type("1").Type("1").Type("y").AfterMessage().Quit(2));
    EXPECT_EQ(Read("BLOCKS"), Bytes(50688, 0));
    EXPECT_FALSE(Exists("BLOCKS.tmp"));
}

TEST_F(MapEdit, TheBlockEditorsCommands) {
    const Bytes blocks = PatternBlocks();
    const int n = 20;  // picked at (42, 25), which lies over cell (6, 4) of the edit grid
    const Bytes original(blocks.begin() + BlockBytes * n, blocks.begin() + BlockBytes * (n + 1));
    auto pixel = [](Bytes& b, int j, int i) -> uint8_t& { return b[static_cast<size_t>(16 * (j - 1) + (i - 1))]; };
    auto mirror = [](const Bytes& b) {
        Bytes m = b;
        for (int j = 1; j <= 16; ++j)
            for (int i = 1; i <= 16; ++i)
                m[static_cast<size_t>(16 * (j - 1) + (i - 1))] = b[static_cast<size_t>(16 * (j - 1) + (16 - i))];
        return m;
    };
    // The button of a pick is still held when the edit screen comes back, with the pointer
    // pulled into the grid: the editor waits for its release and paints nothing.
    const Bytes picked = original;
    auto changed = [&](std::function<void(Bytes&)> f) {
        Bytes b = picked;
        f(b);
        return b;
    };
    struct Case {
        const char* what;
        Script commands;  // after the pick, ending with S or Esc
        Bytes want;
    } cases[] = {
        {"the button held from the pick paints nothing", Script().Type("s"), picked},
        {"a click on a grid line paints cell (1, 1)", Script().Click(8, 8).Type("s"),
         changed([&](Bytes& b) { pixel(b, 1, 1) = 10; })},
        {"a click at the grid's far corner paints cell (16, 16)", Script().Click(127, 127).Type("s"),
         changed([&](Bytes& b) { pixel(b, 16, 16) = 10; })},
        {"a drag paints every cell it passes",
         Script().Move(CellX(1), CellX(1)).Press().Move(CellX(2), CellX(1)).Move(CellX(3), CellX(2)).Release().Type("s"),
         changed([&](Bytes& b) { pixel(b, 1, 1) = pixel(b, 1, 2) = pixel(b, 2, 3) = 10; })},
        {"Esc and Y forget the painting", Script().Click(8, 8).Esc().Type("y"), original},
        {"Esc and N go back to the painting", Script().Click(8, 8).Esc().Type("n").Type("s"),
         changed([&](Bytes& b) { pixel(b, 1, 1) = 10; })},
        {"R mirrors left and right", Script().Type("r").Type("s"), mirror(picked)},
        {"R twice gives the block back", Script().Type("r").Type("R").Type("s"), picked},
        {"F and Esc change nothing", Script().Type("f").Esc().Type("s"), picked},
        {"F and the drawing colour's swatch fill nothing",
         Script().Type("f").Click(SwatchX(10), SwatchY(10)).Type("s"), picked},
        {"F and another colour fill the block", Script().Type("f").Click(SwatchX(55), SwatchY(55)).Type("s"),
         Bytes(256, 55)},
        {"the colour picker's far corner is colour 255", Script().Type("f").Click(319, 199).Type("s"),
         Bytes(256, 255)},
        {"C chooses the colour of the next strokes",
         Script().Type("c").Click(SwatchX(17), SwatchY(17)).Click(CellX(16), CellX(16)).Type("s"),
         changed([&](Bytes& b) { pixel(b, 16, 16) = 17; })},
        {"C and Esc keep the drawing colour", Script().Type("c").Esc().Click(CellX(2), CellX(5)).Type("s"),
         changed([&](Bytes& b) { pixel(b, 5, 2) = 10; })},
        {"paint, then R", Script().Click(CellX(1), CellX(1)).Type("r").Type("s"),
         changed([&](Bytes& b) {
             pixel(b, 1, 1) = 10;
             b = mirror(b);
         })},
    };
    for (Case& c : cases) {
        Write("BLOCKS", blocks);
        RunResult r = RunEditor(Script().Type("1").Type("2").Click(BlockX(n), BlockY(n)).Then(c.commands).Quit(2));
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_FALSE(r.hung) << c.what;
        Bytes want = blocks;
        std::copy(c.want.begin(), c.want.end(), want.begin() + BlockBytes * n);
        EXPECT_EQ(Read("BLOCKS"), want) << c.what;
    }
}

// ---- The map editor ----

// From the main menu to the map editor on the typed name.
Script OpenMap(const std::string& name) {
    Script s;
    s.Type("2").Type("1");
    if (!name.empty()) s.Type(name);
    return s.Enter();
}

// Chooses block n with the picker.
Script Choose(int n) { return Script().Type("c").Click(BlockX(n), BlockY(n)); }

// Where cell (c, r) of the map is on the picture (its middle).
int MapX(int c) { return 16 * (c - 1) + 8; }
int MapY(int r) { return 16 * (r - 1) + 8; }

TEST_F(MapEdit, TheTypedNameIsTakenAsTypedAndSIsTheOnlyWrite) {
    Write("BLOCKS", PatternBlocks());
    // A new map saved at once is 220 zeros; "007" is another file than "7".
    Script s = OpenMap("7").Type("s");
    s.Type("1").Type("007").Enter().Then(Choose(5)).Click(MapX(2), MapY(1)).Type("s");
    // An empty name goes back to the menu; Esc leaves without writing.
    s.Type("1").Enter().Type("1").Type("8").Enter().Click(MapX(3), MapY(3)).Esc().Quit(2);
    RunCleanly(s);
    EXPECT_EQ(Read("MAP.7"), Bytes(220, 0));
    Bytes want(220, 0);
    want[CellIndex(2, 1)] = 5;
    EXPECT_EQ(Read("MAP.007"), want);
    EXPECT_FALSE(Exists("MAP."));
    EXPECT_FALSE(Exists("MAP.8"));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(work)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"BLOCKS", "MAP.7", "MAP.007"}));
}

TEST_F(MapEdit, AnExistingMapIsEditedInPlaceOfItsFirst220Bytes) {
    Write("BLOCKS", PatternBlocks());
    Bytes old = PatternMap();
    Bytes longer = old;
    longer.resize(300, 0x44);
    Write("MAP.12", longer);
    Write("MAP.13", old);
    // Placed, then Esc and Y to the question: the file stays as it was.
    Script s = OpenMap("13").Then(Choose(9)).Click(MapX(1), MapY(1)).Esc().Type("y");
    s.Type("1").Type("12").Enter().Then(Choose(9)).Click(MapX(4), MapY(6)).Type("s").Quit(2);
    RunCleanly(s);
    EXPECT_EQ(Read("MAP.13"), old);
    Bytes want = old;
    want[CellIndex(4, 6)] = 9;
    EXPECT_EQ(Read("MAP.12"), want);
    EXPECT_FALSE(Exists("MAP.12.tmp"));
}

// BLOCKS and a map file that are symbolic links (a designer's files kept elsewhere): a block save
// and a map save write the files they point to, and the links stay links.
TEST_F(MapEdit, SavesWriteThroughSymbolicLinksAndKeepThem) {
    const Bytes blocks = PatternBlocks();
    fs::create_directories(Path("elsewhere"));
    {
        std::FILE* f = std::fopen(Path("elsewhere/BLOCKS").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(blocks.data(), 1, blocks.size(), f), blocks.size());
        ASSERT_EQ(std::fclose(f), 0);
        f = std::fopen(Path("elsewhere/MAP.4").c_str(), "wb");
        const Bytes map = PatternMap();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(map.data(), 1, map.size(), f), map.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    fs::create_symlink("elsewhere/BLOCKS", Path("BLOCKS"));
    fs::create_symlink("elsewhere/MAP.4", Path("MAP.4"));
    // Copy block 5 onto 150, then place block 9 at (4, 6) of map 4 and save it.
    Script s = Script().Type("1").Type("4").AfterMessage().Click(BlockX(5), BlockY(5)).AfterMessage().Click(
        BlockX(150), BlockY(150)).AfterMessage().Quit(1);
    s.Then(OpenMap("4")).Then(Choose(9)).Click(MapX(4), MapY(6)).Type("s").Quit(2);
    RunCleanly(s);
    EXPECT_TRUE(fs::is_symlink(Path("BLOCKS")));
    EXPECT_TRUE(fs::is_symlink(Path("MAP.4")));
    Bytes wantBlocks = blocks;
    std::copy(blocks.begin() + BlockBytes * 5, blocks.begin() + BlockBytes * 6, wantBlocks.begin() + BlockBytes * 150);
    EXPECT_EQ(Read("elsewhere/BLOCKS"), wantBlocks);
    Bytes wantMap = PatternMap();
    wantMap[CellIndex(4, 6)] = 9;
    EXPECT_EQ(Read("elsewhere/MAP.4"), wantMap);
}

TEST_F(MapEdit, PlacingByClickAndDrag) {
    Write("BLOCKS", PatternBlocks());
    // The click in the picker lies over cell (3, 2): it places nothing. Esc in the picker keeps
    // block 20. The pointer cannot reach the key line: (100, 199) is cell (7, 11).
    Script s = OpenMap("1").Then(Choose(20)).Click(319, 175).Type("c").Esc().Click(0, 0).Click(100, 199);
    // A drag over (5, 5), (6, 5), (6, 6), twice within (6, 6), and back to (5, 5).
    s.Then(Choose(33)).Move(MapX(5), MapY(5)).Press().Move(MapX(6), MapY(5)).Move(MapX(6), MapY(6));
    s.Move(MapX(6) + 3, MapY(6) + 2).Move(MapX(5), MapY(5)).Release().Type("s").Quit(2);
    RunCleanly(s);
    Bytes want(220, 0);
    want[CellIndex(20, 11)] = 20;
    want[CellIndex(1, 1)] = 20;
    want[CellIndex(7, 11)] = 20;
    want[CellIndex(5, 5)] = want[CellIndex(6, 5)] = want[CellIndex(6, 6)] = 33;
    EXPECT_EQ(Read("MAP.1"), want);
    EXPECT_EQ(Read("MAP.1").back(), 20);  // cell (20, 11) is the last byte
}

TEST_F(MapEdit, ANameThatWouldLeaveTheDirectoryOrIsNoFileNameIsRefused) {
    Write("BLOCKS", PatternBlocks());
    // Without the refusal "sub/x" would be MAP.sub/x, inside this directory.
    fs::create_directory(Path("MAP.sub"));
    Write("MAP.x", PatternMap());
    struct Case {
        const char* what;
        Script typed;  // the keys of the name
    } cases[] = {
        {"a path separator", Script().Type("sub/x")},
        {"the DOS path separator", Script().Type("sub\\x")},
        {"the current directory", Script().Type(".")},
        {"the parent directory", Script().Type("..")},
        {"a control character", Script().Type("x").Ctrl(30)},
        {"Esc in the name", Script().Type("x").Esc()},
        {"the temporary name of another map's save", Script().Type("x.tmp")},
    };
    for (Case& c : cases) {
        const std::set<std::string> before = Listing();
        // Refused, the editor is back in the maps menu: map 2 is edited and saved from there.
        // An S typed meanwhile reaches only the menu, which ignores it.
        Script s;
        s.Type("2").Type("1").Then(c.typed).Enter().Type("s").AfterMessage();
        s.Type("1").Type("2").Enter().Then(Choose(3)).Click(MapX(1), MapY(1)).Type("s").Quit(2);
        RunCleanly(s);
        std::set<std::string> want = before;
        want.insert(Path("MAP.2").string());
        EXPECT_EQ(Listing(), want) << c.what;
        EXPECT_EQ(Read("MAP.x"), PatternMap()) << c.what;
        fs::remove(Path("MAP.2"));
    }
}

// ---- Trying a map at once ----

// T in the map editor plays the map as it is on the screen, not yet saved, in rufo1 at the
// level of its name, from a temporary folder that is gone afterwards; the editor then goes on
// where it was. The game's picture after six seconds is the one rufo1 shows for that map when
// started on it directly.
TEST_F(MapEdit, TStartsTheGameOnTheEditedMapAndComesBack) {
    const std::string data = RUFO_DATA_DIR, bin = RUFO_BIN_DIR;
    fs::copy_file(data + "/rufo1/BLOCKS", Path("BLOCKS"));
    std::string out;
    ASSERT_EQ(RunCommand(bin + "/mkdata map " + RUFO_SOURCE_DIR + "/data/rufo1/level03.txt " + Path("MAP.3").string(), &out),
              0)
        << out;
    const Bytes original = Read("MAP.3");
    const fs::path tmp = root / "tmp", tried = root / "tried.png";
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    // Block 23 (a floor) placed in the top row, then T, then S.
    Script s = OpenMap("3").Then(Choose(23)).Click(MapX(10), MapY(1)).Type("t").Type("s").Quit(2);
    RunResult r = RunEditor(s, "'--try-options=--quit-at=6100 --screenshot=6000:" + tried.string() + "'");
    unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(r.hung);
    Bytes edited = original;
    edited[CellIndex(10, 1)] = 23;
    EXPECT_EQ(Read("MAP.3"), edited);  // S after T: the editor went on with the same map
    EXPECT_TRUE(fs::is_empty(tmp));
    ASSERT_TRUE(fs::exists(tried));
    // rufo1 started directly on the edited map and on the original, at level 3.
    const auto shot = [&](const Bytes& map, const char* name) {
        const fs::path d = root / name;
        fs::create_directories(d);
        fs::copy_file(data + "/rufo1/BLOCKS", d / "BLOCKS");
        Bytes maps(22 * MapBytes, 0);
        for (int record = 2; record < 22; ++record) std::copy(map.begin(), map.end(), maps.begin() + MapBytes * record);
        std::FILE* f = std::fopen((d / "MAPS1").c_str(), "wb");
        EXPECT_EQ(std::fwrite(maps.data(), 1, maps.size(), f), maps.size());
        std::fclose(f);
        std::string o;
        EXPECT_EQ(RunCommand("cd '" + d.string() + "' && " + bin +
                                 "/rufo1 --headless --start-level=3 --quit-at=6100 --screenshot=6000:shot.png",
                             &o),
                  0)
            << o;
        return ReadFile(d / "shot.png");
    };
    EXPECT_EQ(ReadFile(tried), shot(edited, "edited"));
    EXPECT_NE(ReadFile(tried), shot(original, "original"));
}

}  // namespace
