// The editor's operations in-process, headless, with the mouse and keys posted at program times:
// what the picture shows while a drag places blocks, and saves that are cut off midway.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_start.h"
#include "mapedit/block_editor.h"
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
    enum Kind { KeyDown, KeyUp, Move, ButtonDown, ButtonUp, Call } kind;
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
void MoveAt(uint64_t ms, int x, int y) { At(ms, {InputEvent::Move, x, y}); }
void ButtonAt(uint64_t ms, bool down) { At(ms, {down ? InputEvent::ButtonDown : InputEvent::ButtonUp}); }
void CallAt(uint64_t ms, void (*call)()) { At(ms, {InputEvent::Call, 0, 0, call}); }

constexpr int KeyEnter = 28, KeyS = 31, KeyY = 21, Key1 = 2, Key2 = 3, Key3 = 4, KeyQ = 16, KeyEsc = 1;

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

void SaveMapThree() {
    KeyAt(100, Key3);
    KeyAt(200, KeyEnter);
    MoveAt(300, 100, 100);
    ButtonAt(310, true);
    ButtonAt(360, false);
    KeyAt(500, KeyS);
    mapedit::EditMap();
}

void ClearBlockForty() {
    MoveAt(100, 17 * 4 + 8, 17 * 2 + 8);
    ButtonAt(110, true);
    ButtonAt(160, false);
    KeyAt(300, KeyY);
    mapedit::ClearOneBlock();
}

const CutCase cutCases[] = {
    {"map save", "MAP.3", SaveMapThree},
    {"block save", "BLOCKS", ClearBlockForty},
};

TEST_F(EditorInProcess, ASaveKilledMidwayLeavesTheOldFileWhole) {
    for (const CutCase& c : cutCases) {
        Write("BLOCKS", PatternBlocks());
        Write("MAP.3", PatternMap());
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
    }
}

TEST_F(EditorInProcess, ASaveKilledAtAnyStepLeavesTheOldFileOrTheNewOne) {
    for (const CutCase& c : cutCases) {
        // The file as a save that is not cut off leaves it.
        Write("BLOCKS", PatternBlocks());
        Write("MAP.3", PatternMap());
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
    Bytes block(blocks.begin() + 256 * n, blocks.begin() + 256 * (n + 1));
    // The button is still held when the edit screen comes back: the pointer, pulled into the
    // grid at (127, 93), paints cell (16, 12) in the drawing colour at once.
    block[16 * 11 + 15] = 10;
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

}  // namespace
