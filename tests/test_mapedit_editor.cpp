// The editor's operations in-process, headless, with the mouse and keys posted at program times:
// what the picture shows while a drag places blocks, and saves that are cut off midway.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "headless_start.h"
#include "run_command.h"
#include "mapedit/block_editor.h"
#include "mapedit/history.h"
#include "mapedit/tryout.h"
#include "mapedit/map_editor.h"
#include "mapedit/menus.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "world/files.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// One input event at a program time.
struct InputEvent {
    enum Kind { KeyDown, KeyUp, ExtendedDown, ExtendedUp, Move, ButtonDown, ButtonUp, Call } kind;
    int a = 0, b = 0;
    void (*call)() = nullptr;
};
constexpr int MaxEvents = 256;
InputEvent events[MaxEvents];
int eventCount = 0;

void Deliver(void* context) {
    const InputEvent* e = static_cast<const InputEvent*>(context);
    switch (e->kind) {
        case InputEvent::KeyDown: PostKey(true, static_cast<uint8_t>(e->a), false); break;
        case InputEvent::KeyUp: PostKey(false, static_cast<uint8_t>(e->a), false); break;
        case InputEvent::ExtendedDown: PostKey(true, static_cast<uint8_t>(e->a), true); break;
        case InputEvent::ExtendedUp: PostKey(false, static_cast<uint8_t>(e->a), true); break;
        case InputEvent::Move: PostMouseMove(e->a, e->b); break;
        case InputEvent::ButtonDown: PostMouseButton(true); break;
        case InputEvent::ButtonUp: PostMouseButton(false); break;
        case InputEvent::Call: e->call(); break;
    }
}

// Posts the event ms milliseconds of program time from now.
void At(uint64_t ms, InputEvent e) {
    ASSERT_LT(eventCount, MaxEvents);
    events[eventCount] = e;
    ScheduleAt(MachineTimeNs() + ms * NsPerMs, Deliver, &events[eventCount]);
    ++eventCount;
}
// A key pressed at ms and released 30 ms later.
void KeyAt(uint64_t ms, int code) {
    At(ms, {InputEvent::KeyDown, code});
    At(ms + 30, {InputEvent::KeyUp, code});
}
// A grey cursor key (sent with the prefix 224) pressed at ms and released 30 ms later.
void ExtendedKeyAt(uint64_t ms, int code) {
    At(ms, {InputEvent::ExtendedDown, code});
    At(ms + 30, {InputEvent::ExtendedUp, code});
}
void MoveAt(uint64_t ms, int x, int y) { At(ms, {InputEvent::Move, x, y}); }
void ButtonAt(uint64_t ms, bool down) { At(ms, {down ? InputEvent::ButtonDown : InputEvent::ButtonUp}); }
void CallAt(uint64_t ms, void (*call)()) { At(ms, {InputEvent::Call, 0, 0, call}); }

// Ctrl with the key of make code code, pressed at ms.
void CtrlAt(uint64_t ms, int code) {
    At(ms, {InputEvent::KeyDown, 29});
    KeyAt(ms + 10, code);
    At(ms + 60, {InputEvent::KeyUp, 29});
}
// A click at (x, y) at ms.
void ClickAt(uint64_t ms, int x, int y) {
    MoveAt(ms, x, y);
    ButtonAt(ms + 10, true);
    ButtonAt(ms + 40, false);
}


// The picture and the palette at one moment.
struct Snapshot {
    Bytes picture = Bytes(PictureBytes);
    uint8_t palette[768] = {};
};
constexpr int MaxSnapshots = 16;
Snapshot snapshots[MaxSnapshots];
int snapshotCount = 0;
void TakeSnapshot() {
    if (snapshotCount == MaxSnapshots) return;
    Snapshot& s = snapshots[snapshotCount++];
    std::copy(VisiblePicture, VisiblePicture + PictureBytes, s.picture.begin());
    ReadPalette(s.palette);
}

// Pixels of the snapshot's picture in the rectangle (inclusive) whose colour is c.
int Count(const Snapshot& s, int x0, int y0, int x1, int y1, uint8_t c) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += s.picture[static_cast<size_t>(PictureWidth * y + x)] == c;
    return n;
}
// Entry 255 of the snapshot's palette as r, g, b levels.
std::vector<int> TextLevels(const Snapshot& s) { return {s.palette[765], s.palette[766], s.palette[767]}; }

Bytes PatternBlocks() {
    Bytes b(world::BlocksFileBytes);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(11 + (i * 3 + i / 256 * 7) % 240);
    return b;
}

// Five rufo2 levels of cells 1..197.
Bytes PatternLevels() {
    Bytes m(5 * world::LevelRecordBytes);
    for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(1 + (i * 7 + i / 7920) % 197);
    return m;
}

Bytes PatternMap() {
    Bytes m(world::ScreenMapBytes);
    for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(1 + (i * 13) % 197);
    return m;
}

class EditorInProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        harness::StartHeadless();
        OpenGraph(RegisterDriverName("VGA256"), 0, "");
    }
    void SetUp() override {
        char pattern[] = "/tmp/rufo-mapedit-inproc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        oldDir = fs::current_path();
        fs::current_path(dir);
        eventCount = 0;
        snapshotCount = 0;
        Delay(100);  // events of an earlier test have all run
        DrainTypedKeys();
        PostMouseButton(false);
        ASSERT_TRUE(MousePresent());
        platform::SetWriteFault(-1, nullptr);
    }
    void TearDown() override {
        platform::SetWriteFault(-1, nullptr);
        fs::current_path(oldDir);
        fs::remove_all(dir);
    }
    static void Write(const char* name, const Bytes& bytes) {
        ASSERT_EQ(platform::ReplaceFile(name, bytes.data(), static_cast<long>(bytes.size())), 0);
    }
    static Bytes Read(const char* name) {
        Bytes out(static_cast<size_t>(fs::file_size(name)));
        EXPECT_EQ(platform::ReadFileBytes(name, 0, out.data(), static_cast<long>(out.size())), 0);
        return out;
    }
    fs::path dir, oldDir;
};

// The 256 pixels of the picture at (x, y), row by row.
Bytes PictureBlock(int x, int y) {
    Bytes b;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) b.push_back(VisiblePicture[PictureWidth * (y + r) + x + c]);
    return b;
}

TEST_F(EditorInProcess, ADragPlacesTheBlockOncePerCell) {
    const Bytes blocks = PatternBlocks();
    Write("BLOCKS", blocks);
    const Bytes block0(blocks.begin(), blocks.begin() + 256);
    // Map 3, new: every cell is block 0. The button goes down in cell (1, 1); then block 0
    // changes in the file, and the pointer moves within the cell and on into cell (2, 1).
    KeyAt(100, Key3);
    KeyAt(200, KeyEnter);
    MoveAt(300, 4, 4);
    ButtonAt(310, true);
    CallAt(400, [] {
        const Bytes other(256, 77);
        platform::ReplaceFileRange("BLOCKS", 0, other.data(), 256);
    });
    MoveAt(500, 9, 12);
    MoveAt(520, 15, 15);
    MoveAt(600, 20, 4);
    ButtonAt(700, false);
    KeyAt(800, KeyS);
    mapedit::EditMap();
    // Cell (1, 1) was drawn once, before the change; cell (2, 1) after it.
    EXPECT_EQ(PictureBlock(0, 0), block0);
    EXPECT_EQ(PictureBlock(16, 0), Bytes(256, 77));
    EXPECT_EQ(PictureBlock(32, 0), block0);
    EXPECT_EQ(Read("MAP.3"), Bytes(220, 0));
}

// What a save cut off midway must leave: the old file as it was.
struct CutCase {
    const char* what;
    const char* file;
    void (*operation)();  // schedules its keys and runs
};

// Types 3 at the prompt, paints one cell and saves with S.
void PaintThreeAndSave() {
    KeyAt(100, Key3);
    KeyAt(200, KeyEnter);
    MoveAt(300, 100, 100);
    ButtonAt(310, true);
    ButtonAt(360, false);
    KeyAt(500, KeyS);
}

void SaveMapThree() {
    PaintThreeAndSave();
    mapedit::EditMap();
}

void ClearBlockForty() {
    MoveAt(100, 17 * 4 + 8, 17 * 2 + 8);
    ButtonAt(110, true);
    ButtonAt(160, false);
    KeyAt(300, KeyY);
    mapedit::ClearOneBlock();
}

void SaveLevelThree() {
    PaintThreeAndSave();
    mapedit::EditLevel();
}

const CutCase cutCases[] = {
    {"map save", "MAP.3", SaveMapThree},
    {"block save", "BLOCKS", ClearBlockForty},
    {"rufo2 level save", "MAPS1", SaveLevelThree},
};

TEST_F(EditorInProcess, ASaveKilledMidwayLeavesTheOldFileWhole) {
    for (const CutCase& c : cutCases) {
        Write("BLOCKS", PatternBlocks());
        Write("MAP.3", PatternMap());
        Write("MAPS1", PatternLevels());
        const Bytes old = Read(c.file);
        // The process dies after 100 bytes of the new file.
        EXPECT_EXIT(
            {
                platform::SetWriteFault(100, [] { _exit(9); });
                c.operation();
                _exit(0);
            },
            ::testing::ExitedWithCode(9), "")
            << c.what;
        EXPECT_EQ(Read(c.file), old) << c.what;
        // The next save, not cut off, replaces it whole and leaves no temporary file.
        eventCount = 0;
        c.operation();
        EXPECT_NE(Read(c.file), old) << c.what;
        EXPECT_EQ(Read(c.file).size(), old.size()) << c.what;
        EXPECT_FALSE(fs::exists(std::string(c.file) + ".tmp")) << c.what;
        EXPECT_FALSE(fs::exists(std::string(c.file) + ".jnl")) << c.what;
    }
}

TEST_F(EditorInProcess, ASaveKilledAtAnyStepLeavesTheOldFileOrTheNewOne) {
    for (const CutCase& c : cutCases) {
        // The file as a save that is not cut off leaves it.
        Write("BLOCKS", PatternBlocks());
        Write("MAP.3", PatternMap());
        Write("MAPS1", PatternLevels());
        const Bytes old = Read(c.file);
        eventCount = 0;
        c.operation();
        const Bytes fresh = Read(c.file);
        ASSERT_NE(fresh, old) << c.what;
        // The process dies at each step of the crash-safe write in turn: creating the temporary
        // file, each write, the sync, the close, the rename, the directory's sync.
        for (int step = 1; step < 100; ++step) {
            Write("BLOCKS", PatternBlocks());
            Write("MAP.3", PatternMap());
            Write("MAPS1", PatternLevels());
            eventCount = 0;
            bool died = false;
            EXPECT_EXIT(
                {
                    platform::SetStepFault(step, [] { _exit(9); });
                    c.operation();
                    _exit(platform::WriteStepsTaken() >= step ? 9 : 0);
                },
                [&died](int status) {
                    died = WIFEXITED(status) && WEXITSTATUS(status) == 9;
                    return WIFEXITED(status);
                },
                "")
                << c.what << ", step " << step;
            // The next start takes back a block save that was cut off behind its journal.
            ASSERT_EQ(platform::RecoverPatch(c.file), 0);
            const Bytes now = Read(c.file);
            EXPECT_TRUE(now == old || now == fresh) << c.what << ", step " << step;
            if (!died) {
                EXPECT_EQ(now, fresh) << c.what;
                EXPECT_GE(step, 7) << c.what;  // every step was reached and cut once
                break;
            }
        }
    }
}

TEST_F(EditorInProcess, ASaveOnAFullDiskEndsWithRuntimeError101AndKeepsTheOldFile) {
    for (const CutCase& c : cutCases) {
        Write("BLOCKS", PatternBlocks());
        Write("MAP.3", PatternMap());
        Write("MAPS1", PatternLevels());
        const Bytes old = Read(c.file);
        const std::string out = (dir / "out.txt").string();
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout)) _exit(90);
                platform::SetWriteFault(100, nullptr);
                c.operation();
                _exit(0);
            },
            ::testing::ExitedWithCode(101), "")
            << c.what;
        EXPECT_EQ(Read(c.file), old) << c.what;
        EXPECT_FALSE(fs::exists(std::string(c.file) + ".tmp")) << c.what;
        EXPECT_FALSE(fs::exists(std::string(c.file) + ".jnl")) << c.what;
        const Bytes printed = Read("out.txt");
        EXPECT_EQ(std::string(printed.begin(), printed.end()), "Runtime error 101\n") << c.what;
        fs::remove("out.txt");
    }
}

TEST_F(EditorInProcess, MenusAndMessagesFadeTheirTextInTheirColour) {
    // Main menu, blocks menu, edit block with no BLOCKS (a message of a second), the blocks menu
    // again, the main menu again.
    CallAt(50, TakeSnapshot);
    KeyAt(100, Key1);
    CallAt(200, TakeSnapshot);
    KeyAt(300, Key2);
    CallAt(800, TakeSnapshot);
    CallAt(1500, TakeSnapshot);
    KeyAt(1600, KeyQ);
    CallAt(1700, TakeSnapshot);
    KeyAt(1800, KeyQ);
    mapedit::MainMenu();
    ASSERT_EQ(snapshotCount, 5);
    const std::vector<int> white = {62, 62, 62}, yellow = {62, 62, 0}, green = {0, 62, 0};
    struct Case {
        const char* what;
        std::vector<int> levels;
    } cases[] = {{"main menu", white}, {"blocks menu", yellow}, {"the message", green},
                 {"blocks menu again", yellow}, {"main menu again", white}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TextLevels(snapshots[i]), cases[i].levels) << cases[i].what;
    // All text is in colour 255, the title around (160, 20), an item from x = 120 at y = 60.
    for (int i : {0, 1, 3, 4}) {
        const Snapshot& s = snapshots[i];
        EXPECT_EQ(Count(s, 0, 0, 319, 199, 0) + Count(s, 0, 0, 319, 199, 255), PictureBytes) << cases[i].what;
        EXPECT_GT(Count(s, 100, 10, 220, 30, 255), 0) << cases[i].what;
        EXPECT_EQ(Count(s, 0, 0, 319, 5, 255), 0) << cases[i].what;
    }
    EXPECT_GT(Count(snapshots[0], 120, 56, 127, 63, 255), 0);  // "(" of "(1) Blocks"
    EXPECT_EQ(Count(snapshots[0], 0, 56, 119, 63, 255), 0);
    // After an operation the menu is drawn anew.
    EXPECT_EQ(snapshots[3].picture, snapshots[1].picture);
    EXPECT_EQ(snapshots[4].picture, snapshots[0].picture);
    // The message: "Cannot open block file." from (1, 30), vertically centred there.
    EXPECT_GT(Count(snapshots[2], 1, 26, 8, 33, 255), 0);
    EXPECT_EQ(Count(snapshots[2], 0, 0, 319, 24, 255) + Count(snapshots[2], 0, 35, 319, 199, 255), 0);
}

TEST_F(EditorInProcess, TheEditScreenShowsTheBlockMagnifiedAtItsSizeAndTiled) {
    const Bytes blocks = PatternBlocks();
    Write("BLOCKS", blocks);
    const int n = 100;
    const Bytes block(blocks.begin() + 256 * n, blocks.begin() + 256 * (n + 1));
    // The button is still held when the edit screen comes back, with the pointer pulled into the
    // grid at (127, 93): the click that picked does not paint there.
    MoveAt(100, 17 * (n % 18) + 8, 17 * (n / 18) + 8);
    ButtonAt(110, true);
    ButtonAt(160, false);
    CallAt(300, TakeSnapshot);
    KeyAt(400, KeyEsc);
    mapedit::EditBlock();
    ASSERT_EQ(snapshotCount, 1);
    const Snapshot& s = snapshots[0];
    auto at = [&](int x, int y) { return s.picture[static_cast<size_t>(PictureWidth * y + x)]; };
    for (int j = 1; j <= 16; ++j)
        for (int i = 1; i <= 16; ++i) {
            const uint8_t colour = block[static_cast<size_t>(16 * (j - 1) + (i - 1))];
            // The 7 x 7 square of cell (i, j), and the grid line in colour 15 at its top left.
            EXPECT_EQ(Count(s, (i - 1) * 8 + 1, (j - 1) * 8 + 1, i * 8 - 1, j * 8 - 1, colour), 49) << i << "," << j;
            EXPECT_EQ(at((i - 1) * 8, (j - 1) * 8), 15);
        }
    EXPECT_EQ(Count(s, 0, 128, 128, 128, 15), 129);
    EXPECT_EQ(Count(s, 128, 0, 128, 128, 15), 129);
    EXPECT_EQ(PictureBlock(216, 0), block);
    for (int y : {30, 46})
        for (int x : {200, 216, 232}) EXPECT_EQ(PictureBlock(x, y), block) << x << "," << y;
    EXPECT_EQ(Count(s, 20, 150, 50, 180, 10), 31 * 31);  // the drawing colour's swatch
    EXPECT_GT(Count(s, 150, 96, 319, 104, 50), 0);       // "Available commands:-"
    EXPECT_GT(Count(s, 158, 176, 319, 184, 56), 0);      // "R - Reflect in Y"
    // The file is as it was: Esc leaves without saving.
    EXPECT_EQ(Read("BLOCKS"), blocks);
}

// A pick whose click is still held when the edit screen comes back paints nothing; the next
// click, even one whose press and release fall between two reads of the mouse, paints.
TEST_F(EditorInProcess, APickLeavesNoStrayPixel) {
    const Bytes blocks = PatternBlocks();
    const int n = 100;
    const Bytes block(blocks.begin() + 256 * n, blocks.begin() + 256 * (n + 1));
    struct Case {
        const char* what;
        int key;         // the picker opened on the edit screen, or 0
        uint8_t fill;    // every pixel after it, or 0 for the block as it was
        uint8_t painted; // the colour of the click into cell (1, 1)
    } cases[] = {{"the block picker", 0, 0, 10}, {"C", KeyC, 0, 77}, {"F", KeyF, 77, 10}};
    for (const Case& c : cases) {
        for (bool click : {false, true}) {
            // Between two runs the last key's release goes by before the events are reused.
            Write("BLOCKS", blocks);
            Delay(100);
            DrainTypedKeys();
            eventCount = 0;
            // The pick, still held when the edit screen comes back, then C or F and its pick.
            MoveAt(100, 17 * (n % 18) + 8, 17 * (n / 18) + 8);
            ButtonAt(110, true);
            ButtonAt(600, false);
            if (c.key != 0) {
                KeyAt(800, c.key);
                MoveAt(1000, 13 * 20 + 5, 4 * 12 + 5);  // colour 77
                ButtonAt(1010, true);
                ButtonAt(1500, false);
            }
            // With click, a click into cell (1, 1) that is over before the editor reads the mouse.
            if (click) {
                MoveAt(1600, 4, 4);
                CallAt(1650, [] {
                    PostMouseButton(true);
                    PostMouseButton(false);
                });
            }
            KeyAt(1700, KeyS);
            mapedit::EditBlock();
            // The block as it was (or filled), and the click's pixel.
            Bytes want = c.fill ? Bytes(256, c.fill) : block;
            if (click) want[0] = c.painted;
            const Bytes saved = Read("BLOCKS");
            EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 256 * n), Bytes(blocks.begin(), blocks.begin() + 256 * n));
            EXPECT_EQ(Bytes(saved.begin() + 256 * n, saved.begin() + 256 * (n + 1)), want) << c.what << click;
        }
    }
}

// A block save changes 256 bytes and needs room for about that much: with room for a few
// hundred bytes it is done; with less it ends in run-time error 101 and the file as it was.
TEST_F(EditorInProcess, ABlockSaveNeedsRoomForTheBlockOnly) {
    for (long room : {400L, 200L}) {
        const Bytes old = PatternBlocks();
        Write("BLOCKS", old);
        const std::string out = (dir / "out.txt").string();
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout)) _exit(90);
                platform::SetWriteFault(room, nullptr);
                ClearBlockForty();
                _exit(0);
            },
            ::testing::ExitedWithCode(room >= 300 ? 0 : 101), "")
            << room;
        Bytes want = old;
        if (room >= 300) std::fill(want.begin() + 256 * 40, want.begin() + 256 * 41, 0);
        EXPECT_EQ(Read("BLOCKS"), want) << room;
        EXPECT_FALSE(fs::exists("BLOCKS.jnl")) << room;
        fs::remove("out.txt");
    }
}

// The history keeps the last 256 steps: older ones are forgotten, undone ones are forgotten by
// a new step, and a step that changes nothing is no step.
TEST(EditorHistory, KeepsTheLast256StepsInOrder) {
    static uint8_t storage[(mapedit::HistorySteps + 1) * 2];
    mapedit::History h = {storage, 2, 0, 0, 0};
    uint8_t state[2] = {0, 0};
    mapedit::HistoryStart(&h, state);
    EXPECT_FALSE(mapedit::HistoryUndo(&h, state));
    for (int i = 1; i <= 300; ++i) {
        state[0] = static_cast<uint8_t>(i);
        state[1] = static_cast<uint8_t>(i >> 8);
        mapedit::HistoryRecord(&h, state);
        mapedit::HistoryRecord(&h, state);  // no change: no step
    }
    int undone = 0;
    while (mapedit::HistoryUndo(&h, state)) ++undone;
    EXPECT_EQ(undone, mapedit::HistorySteps);
    EXPECT_EQ(state[0] | state[1] << 8, 300 - mapedit::HistorySteps);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(mapedit::HistoryRedo(&h, state));
    EXPECT_EQ(state[0] | state[1] << 8, 300 - mapedit::HistorySteps + 10);
    // A new step here forgets the rest.
    state[0] = 7;
    state[1] = 7;
    mapedit::HistoryRecord(&h, state);
    EXPECT_FALSE(mapedit::HistoryRedo(&h, state));
    ASSERT_TRUE(mapedit::HistoryUndo(&h, state));
    EXPECT_EQ(state[0] | state[1] << 8, 300 - mapedit::HistorySteps + 10);
}

// Undo and redo in the block editor over a stroke, a fill and a click, in every order.
TEST_F(EditorInProcess, UndoAndRedoInTheBlockEditor) {
    const Bytes blocks = PatternBlocks();
    const int n = 30;
    const Bytes original(blocks.begin() + 256 * n, blocks.begin() + 256 * (n + 1));
    auto cellX = [](int i) { return 8 * (i - 1) + 4; };
    // The states after each step: a drag over (1, 1), (2, 1), (2, 2); F with colour 77; a click on
    // (3, 3) in colour 10.
    Bytes s1 = original;
    s1[0] = s1[1] = s1[17] = 10;
    const Bytes s2(256, 77);
    Bytes s3 = s2;
    s3[16 * 2 + 2] = 10;
    Bytes s4 = s2;  // after two undos and a new click on (4, 4): the redo is gone
    s4[16 * 3 + 3] = 10;
    struct Case {
        const char* what;
        int undos, redos;
        bool newClick;
        Bytes want;
    } cases[] = {
        {"nothing undone", 0, 0, false, s3},   {"the click undone", 1, 0, false, s2},
        {"the fill undone", 2, 0, false, s1},  {"the stroke undone", 3, 0, false, original},
        {"more undos than steps", 5, 0, false, original}, {"undone and redone", 3, 2, false, s2},
        {"more redos than undos", 2, 4, false, s3}, {"a new step forgets the redo", 1, 1, true, s4},
    };
    for (const Case& c : cases) {
        Write("BLOCKS", blocks);
        Delay(100);
        DrainTypedKeys();
        eventCount = 0;
        ClickAt(100, 17 * (n % 18) + 8, 17 * (n / 18) + 8);
        MoveAt(300, cellX(1), cellX(1));
        ButtonAt(310, true);
        MoveAt(330, cellX(2), cellX(1));
        MoveAt(350, cellX(2), cellX(2));
        ButtonAt(370, false);
        KeyAt(500, KeyF);
        ClickAt(700, 13 * 20 + 5, 4 * 12 + 5);
        ClickAt(900, cellX(3), cellX(3));
        uint64_t t = 1100;
        for (int i = 0; i < c.undos; ++i, t += 150) CtrlAt(t, KeyZ);
        if (c.newClick) {
            ClickAt(t, cellX(4), cellX(4));
            t += 150;
        }
        for (int i = 0; i < c.redos; ++i, t += 150) CtrlAt(t, KeyY);
        KeyAt(t + 100, KeyS);
        mapedit::EditBlock();
        const Bytes saved = Read("BLOCKS");
        EXPECT_EQ(Bytes(saved.begin() + 256 * n, saved.begin() + 256 * (n + 1)), c.want) << c.what;
    }
}

// The map editor: undo and redo over drags, W saves and goes on, Esc asks when there are changes.
TEST_F(EditorInProcess, UndoRedoSaveAndGoOnAndTheQuestionOnEscInTheMapEditor) {
    Write("BLOCKS", PatternBlocks());
    const Bytes old = PatternMap();
    Write("MAP.4", old);
    auto cellIndex = [](int c, int r) { return static_cast<size_t>(11 * (c - 1) + (r - 1)); };
    Bytes dragged = old;  // block 9 dragged over (1, 1), (2, 1), (3, 1)
    for (int c = 1; c <= 3; ++c) dragged[cellIndex(c, 1)] = 9;
    KeyAt(100, Key4);
    KeyAt(200, KeyEnter);
    KeyAt(300, KeyC);
    ClickAt(400, 17 * 9 + 8, 8);  // block 9
    MoveAt(600, 8, 8);
    ButtonAt(610, true);
    MoveAt(630, 24, 8);
    MoveAt(650, 40, 8);
    ButtonAt(670, false);
    ClickAt(800, 72, 72);
    CtrlAt(1000, KeyZ);  // takes back the click
    CtrlAt(1200, KeyZ);  // and the drag
    CtrlAt(1400, KeyY);  // the drag again
    KeyAt(1600, KeyW);   // saved: the editor goes on
    CallAt(1800, [] { TakeSnapshot(); });
    CtrlAt(1900, KeyY);  // the click again
    KeyAt(2100, KeyEsc);  // unsaved: the question
    CallAt(2300, [] { TakeSnapshot(); });
    KeyAt(2400, KeyN);    // back to the map
    KeyAt(2700, KeyEsc);
    KeyAt(2900, KeyY);    // leaves without saving the click
    mapedit::EditMap();
    EXPECT_EQ(Read("MAP.4"), dragged);
    ASSERT_EQ(snapshotCount, 2);
    // After W the map is still on the screen, the dragged cell (2, 1) showing block 9.
    Bytes shown;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 16; ++x) shown.push_back(snapshots[0].picture[static_cast<size_t>(PictureWidth * r + 16 + x)]);
    const Bytes blocks = PatternBlocks();
    EXPECT_EQ(shown, Bytes(blocks.begin() + 256 * 9, blocks.begin() + 256 * 10));
    // The question: text in colour 255 at (1, 30), faded in white.
    EXPECT_GT(Count(snapshots[1], 1, 26, 100, 33, 255), 0);
    EXPECT_EQ(TextLevels(snapshots[1]), (std::vector<int>{62, 62, 62}));
    // Esc on a map without changes asks nothing: the editor is gone long before the Y comes.
    eventCount = 0;
    Delay(100);
    DrainTypedKeys();
    KeyAt(100, Key4);
    KeyAt(200, KeyEnter);
    KeyAt(300, KeyEsc);
    KeyAt(2000, KeyY);
    const uint64_t before = MachineTimeMs();
    mapedit::EditMap();
    EXPECT_LT(MachineTimeMs() - before, 1500u);
}

// The picker frames the chosen block and names the block under the pointer below the grid;
// G draws the grid over the map and takes it away again.
TEST_F(EditorInProcess, ThePickerFramesTheChosenBlockAndTheMapShowsAGrid) {
    Bytes blocks(world::BlocksFileBytes, 0);
    Write("BLOCKS", blocks);
    KeyAt(100, Key4);
    KeyAt(200, KeyEnter);
    KeyAt(300, KeyC);
    ClickAt(400, 17 * 3 + 8, 17 * 2 + 8);  // block 39
    KeyAt(600, KeyC);
    MoveAt(700, 17 * 5 + 8, 8);  // over block 5
    CallAt(800, [] { TakeSnapshot(); });
    MoveAt(900, 17 * 6 + 8, 8);  // over block 6
    CallAt(1000, [] { TakeSnapshot(); });
    KeyAt(1100, KeyEsc);
    CallAt(1300, [] { TakeSnapshot(); });
    KeyAt(1400, KeyG);
    CallAt(1600, [] { TakeSnapshot(); });
    KeyAt(1700, KeyG);
    CallAt(1900, [] { TakeSnapshot(); });
    KeyAt(2000, KeyS);
    mapedit::EditMap();
    ASSERT_EQ(snapshotCount, 5);
    const Snapshot& picker = snapshots[0];
    // The frame: the lines around block 39 at (51, 34), and no other line of the grid.
    const int x = 51, y = 34;
    EXPECT_EQ(Count(picker, x - 1, y - 1, x + 16, y - 1, 15), 18);
    EXPECT_EQ(Count(picker, x - 1, y + 16, x + 16, y + 16, 15), 18);
    EXPECT_EQ(Count(picker, x - 1, y, x - 1, y + 15, 15), 16);
    EXPECT_EQ(Count(picker, x + 16, y, x + 16, y + 15, 15), 16);
    EXPECT_EQ(Count(picker, 0, 0, 319, 186, 15), 2 * 18 + 2 * 16);
    // The strip names the block under the pointer: another block, another text.
    EXPECT_GT(Count(picker, 0, 187, 319, 199, 15), 0);
    EXPECT_NE(Bytes(picker.picture.begin() + PictureWidth * 187, picker.picture.end()),
              Bytes(snapshots[1].picture.begin() + PictureWidth * 187, snapshots[1].picture.end()));
    // The map of zeros is black; with the grid, every cell has its dots at its top left.
    EXPECT_EQ(Count(snapshots[2], 0, 0, 319, 175, 0), 320 * 176);
    EXPECT_EQ(Count(snapshots[3], 0, 0, 319, 175, 8), 20 * 11 * 15);
    EXPECT_EQ(snapshots[3].picture[0], 8);
    EXPECT_EQ(snapshots[3].picture[16 * PictureWidth + 16], 8);
    EXPECT_EQ(snapshots[3].picture[PictureWidth + 1], 0);
    EXPECT_EQ(Count(snapshots[4], 0, 0, 319, 175, 0), 320 * 176);
}

// A save of a block that the shipped source builds others on asks first, naming them: N goes
// back to the block unsaved, Y saves. A block that none is built on is saved without a question.
Bytes fileAfterNo;
TEST_F(EditorInProcess, ASaveOfABaseBlockAsksFirst) {
    const Bytes blocks = PatternBlocks();
    Write("BLOCKS", blocks);
    const int base = 23;
    ClickAt(100, 17 * (base % 18) + 8, 17 * (base / 18) + 8);
    ClickAt(300, 4, 4);
    KeyAt(500, KeyS);
    CallAt(700, TakeSnapshot);
    KeyAt(800, KeyN);
    CallAt(900, [] { fileAfterNo = Read("BLOCKS"); });
    KeyAt(1000, KeyS);
    KeyAt(1200, KeyY);
    mapedit::EditBlock();
    Bytes want = blocks;
    want[256 * base] = 10;
    EXPECT_EQ(fileAfterNo, blocks);
    EXPECT_EQ(Read("BLOCKS"), want);
    // The question: "Built on it: 31 32 35. Save (Y/N)?" in colour 255, faded in yellow.
    ASSERT_EQ(snapshotCount, 1);
    EXPECT_GT(Count(snapshots[0], 1, 26, 300, 33, 255), 0);
    EXPECT_EQ(TextLevels(snapshots[0]), (std::vector<int>{62, 62, 0}));

    // Block 24: no question, S saves and leaves at once.
    Write("BLOCKS", blocks);
    Delay(100);
    DrainTypedKeys();
    eventCount = 0;
    ClickAt(100, 17 * (24 % 18) + 8, 17 * (24 / 18) + 8);
    ClickAt(300, 4, 4);
    KeyAt(500, KeyS);
    const uint64_t start = MachineTimeMs();
    mapedit::EditBlock();
    EXPECT_LT(MachineTimeMs() - start, 600u);
    want = blocks;
    want[256 * 24] = 10;
    EXPECT_EQ(Read("BLOCKS"), want);
}

// A rufo2 level in the map editor: the view scrolls over its 120 x 66 cells with the cursor
// keys and when the pointer rests on an edge; blocks placed anywhere in it are saved into its
// record of MAPS1, and every other byte of the file stays.
TEST_F(EditorInProcess, ARufo2LevelIsEditedThroughAScrollingView) {
    constexpr int Right = 77, Down = 80, PageDown = 81, End = 79;
    Write("BLOCKS", PatternBlocks());
    const Bytes levels = PatternLevels();
    Write("MAPS1", levels);
    Bytes want = levels;
    const auto cell = [&](int c, int r) -> uint8_t& {
        return want[static_cast<size_t>(2 * world::LevelRecordBytes + 66 * (c - 1) + (r - 1))];
    };
    KeyAt(100, Key3);
    KeyAt(200, KeyEnter);
    KeyAt(300, KeyC);
    ClickAt(400, 17 * 9 + 8, 8);  // block 9
    ClickAt(600, 8, 8);           // cell (1, 1)
    cell(1, 1) = 9;
    ExtendedKeyAt(800, Right);
    ExtendedKeyAt(900, Right);
    ExtendedKeyAt(1000, Down);  // the view starts at (3, 2)
    ClickAt(1200, 8, 8);
    cell(3, 2) = 9;
    CallAt(1300, TakeSnapshot);
    ExtendedKeyAt(1400, PageDown);  // 11 rows down: (3, 13)
    ExtendedKeyAt(1500, End);       // 20 columns right: (23, 13)
    MoveAt(1600, 100, 100);
    ButtonAt(1610, true);  // a drag over (29, 19) and (30, 19)
    MoveAt(1630, 116, 100);
    ButtonAt(1650, false);
    cell(29, 19) = cell(30, 19) = 9;
    // The pointer rests on the left edge: the view scrolls back a column at a time, to column 1.
    MoveAt(1800, 0, 50);
    MoveAt(6000, 50, 50);
    ClickAt(6100, 8, 8);  // cell (1, 13)
    cell(1, 13) = 9;
    // The far corner of the level, through the keys: a screen of steps down and right.
    for (int i = 0; i < 6; ++i) {
        ExtendedKeyAt(6300 + 100 * static_cast<uint64_t>(i), PageDown);
        ExtendedKeyAt(6350 + 100 * static_cast<uint64_t>(i), End);
    }
    ClickAt(7000, 319, 175);
    cell(120, 66) = 9;
    KeyAt(7200, KeyS);
    mapedit::EditLevel();
    EXPECT_EQ(Read("MAPS1"), want);
    EXPECT_FALSE(fs::exists("MAPS1.jnl"));
    // The view at (3, 2): cell (3, 2) at the top left, and the status line names the place.
    ASSERT_EQ(snapshotCount, 1);
    Bytes shown;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 16; ++x) shown.push_back(snapshots[0].picture[static_cast<size_t>(PictureWidth * r + x)]);
    const Bytes blocks = PatternBlocks();
    EXPECT_EQ(shown, Bytes(blocks.begin() + 256 * 9, blocks.begin() + 256 * 10));
    EXPECT_GT(Count(snapshots[0], 0, 177, 319, 185, 10), 0);
}

// A level number that is not one of rufo2's, a missing MAPS1 or one too short for the level: a
// message, and no file is made or changed.
TEST_F(EditorInProcess, OnlyALevelOfAnExistingMaps1IsOpened) {
    Write("BLOCKS", PatternBlocks());
    KeyAt(100, Key6);
    KeyAt(200, KeyEnter);
    mapedit::EditLevel();
    EXPECT_FALSE(fs::exists("MAPS1"));
    Delay(100);
    DrainTypedKeys();
    eventCount = 0;
    KeyAt(100, Key2);
    KeyAt(200, KeyEnter);
    mapedit::EditLevel();
    EXPECT_FALSE(fs::exists("MAPS1"));
    // rufo1's MAPS1 of 22 screens is too short for a rufo2 level: left as it is.
    const Bytes screens(22 * 220, 5);
    Write("MAPS1", screens);
    Delay(1200);
    DrainTypedKeys();
    eventCount = 0;
    KeyAt(100, Key1);
    KeyAt(200, KeyEnter);
    mapedit::EditLevel();
    EXPECT_EQ(Read("MAPS1"), screens);
}

// P asks playbot about the screen: its answer is what playbot says when run on the same files
// itself, and it shows on the map editor's status line. A screen that cannot be finished gets
// playbot's reason, as far as the line holds it.
TEST_F(EditorInProcess, PlaybotAnswersOnTheStatusLine) {
    std::string out;
    ASSERT_EQ(RunCommand(std::string(RUFO_BIN_DIR) + "/mkdata map " + RUFO_SOURCE_DIR + "/data/rufo1/level01.txt MAP.1",
                         &out),
              0)
        << out;
    fs::copy_file(std::string(RUFO_DATA_DIR) + "/rufo1/BLOCKS", "BLOCKS");
    const Bytes screen = Read("MAP.1");
    // playbot itself, on a MAPS1 with the screen at level 1.
    fs::create_directories("own");
    fs::copy_file("BLOCKS", "own/BLOCKS");
    Bytes maps(22 * 220, 0);
    std::copy(screen.begin(), screen.end(), maps.begin() + 2 * 220);
    Write("own/MAPS1", maps);
    ASSERT_EQ(RunCommand("cd own && " + std::string(RUFO_BIN_DIR) + "/playbot rufo1 1 0 run.input --no-replay", &out), 0)
        << out;
    long ms = 0;
    unsigned energy = 0;
    const size_t at = out.find(": time ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, ": time %ld ms, energy left %u", &ms, &energy), 2);
    char status[48];
    mapedit::AskPlaybot({screen.data(), false, 1}, status, sizeof status);
    char want[48];
    std::snprintf(want, sizeof want, "Finishable: %ld s, energy left %u", (ms + 500) / 1000, energy);
    EXPECT_STREQ(status, want);
    // A piece of ambrel walled in at the top right corner cannot be taken.
    Bytes walled = screen;
    walled[11 * 19 + 0] = 31;
    walled[11 * 18 + 0] = walled[11 * 18 + 1] = walled[11 * 19 + 1] = 27;
    mapedit::AskPlaybot({walled.data(), false, 1}, status, sizeof status);
    EXPECT_EQ(std::string(status).rfind("Not finishable: 1 piece of ambrel cannot be", 0), 0u) << status;
    // In the editor: the status line before and after P.
    KeyAt(100, Key1);
    KeyAt(200, KeyEnter);
    CallAt(400, TakeSnapshot);
    KeyAt(500, KeyP);
    CallAt(800, TakeSnapshot);
    KeyAt(900, KeyEsc);
    mapedit::EditMap();
    ASSERT_EQ(snapshotCount, 2);
    EXPECT_EQ(Count(snapshots[0], 0, 177, 319, 185, 10), 0);
    EXPECT_GT(Count(snapshots[1], 0, 177, 319, 185, 10), 0);
    EXPECT_EQ(Bytes(snapshots[0].picture.begin(), snapshots[0].picture.begin() + PictureWidth * 176),
              Bytes(snapshots[1].picture.begin(), snapshots[1].picture.begin() + PictureWidth * 176));
    EXPECT_EQ(Read("MAP.1"), screen);
}

}  // namespace
