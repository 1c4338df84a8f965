// High scores: the 250-byte file and its crash-safe replacement, the ranks a new score takes,
// the line entry with its editing keys, and the table screen with its padded names.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/highscores.h"
#include "frontend/screen_utils.h"
#include "tests/frontend_harness.h"
#include "world/files.h"

using namespace frontend;

using namespace harness;

namespace {

// Returns a marker text when the file can't be opened, so a test that compares contents fails with
// a readable value. Reads in chunks of up to 512 bytes and appends by count, which keeps zero
// bytes.
std::string ReadAll(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string s;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Truncates what was there before, so the file afterwards holds just these bytes. A failed
// assertion leaves only this helper; the calling test goes on.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Gives the file image of a table as a string that ReadAll's result can be compared with. The
// length is passed explicitly because the record can contain zero bytes.
std::string Packed(const HighScoreTableRec& table) {
    uint8_t bytes[HighScoreFileBytes];
    PackHighScores(table, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// Ranks count from 1 and the arrays from 0. The length comes from the table, so padding spaces
// show up in the result.
std::string NameOf(int rank) {
    return std::string(HighScoreTable.names[rank - 1], HighScoreTable.nameLength[rank - 1]);
}

int rufo1Backdrops = 0;
// Leaves two traces a test can check: the call count, and rows 180 and 181 filled with colour 77,
// which is 2 * 320 = 640 pixels.
void Rufo1Backdrop() {
    ++rufo1Backdrops;
    std::memset(VisiblePicture + 320 * 180, 77, 320 * 2);
}

// Gives each test its own directory and score file, and puts the shared state (table, style, write
// fault, picture, palette) back to a known start, since the tests change these globals.
class HighScores : public ::testing::Test {
protected:
    std::string dir, file;
    void SetUp() override {
        StartHeadlessGraphics();
        ClearTyped();
        Watchdog();
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/rufo-hiscore-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir + "/HISCORE.RK2";
        std::snprintf(fileName, sizeof fileName, "%s", file.c_str());
        SetHighScoreStyle({fileName, Rufo2HighScoreRamp, nullptr});
        SetWriteFault(-1, nullptr);
        DefaultHighScores();
        std::memset(VisiblePicture, 0, PictureBytes);
        RestoreStartPalette();
    }
    void TearDown() override {
        // The fault is cleared here too, because a test that stops at a failed assertion may leave
        // it set. The files go before the directory, as rmdir removes only an empty one. Errors
        // are ignored, since some of these paths usually don't exist.
        SetWriteFault(-1, nullptr);
        std::remove((file + ".tmp").c_str());
        rmdir((file + ".tmp").c_str());
        std::remove(file.c_str());
        rmdir(dir.c_str());
    }
    // Static, so the address handed to the style stays valid after the fixture object of one test
    // is destroyed.
    static char fileName[512];
};
char HighScores::fileName[512];

// The record is ten entries of 21 bytes, a length and 20 characters, followed by ten 4-byte scores
// with the low byte first: 210 + 40 = 250 bytes.
TEST_F(HighScores, FileBytesFollowTheRecordLayout) {
    HighScoreTableRec t = {};
    for (int i = 0; i < 10; ++i) {
        // Lengths run 0, 2, ... 18 while all 20 characters are filled, so the test also shows that
        // characters beyond a name's length are stored.
        t.nameLength[i] = static_cast<uint8_t>(2 * i);
        for (int j = 0; j < 20; ++j) t.names[i][j] = static_cast<char>('A' + i + j);
        t.scores[i] = 1000 * (10 - i);
    }
    // This score and the -10 below share the low byte F6 and differ only in the top byte, 7F
    // against FF, which checks that the sign survives.
    t.scores[0] = 0x7FFFFFF6;
    t.scores[9] = -10;
    uint8_t b[HighScoreFileBytes];
    PackHighScores(t, b);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(b[21 * i], 2 * i);
        EXPECT_EQ(std::memcmp(b + 21 * i + 1, t.names[i], 20), 0);
    }
    const uint8_t first[4] = {0xF6, 0xFF, 0xFF, 0x7F}, last[4] = {0xF6, 0xFF, 0xFF, 0xFF};
    const uint8_t second[4] = {0x28, 0x23, 0, 0};  // 9000
    // Score i lies at 210 + 4 * i, so the second is at 214 and the tenth at 246.
    EXPECT_EQ(std::memcmp(b + 210, first, 4), 0);
    EXPECT_EQ(std::memcmp(b + 214, second, 4), 0);
    EXPECT_EQ(std::memcmp(b + 246, last, 4), 0);

    HighScoreTableRec back = {};
    UnpackHighScores(b, &back);
    EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);

    // A damaged length byte never lets a name reach past its 20 characters.
    b[21 * 3] = 200;
    UnpackHighScores(b, &back);
    EXPECT_EQ(back.nameLength[3], 20);
}

// A file that is missing or shorter than 250 bytes leaves the table as it was; bytes after the
// first 250 are ignored.
TEST_F(HighScores, LoadTakesOnlyAWholeRecord) {
    HighScoreTableRec other = HighScoreTable;
    other.scores[0] = 99990;
    other.nameLength[0] = 3;
    std::memcpy(other.names[0], "Zed", 3);
    std::string record = Packed(other);
    const HighScoreTableRec defaults = HighScoreTable;

    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"missing", false, "", false},
        {"empty", true, "", false},
        {"one byte short", true, record.substr(0, 249), false},
        {"exactly one record", true, record, true},
        {"with bytes after the record", true, record + std::string(10, '\x55'), true},
    };
    for (const Case& c : cases) {
        // Without this reset the last case would pass even if its load did nothing, because the
        // case before it leaves the same table in memory.
        DefaultHighScores();
        std::remove(file.c_str());
        if (c.present) WriteAll(file, c.bytes);
        LoadHighScores();
        const HighScoreTableRec& want = c.loads ? other : defaults;
        EXPECT_EQ(std::memcmp(&HighScoreTable, &want, sizeof want), 0) << c.what;
    }
}

TEST_F(HighScores, SaveReplacesTheFileWholeAndAFailedWriteKeepsTheOldOne) {
    // As long as a real record but unlike any table used here, so even a partly overwritten file
    // would be noticed.
    std::string old(250, '\x11');
    WriteAll(file, old);
    HighScoreTable.scores[0] = 88880;

    // A write that stops short (a full disk) leaves the old table and no temporary file.
    SetWriteFault(100, nullptr);
    EXPECT_FALSE(SaveHighScores());
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_FALSE(Exists(file + ".tmp"));
    SetWriteFault(-1, nullptr);

    // A file that its mode lets no one write is kept as it is, whoever runs the game.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(SaveHighScores());
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_FALSE(Exists(file + ".tmp"));
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);

    EXPECT_TRUE(SaveHighScores());
    EXPECT_EQ(ReadAll(file), Packed(HighScoreTable));
    EXPECT_FALSE(Exists(file + ".tmp"));
    // Clears the new score from memory, so that 88880 below can only have come from the file.
    DefaultHighScores();
    LoadHighScores();
    EXPECT_EQ(HighScoreTable.scores[0], 88880);
}

// Each round runs the save in a child process that ends at a chosen step, then checks in the
// parent what is left on disk. The loop ends with the first child that gets through the whole
// save.
TEST_F(HighScores, ASaveCutOffAtAnyStepLeavesTheOldTableOrTheNewOne) {
    const std::string old = Packed(HighScoreTable);
    HighScoreTable.scores[0] = 99990;
    const std::string fresh = Packed(HighScoreTable);
    int step = 1;
    // The bound only keeps the loop finite if no child ever finishes; the step count checked at
    // the end would then fail.
    for (; step < 100; ++step) {
        SCOPED_TRACE(step);
        WriteAll(file, old);
        // The process dies at this step of the save, as a crash or a power cut there would end it.
        std::fflush(nullptr);
        // The child works on its own copy of the table, and the fault it sets doesn't reach the
        // parent. It leaves through _exit, which skips the test's TearDown and the flushing of
        // inherited output buffers.
        pid_t pid = fork();
        if (pid == 0) {
            platform::SetStepFault(step, [] { _exit(9); });
            SaveHighScores();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Status 9 means the fault struck and 0 that the save returned first. A child killed by a
        // signal is neither, and fails here.
        ASSERT_TRUE(WIFEXITED(status));
        const std::string now = ReadAll(file);
        EXPECT_TRUE(now == old || now == fresh);
        if (WEXITSTATUS(status) == 0) break;
        // The next game's load finds a whole table, and its save is not hindered by a leftover.
        DefaultHighScores();
        LoadHighScores();
        EXPECT_EQ(Packed(HighScoreTable), now);
        // The load may have brought back the old table, so the new score is set again to make the
        // expected file equal to the fresh one. A temporary file from the dead child can still be
        // lying there when this save starts.
        HighScoreTable.scores[0] = 99990;
        EXPECT_TRUE(SaveHighScores());
        EXPECT_EQ(ReadAll(file), fresh);
        EXPECT_FALSE(Exists(file + ".tmp"));
    }
    // Every step was cut once: create, write, sync, close, rename and the directory's sync.
    EXPECT_EQ(step, 7);
}

// One key of a typed sequence.
struct Key {
    uint8_t code;
    bool extended;
};
std::vector<Key> Keys(const char* text) {
    std::vector<Key> keys;
    for (const char* p = text; *p; ++p) keys.push_back({ScanCodeOf(*p), false});
    return keys;
}
// Spaces the keys 30 ms apart and returns the time after the last one: three keys from 10 arrive
// at 10, 40 and 70, and the result is 100.
uint64_t TypeKeys(uint64_t ms, const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        PressAt(ms, k.code, k.extended);
        ms += 30;
    }
    return ms;
}

// All keys are queued before EnterText runs, because the call returns only once Enter is read.
// Characters beyond the twentieth are dropped, and a key without a character of its own enters its
// scan code as one: 72 is 'H' and 59 is ';'. Code 28 is Enter.
TEST_F(HighScores, EnterTextEditsOneLineOfTwentyCharacters) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const char* result;
    } cases[] = {
        {"empty line", Keys("\r"), ""},
        {"plain", Keys("ab12 x\r"), "ab12 x"},
        {"beyond twenty", Keys("abcdefghijklmnopqrstuvwxy\r"), "abcdefghijklmnopqrst"},
        {"full, rub out, retype", Keys("abcdefghijklmnopqrst\bzy\r"), "abcdefghijklmnopqrsz"},
        {"backspace on empty", Keys("\b\ba\r"), "a"},
        {"backspace in the middle", Keys("ab\bc\r"), "ac"},
        {"escape ignored", Keys("\x1bq\x1b\r"), "q"},
        {"up arrow gives its scan code", {{72, true}, {28, false}}, "H"},
        {"F1 gives ';'", {{59, false}, {28, false}}, ";"},
    };
    for (const Case& c : cases) {
        TypeKeys(10, c.keys);
        char out[21];
        // Filled with a letter so that neither the terminator nor the text can be right by chance,
        // above all for the empty line. The 21 bytes hold twenty characters and the terminator.
        std::memset(out, 'X', sizeof out);
        int n = EnterText(out);
        EXPECT_STREQ(out, c.result) << c.what;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.result))) << c.what;
        Settle();
        // Dropped and ignored keys must have been consumed as well; a leftover would be typed into
        // the next case.
        EXPECT_FALSE(KeyWaiting()) << c.what;
    }
}

// Cells are 8 by 8 pixels and count from 1, so cell 15,15 starts at x = y = 14 * 8 = 112. The
// areas checked below together cover the whole picture.
TEST_F(HighScores, EnterTextDrawsWholeCellsFromCell15_15) {
    // A background of colour 5 shows which cells the entry draws.
    std::memset(VisiblePicture, 5, PictureBytes);
    TypeKeys(10, Keys("ab\b\r"));
    char out[21];
    EnterText(out);
    ASSERT_STREQ(out, "a");
    const uint8_t* p = VisiblePicture;
    int ink = CountColour(p, 112, 112, 119, 119, 14);
    EXPECT_GT(ink, 5);                                                // 'a' in colour 14
    EXPECT_EQ(ink + CountColour(p, 112, 112, 119, 119, 0), 64);       // on colour 0
    // Two cells of 64 pixels: the one 'b' stood in, and the one after it, which had also been
    // drawn while 'b' was there.
    EXPECT_EQ(CountColour(p, 120, 112, 135, 119, 0), 128);            // 'b' rubbed out, blank
    EXPECT_EQ(CountColour(p, 136, 112, 319, 119, 5), 184 * 8);        // cells beyond untouched
    EXPECT_EQ(CountColour(p, 0, 0, 319, 111, 5), 320 * 112);
    EXPECT_EQ(CountColour(p, 0, 120, 319, 199, 5), 320 * 80);
    EXPECT_EQ(CountColour(p, 0, 112, 111, 119, 5), 112 * 8);
}

// A score must be strictly higher to take a rank. The default tenth score is 10000, so 10000 stays
// out and 10001 enters; 75000 equals the first score and takes rank 2.
TEST_F(HighScores, ANewScoreTakesTheFirstRankItBeatsAndIsWritten) {
    const HighScoreTableRec defaults = HighScoreTable;
    struct Case {
        int32_t score;
        int rank;  // 0: does not enter
    } cases[] = {
        {10000, 0}, {-5, 0}, {10001, 10}, {35000, 6}, {75000, 2}, {75001, 1},
    };
    for (const Case& c : cases) {
        DefaultHighScores();
        std::remove(file.c_str());
        std::memset(VisiblePicture, 0, PictureBytes);
        uint64_t t0 = MachineTimeMs();
        if (c.rank == 0) {
            EnterHighScore(c.score);
            // No machine time passes, so a score that doesn't enter causes no wait for a key.
            EXPECT_EQ(MachineTimeMs(), t0) << c.score;
            EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes);
            EXPECT_FALSE(Exists(file)) << c.score;
            EXPECT_EQ(std::memcmp(&HighScoreTable, &defaults, sizeof defaults), 0);
            continue;
        }
        PressAt(0, ScanCodeOf('z'));  // typed during the game over: thrown away
        // Lets the stray key arrive before the entry starts; otherwise it would count as typed
        // into the name.
        Settle(20);
        // The keys fall at 100, 130, 160 and 190 ms, so the snapshot at 150 sees two letters.
        // Everything is scheduled beforehand because EnterHighScore returns only after the table
        // screen has been left.
        TypeKeys(100, Keys("sam\r"));
        PressAt(5000, ScanCodeOf(' '));  // leaves the table screen
        Snapshot asking;
        SnapshotAt(150, &asking);  // "sa" typed
        EnterHighScore(c.score);
        ASSERT_TRUE(asking.taken);
        EXPECT_GT(CountColour(asking.picture, 0, 20, 319, 80, 10), 300);   // the two headings
        EXPECT_GT(CountColour(asking.picture, 112, 112, 127, 119, 14), 10);  // "sa"
        EXPECT_EQ(CountColour(asking.picture, 128, 112, 135, 119, 0), 64);  // the blank
        EXPECT_GE(MachineTimeMs() - t0, 5000u + 780);
        for (int r = 1; r <= 10; ++r) {
            // Ranks above the new one keep their scores and those below take the score from one
            // rank higher. With 35000 at rank 6, rank 7 gets the old sixth score and the old tenth
            // drops out.
            int32_t want = r < c.rank ? defaults.scores[r - 1]
                           : r == c.rank ? c.score
                                         : defaults.scores[r - 2];
            EXPECT_EQ(HighScoreTable.scores[r - 1], want) << "score " << c.score << " rank " << r;
        }
        EXPECT_EQ(NameOf(c.rank), "sam                 ");
        // The file was written before the table screen padded the names.
        HighScoreTableRec written = {};
        std::string bytes = ReadAll(file);
        // Stops the test here if the file is short, as unpacking would read past the end of the
        // string.
        ASSERT_EQ(bytes.size(), 250u);
        UnpackHighScores(reinterpret_cast<const uint8_t*>(bytes.data()), &written);
        EXPECT_EQ(written.nameLength[c.rank - 1], 3);
        EXPECT_EQ(std::memcmp(written.names[c.rank - 1], "sam", 3), 0);
        EXPECT_EQ(std::memcmp(written.scores, HighScoreTable.scores, sizeof written.scores), 0);
        EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes);
    }
}

// Enter alone gives an empty name, which is accepted. The write fails from the first byte, yet
// 50010 keeps rank 3 in the table and the old file stays.
TEST_F(HighScores, AnEntryThatCannotBeWrittenLivesOnInMemory) {
    std::string old = Packed(HighScoreTable);
    WriteAll(file, old);
    SetWriteFault(0, nullptr);
    TypeKeys(100, Keys("\r"));
    PressAt(3000, ScanCodeOf(' '));
    EnterHighScore(50010);
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_FALSE(Exists(file + ".tmp"));
    EXPECT_EQ(HighScoreTable.scores[2], 50010);
    EXPECT_EQ(NameOf(3), std::string(20, ' '));  // the empty name, padded by the table screen
}

// The pixels where a bitmap line drawn at (40, y), left-justified and centred, has ink.
std::vector<int> InkOf(int y, const std::string& text) {
    // Keeps the screen under test intact while the text is drawn on an empty picture. The drawing
    // colour, text style and justification are left changed. Each returned index is y * 320 + x.
    static uint8_t saved[PictureBytes];
    std::memcpy(saved, VisiblePicture, PictureBytes);
    std::memset(VisiblePicture, 0, PictureBytes);
    SetDrawColor(255);
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustLeft, JustCentre);
    OutTextXY(40, y, text.c_str());
    std::vector<int> ink;
    for (int i = 0; i < PictureBytes; ++i)
        if (VisiblePicture[i]) ink.push_back(i);
    std::memcpy(VisiblePicture, saved, PictureBytes);
    return ink;
}

// Runs the screen twice, first with the rufo2 style from SetUp and then with the rufo1 style and
// its backdrop. The names are padded in the table itself, so the second round starts with names
// already 20 long.
TEST_F(HighScores, TheTableScreenPadsTheNamesAndTintsByRow) {
    HighScoreTable.nameLength[1] = 0;  // an empty name
    HighScoreTable.scores[9] = -30;
    for (int game = 0; game < 2; ++game) {
        if (game == 1) SetHighScoreStyle({fileName, Rufo1HighScoreRamp, Rufo1Backdrop});
        rufo1Backdrops = 0;
        Snapshot shown;
        // The snapshot at 50 ms comes before the key at 100 ms, because the picture is blank again
        // by the time ShowHighScores returns.
        SnapshotAt(50, &shown);
        PressAt(100, ScanCodeOf('q'));
        uint64_t t0 = MachineTimeMs();
        ShowHighScores();
        EXPECT_LE(MachineTimeMs() - t0, 140u + 780);
        EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes);
        EXPECT_EQ(rufo1Backdrops, game);

        for (int i = 0; i < 10; ++i) EXPECT_EQ(HighScoreTable.nameLength[i], 20);
        EXPECT_EQ(NameOf(1), "Quadramount         ");
        EXPECT_EQ(NameOf(2), std::string(20, ' '));

        ASSERT_TRUE(shown.taken);
        const uint8_t* p = shown.picture;
        // The score follows the padded name directly, so it starts in the same column for every
        // rank, even after an empty name.
        struct Line {
            int rank;
            const char* text;
        } lines[] = {
            {1, " 1 - Quadramount         75000"},
            {2, " 2 -                     60000"},
            {10, "10 - Quadramount         -30"},
        };
        for (const Line& l : lines) {
            int y = 12 * l.rank + 35;
            std::vector<int> want = InkOf(y, l.text);
            ASSERT_FALSE(want.empty());
            // The tint depends on the screen row alone and moves on by one colour every three
            // rows: row 47, in the line of rank 1, has 128 + 15 = 143, and row 155, in that of
            // rank 10, has 128 + 51 = 179.
            for (int i : want) ASSERT_EQ(p[i], 128 + (i / 320) / 3) << l.text << " at " << i;
            // The loop above proves that the expected pixels are there; an equal count in the
            // eight rows of the line proves there are no extra ones.
            int drawn = CountRange(p, 0, y - 4, 319, y + 3, 128, 200);
            EXPECT_EQ(drawn, static_cast<int>(want.size())) << l.text;
        }
        EXPECT_GT(CountRange(p, 0, 0, 319, 40, 128, 145), 300);          // "HIGH SCORES"
        EXPECT_GT(CountColour(p, 40, 180, 280, 199, 12), 100);           // untinted prompt
        EXPECT_EQ(CountColour(p, 0, 180, 319, 181, 77), game ? 640 : 0);  // the backdrop
        // Entries 128 and 191: yellow to red in rufo2, green to magenta in rufo1.
        const uint8_t* ramp = shown.palette + 3 * 128;
        const uint8_t want[2][6] = {{63, 63, 0, 63, 0, 0}, {0, 63, 0, 63, 0, 63}};
        // A palette entry takes three bytes, so offsets 189 to 191 from entry 128 belong to entry
        // 128 + 63 = 191.
        const uint8_t got[6] = {ramp[0], ramp[1], ramp[2], ramp[189], ramp[190], ramp[191]};
        EXPECT_EQ(std::memcmp(got, want[game], 6), 0) << "game " << game;
    }
    // The padding is part of the table: the next write stores it.
    ASSERT_TRUE(SaveHighScores());
    std::string bytes = ReadAll(file);
    // The second entry starts at byte 21 with its length, and its characters follow from byte 22.
    EXPECT_EQ(bytes[21], 20);
    EXPECT_EQ(bytes.substr(22, 20), std::string(20, ' '));
}

}  // namespace
