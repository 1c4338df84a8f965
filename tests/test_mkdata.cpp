// The data compiler: what its sources compile to, the sentences with which it refuses bad ones,
// and the rules that the shipped block pictures keep.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include "run_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mapedit/block_editor.h"
#include "tools/datasrc.h"
#include "world/files.h"
#include "world/portraits.h"

using namespace platform;
using namespace world;

namespace {

using namespace tools::datasrc;
namespace fs = std::filesystem;

// A block source that draws block 0 from rows and every other block as its mirror, so that a
// case only has to write what it is about.
std::string AllBlocksAfter(const std::string& head) {
    std::string s = head;
    for (int n = 1; n < BlockCount; n++) s += "block " + std::to_string(n) + " mirror 0\n";
    return s;
}

const char* Rows16(char c) {
    static std::string rows;
    rows.clear();
    for (int i = 0; i < 16; i++) rows += std::string(16, c) + "\n";
    return rows.c_str();
}

std::string CompileBlocksError(const std::string& text) {
    static uint8_t blocks[BlocksFileBytes];
    SourceError err;
    if (CompileBlocks("b.txt", text, blocks, &err)) return "compiled";
    return FormatError(err);
}

TEST(BlockSource, CompilesColoursBaseBlocksAndMirrors) {
    std::string text = "# a comment\ncolour . 0\ncolour # 9 blue\ncolour ' 200\n";
    text += "block 0: two colours\n";
    for (int y = 0; y < 16; y++) text += y == 3 ? "#..............'\n" : "................\n";
    text += "block 1 on 0\n";
    for (int y = 0; y < 16; y++) text += y == 3 ? "-#--------------\n" : "----------------\n";
    text += "block 2 mirror 1: the same, right to left\n";
    for (int n = 3; n < BlockCount; n++) text += "block " + std::to_string(n) + " mirror 0\n";
    static uint8_t blocks[BlocksFileBytes];
    SourceError err;
    ASSERT_TRUE(CompileBlocks("b.txt", text, blocks, &err)) << FormatError(err);
    EXPECT_EQ(blocks[16 * 3 + 0], 9);
    EXPECT_EQ(blocks[16 * 3 + 15], 200);
    EXPECT_EQ(blocks[16 * 3 + 1], 0);
    // Block 1 keeps block 0's pixels where it says '-'.
    EXPECT_EQ(blocks[256 + 16 * 3 + 0], 9);
    EXPECT_EQ(blocks[256 + 16 * 3 + 1], 9);
    EXPECT_EQ(blocks[256 + 16 * 3 + 15], 200);
    // Block 2 is block 1 mirrored.
    EXPECT_EQ(blocks[512 + 16 * 3 + 15], 9);
    EXPECT_EQ(blocks[512 + 16 * 3 + 14], 9);
    EXPECT_EQ(blocks[512 + 16 * 3 + 0], 200);
}

TEST(BlockSource, RefusesWithFileLineColumnAndSentence) {
    std::string rows15;
    for (int i = 0; i < 16; i++) rows15 += i == 2 ? "...............\n" : "................\n";
    std::string badChar;
    for (int i = 0; i < 16; i++) badChar += i == 4 ? "......Q.........\n" : "................\n";
    std::string dash;
    for (int i = 0; i < 16; i++) dash += i == 0 ? "..-.............\n" : "................\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"colur . 0\n", "b.txt:1:1: unknown directive \"colur\" (expected colour or block)"},
        {"colour . 256\n", "b.txt:1:10: \"256\" is not a palette entry (0..255)"},
        {"colour - 5\n", "b.txt:1:8: '-' cannot be a colour: it keeps the base block's pixel"},
        {"colour ab 5\n", "b.txt:1:8: the colour's character must be a single printable character"},
        {"colour . x\n", "b.txt:1:10: \"x\" is not a palette entry (0..255)"},
        {"colour .\n", "b.txt:1:1: a colour line is \"colour C N\": one character and a palette entry"},
        {"\n  block 198\n", "b.txt:2:9: block 198 does not exist (blocks are 0..197)"},
        {"block\n", "b.txt:1:1: a block line needs the block's number"},
        {std::string("colour . 0\nblock 0\n") + Rows16('.') + "block 0\n",
         "b.txt:19:7: block 0 is already drawn at line 2"},
        {"colour . 0\nblock 0\n" + rows15, "b.txt:5:1: row 2 of block 0 has 15 characters; a block row has 16"},
        {"colour . 0\nblock 0\n" + badChar, "b.txt:7:7: 'Q' is not a colour of the legend above"},
        {"colour . 0\nblock 0\n" + dash,
         "b.txt:3:3: '-' keeps a pixel of the base block, and block 0 has none (\"block N on M\")"},
        {"block 5 mirror 4\n", "b.txt:1:16: block 4 must be drawn above the blocks that are made from it"},
        {"block 5 on 300\n", "b.txt:1:12: \"300\" is not a block number (0..197)"},
        {"block 5 beside 4\n",
         "b.txt:1:9: after the block's number only \"on M\" or \"mirror M\" and \"under ...\" may follow "
         "(put a description after ':')"},
        {"block 5 under\n", "b.txt:1:9: \"under\" names the blocks built on this one"},
        {"block 5 under 198\n", "b.txt:1:15: \"198\" is not a block number (0..197)"},
        {"colour . 0\nblock 0\n................\n................\n................\n",
         "b.txt:6:1: the file ends in block 0 after 3 of its 16 rows"},
        {std::string("colour . 0\nblock 0\n") + Rows16('.'), "b.txt:18:1: block 1 is not drawn; every block 0..197 must be"},
    };
    for (const Case& c : cases) EXPECT_EQ(CompileBlocksError(c.text), c.message) << c.text;
    // The same source with the rest of the blocks added compiles: the cases fail for their reason.
    EXPECT_EQ(CompileBlocksError(AllBlocksAfter(std::string("colour . 0\nblock 0\n") + Rows16('.'))), "compiled");
}

// Every palette entry the editor's colour picker offers can be drawn; the "under" marker of a
// base, when given, names exactly the blocks built on it.
TEST(BlockSource, TakesEveryEntryAndChecksTheMarkersOfBases) {
    std::string head = "colour . 0\ncolour a 130\ncolour b 255\ncolour c 250\nblock 0\n";
    for (int y = 0; y < 16; y++) head += y == 0 ? "abc.............\n" : "................\n";
    const auto source = [&](const std::string& marker) {
        std::string s = head + "block 1" + marker + ": a floor\n" + Rows16('.');
        s += "block 2 on 1\n" + std::string(Rows16('-')) + "block 3 mirror 1\n";
        for (int n = 4; n < BlockCount; n++) s += "block " + std::to_string(n) + " mirror 0\n";
        return s;
    };
    static uint8_t blocks[BlocksFileBytes];
    int baseOf[BlockCount];
    SourceError err;
    ASSERT_TRUE(CompileBlocks("b.txt", source(" under 3 2"), blocks, &err, baseOf)) << FormatError(err);
    EXPECT_EQ(blocks[0], 130);
    EXPECT_EQ(blocks[1], 255);
    EXPECT_EQ(blocks[2], 250);
    EXPECT_EQ(baseOf[2], 1);
    EXPECT_EQ(baseOf[3], 1);
    EXPECT_EQ(baseOf[1], -1);
    EXPECT_EQ(baseOf[100], 0);
    EXPECT_EQ(CompileBlocksError(source("")), "compiled");
    EXPECT_EQ(CompileBlocksError(source(" under 2")),
              "b.txt:22:1: block 1 is the base of 2 3: its line must say \"under 2 3\"");
    EXPECT_EQ(CompileBlocksError(source(" under 2 3 4")),
              "b.txt:22:1: block 1 is the base of 2 3: its line must say \"under 2 3\"");
}

// An in-memory file system for sources that include others.
std::map<std::string, std::string> Files;
bool ReadFromFiles(const std::string& path, std::string* text) {
    auto it = Files.find(path);
    if (it == Files.end()) return false;
    *text = it->second;
    return true;
}

std::string CompileMapError(const std::string& text, int w = 4, int h = 2) {
    uint8_t cells[64];
    SourceError err;
    if (CompileMap("m/map.txt", text, w, h, ReadFromFiles, cells, &err)) return "compiled";
    return FormatError(err);
}

TEST(MapSource, CompilesColumnAfterColumnWithIncludedLegends) {
    Files = {{"m/common.txt", "# shared\n. 0\n'#' 9 a wall: quoted, since # begins a comment\n"}};
    std::string text = "include common.txt\nR 192 Rufo\na 31\nmap\n#R.a\n##.#\n";
    uint8_t cells[8];
    SourceError err;
    ASSERT_TRUE(CompileMap("m/map.txt", text, 4, 2, ReadFromFiles, cells, &err)) << FormatError(err);
    // Column 1 rows 1 and 2, then column 2, and so on.
    const uint8_t expected[8] = {9, 9, 192, 9, 0, 0, 31, 9};
    for (int i = 0; i < 8; i++) EXPECT_EQ(cells[i], expected[i]) << i;
}

TEST(MapSource, RefusesWithFileLineColumnAndSentence) {
    Files = {{"m/common.txt", ". 0\n# 9\n"}, {"m/loop.txt", "include loop.txt\n"}};
    // Files that include each other twelve times over, three deep: each read alone is cheap, but
    // all of them together would be read thousands of times.
    for (const char* f : {"fan1", "fan2", "fan3"}) {
        std::string text;
        for (int i = 0; i < 12; i++) text += std::string("include ") + (f[3] == '3' ? "empty" : "fan") +
                                             (f[3] == '3' ? "" : std::string(1, f[3] + 1)) + ".txt\n";
        Files[std::string("m/") + f + ".txt"] = text;
    }
    Files["m/empty.txt"] = "";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {". 0\nmap\n....\n..x.\n", "m/map.txt:4:3: 'x' is not in the legend"},
        {". 0\nmap\n....\n...\n", "m/map.txt:4:1: row 2 has 3 cells; the map is 4 wide"},
        {". 0\nmap\n....\n", "m/map.txt:4:1: the map has 1 rows; it needs 2"},
        {". 0\nmap\n....\n....\n....\n", "m/map.txt:5:1: the map has more than 2 rows"},
        {". 0\n. 5\n", "m/map.txt:2:1: '.' already stands for block 0 (m/map.txt:1)"},
        {"include common.txt\n. 5\n", "m/map.txt:2:1: '.' already stands for block 0 (m/common.txt:1)"},
        {"W 198\n", "m/map.txt:1:3: block 198 does not exist (blocks are 0..197)"},
        {"W\n", "m/map.txt:1:1: the legend line gives 'W' no block number"},
        {"W x\n", "m/map.txt:1:3: \"x\" is not a block number"},
        {"Wall 9\n",
         "m/map.txt:1:1: a legend line is \"C N\": one character (or a quoted one, '#') and a block number"},
        {". 0\n", "m/map.txt:1:1: there is no \"map\" line: the grid of the map is missing"},
        {"include nothere.txt\n", "m/map.txt:1:9: cannot read the included file m/nothere.txt"},
        {"include loop.txt\n", "m/loop.txt:1:1: includes nest too deeply (does a file include itself?)"},
        {"include fan1.txt\n",
         "m/fan3.txt:6:1: too many includes: a map may read at most 256 included files"},
        {"include fan2.txt\n. 0\nmap\n....\n....\n", "compiled"},
        // The '#' line of common.txt is a comment, so '#' means nothing in the map.
        {"include common.txt\nmap\n#...\n....\n", "m/map.txt:3:1: '#' is not in the legend"},
        {". 0\nmap\n....\n....\n# a comment after the map is fine\n", "compiled"},
    };
    for (const Case& c : cases) EXPECT_EQ(CompileMapError(c.text), c.message) << c.text;
}

TEST(Manifest, PutsRecordsTogetherInOrder) {
    Files = {{"d/a.txt", ". 0\nx 7\nmap\nx.\n.x\n"}, {"d/b.txt", ". 0\ny 8\nmap\n..\ny.\n"}};
    std::vector<uint8_t> out;
    SourceError err;
    ASSERT_TRUE(CompileManifest("d/MAPS1.txt", "size 2 2\nrecord -\nrecord a.txt\nrecord b.txt\n",
                                ReadFromFiles, &out, &err))
        << FormatError(err);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 7, 0, 0, 7, 0, 8, 0, 0};
    EXPECT_EQ(out, expected);
}

TEST(Manifest, Refuses) {
    Files = {{"d/bad.txt", ". 0\nmap\n.q\n..\n"}};
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"record a.txt\n", "d/MAPS1.txt:1:1: the size of the records must be given before the first record"},
        {"size 2\n", "d/MAPS1.txt:1:1: a size line is \"size W H\" with two numbers from 1 to 255"},
        {"size 2 2\nlevel a.txt\n", "d/MAPS1.txt:2:1: unknown directive \"level\" (expected size or record)"},
        {"size 2 2\nrecord none.txt\n", "d/MAPS1.txt:2:8: cannot read the map source d/none.txt"},
        {"size 2 2\nrecord -\nsize 3 3\n", "d/MAPS1.txt:3:1: the size must be given before the first record"},
        {"size 2 2\n", "d/MAPS1.txt:1:1: the manifest names no record"},
        // A fault inside a map is reported where it is, in the map's own file.
        {"size 2 2\nrecord bad.txt\n", "d/bad.txt:3:2: 'q' is not in the legend"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        SourceError err;
        EXPECT_FALSE(CompileManifest("d/MAPS1.txt", c.text, ReadFromFiles, &out, &err)) << c.text;
        EXPECT_EQ(FormatError(err), c.message) << c.text;
    }
}

std::string PortraitRows(char c) {
    std::string s;
    for (int y = 0; y < 72; y++) s += std::string(88, c) + "\n";
    return s;
}

TEST(PortraitSource, CompilesAndRefuses) {
    std::string good = "grey a 1\ngrey b 62\n";
    for (int n = 1; n <= 4; n++) good += "portrait " + std::to_string(n) + ": one\n" + PortraitRows(n == 2 ? 'b' : 'a');
    static uint8_t pixels[4 * PortraitPixels];
    SourceError err;
    ASSERT_TRUE(CompilePortraits("p.txt", good, pixels, &err)) << FormatError(err);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[PortraitPixels], 62);
    EXPECT_EQ(pixels[2 * PortraitPixels + PortraitPixels - 1], 1);

    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"grey a 63\n", "p.txt:1:8: a portrait's grey level is 1..62"},
        {"grey a 0\n", "p.txt:1:8: a portrait's grey level is 1..62"},
        {"grey a 5\nportrait 5\n", "p.txt:2:1: a portrait line is \"portrait N\" with N from 1 to 4"},
        {"grey a 5\nportrait 1\n" + PortraitRows('a').substr(0, 89 * 3) + std::string(87, 'a') + "\n",
         "p.txt:6:1: row 3 of portrait 1 has 87 characters; a portrait row has 88"},
        {"grey a 5\nportrait 1\nz" + PortraitRows('a').substr(1), "p.txt:3:1: 'z' is not a grey of the legend above"},
        {"grey a 5\nportrait 1\n" + PortraitRows('a'), "p.txt:74:1: portrait 2 is not drawn; all four must be"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(CompilePortraits("p.txt", c.text, pixels, &err)) << c.text.substr(0, 40);
        EXPECT_EQ(FormatError(err), c.message);
    }
}

TEST(MkdataProgram, RefusesABadSourceAndWritesNothing) {
    fs::path dir = fs::temp_directory_path() / "rufo_mkdata_refuses";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(WriteTextFile((dir / "bad.txt").string(), "colour . 0\nblock 0\n....\n"), 0);
    std::string out;
    std::string mkdata = std::string(RUFO_BIN_DIR) + "/mkdata";
    EXPECT_EQ(RunCommand(mkdata + " blocks " + (dir / "bad.txt").string() + " " + (dir / "BLOCKS").string(), &out), 1);
    EXPECT_EQ(out, (dir / "bad.txt").string() + ":3:1: row 0 of block 0 has 4 characters; a block row has 16\n");
    EXPECT_FALSE(fs::exists(dir / "BLOCKS"));
    // A "MAP." file for the editor from a 20 x 11 source.
    std::string map = ". 0\nR 192\nmap\n";
    for (int r = 1; r <= 11; r++) map += r == 11 ? "...................R\n" : "....................\n";
    ASSERT_EQ(WriteTextFile((dir / "one.txt").string(), map), 0);
    EXPECT_EQ(RunCommand(mkdata + " map " + (dir / "one.txt").string() + " " + (dir / "MAP.1").string(), &out), 0) << out;
    uint8_t cells[ScreenMapBytes];
    ASSERT_TRUE(ReadMapFile((dir / "MAP.1").string().c_str(), cells));
    EXPECT_EQ(cells[219], 192);

    // Back from the editor's file to a source, and compiled again to the same bytes.
    ASSERT_EQ(WriteTextFile((dir / "legend.txt").string(), ". 0\nR 192\n'#' 9\n"), 0);
    cells[0] = 9;
    ASSERT_TRUE(WriteMapFile((dir / "MAP.2").string().c_str(), cells));
    std::string back = (dir / "back.txt").string();
    EXPECT_EQ(RunCommand(mkdata + " mapsource " + (dir / "MAP.2").string() + " " + back + " legend.txt", &out), 0) << out;
    std::string text;
    ASSERT_TRUE(ReadTextFile(back, &text));
    EXPECT_EQ(text.substr(0, 44), "include legend.txt\nmap\n#...................\n");
    EXPECT_EQ(RunCommand(mkdata + " map " + back + " " + (dir / "MAP.3").string(), &out), 0) << out;
    uint8_t again[ScreenMapBytes];
    ASSERT_TRUE(ReadMapFile((dir / "MAP.3").string().c_str(), again));
    EXPECT_TRUE(std::equal(cells, cells + ScreenMapBytes, again));
    // A block that the legends do not name cannot be written.
    cells[5] = 23;
    ASSERT_TRUE(WriteMapFile((dir / "MAP.2").string().c_str(), cells));
    EXPECT_EQ(RunCommand(mkdata + " mapsource " + (dir / "MAP.2").string() + " " + back + " legend.txt", &out), 1);
    EXPECT_EQ(out, (dir / "MAP.2").string() + ": block 23 of cell (1, 6) has no character in the legends\n");
    fs::remove_all(dir);
}

// A block source written back from blocks: each case puts one block that no source can hold.
TEST(BlockSourceBack, RefusesBlocksThatNoSourceCanHold) {
    static uint8_t blocks[BlocksFileBytes];
    struct Case {
        const char* what;
        void (*draw)(uint8_t* block);
        const char* message;
    } cases[] = {
        {"more entries than characters", [](uint8_t* b) { for (int i = 0; i < 92; i++) b[i] = static_cast<uint8_t>(i); },
         "block 7 uses more than 91 palette entries, more than a block source has characters for"},
    };
    for (const Case& c : cases) {
        std::fill(blocks, blocks + BlocksFileBytes, 0);
        c.draw(blocks + 7 * BlockBytes);
        std::string text;
        SourceError err;
        EXPECT_FALSE(BlocksSourceText("BLOCKS", blocks, &text, &err)) << c.what;
        EXPECT_EQ(err.message, c.message) << c.what;
    }
    // Ninety-one entries in one block, and others in the next, still fit: characters that the
    // block at hand does not draw with are taken for new entries.
    std::fill(blocks, blocks + BlocksFileBytes, 0);
    for (int i = 0; i < 91; i++) blocks[7 * BlockBytes + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 40; i++) blocks[8 * BlockBytes + i] = static_cast<uint8_t>(200 + i);
    blocks[8 * BlockBytes + 255] = 90;
    std::string text;
    SourceError err;
    ASSERT_TRUE(BlocksSourceText("BLOCKS", blocks, &text, &err)) << err.message;
    static uint8_t again[BlocksFileBytes];
    ASSERT_TRUE(CompileBlocks("back.txt", text, again, &err)) << FormatError(err);
    EXPECT_TRUE(std::equal(blocks, blocks + BlocksFileBytes, again));
}

// The editor's files on their way to the games: MAP. files into the records of a rufo1 MAPS1,
// and the shipped BLOCKS through a block source back to the same bytes.
TEST(MkdataProgram, AssemblesMapFilesAndWritesBlocksBackToASource) {
    fs::path dir = fs::temp_directory_path() / "rufo_mkdata_back";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string mkdata = std::string(RUFO_BIN_DIR) + "/mkdata";
    std::string out;

    uint8_t first[ScreenMapBytes], second[ScreenMapBytes];
    for (int i = 0; i < ScreenMapBytes; i++) {
        first[i] = static_cast<uint8_t>(i % 198);
        second[i] = static_cast<uint8_t>(197 - i % 198);
    }
    ASSERT_TRUE(WriteMapFile((dir / "MAP.1").string().c_str(), first));
    ASSERT_TRUE(WriteMapFile((dir / "MAP.2").string().c_str(), second));
    const std::string maps = (dir / "MAPS1").string();
    EXPECT_EQ(RunCommand(mkdata + " mapfiles " + maps + " - " + (dir / "MAP.1").string() + " " +
                             (dir / "MAP.2").string(), &out), 0) << out;
    EXPECT_EQ(fs::file_size(maps), 3u * ScreenMapBytes);
    uint8_t record[ScreenMapBytes];
    ASSERT_TRUE(ReadScreenRecord(maps.c_str(), 0, record));
    EXPECT_TRUE(std::all_of(record, record + ScreenMapBytes, [](uint8_t v) { return v == 0; }));
    ASSERT_TRUE(ReadScreenRecord(maps.c_str(), 1, record));
    EXPECT_TRUE(std::equal(record, record + ScreenMapBytes, first));
    ASSERT_TRUE(ReadScreenRecord(maps.c_str(), 2, record));
    EXPECT_TRUE(std::equal(record, record + ScreenMapBytes, second));
    // A file that is missing is named, and nothing is written.
    const std::string none = (dir / "MAPS1.none").string();
    EXPECT_EQ(RunCommand(mkdata + " mapfiles " + none + " " + (dir / "MAP.1").string() + " " +
                             (dir / "MAP.9").string(), &out), 1);
    EXPECT_EQ(out, "mkdata: cannot read " + (dir / "MAP.9").string() + " (a \"MAP.\" file of 220 bytes)\n");
    EXPECT_FALSE(fs::exists(none));

    const std::string shipped = std::string(RUFO_DATA_DIR) + "/rufo2/BLOCKS";
    const std::string source = (dir / "blocks.txt").string(), blocks = (dir / "BLOCKS").string();
    EXPECT_EQ(RunCommand(mkdata + " blocksource " + shipped + " " + source, &out), 0) << out;
    EXPECT_EQ(RunCommand(mkdata + " blocks " + source + " " + blocks, &out), 0) << out;
    EXPECT_EQ(RunCommand("cmp " + shipped + " " + blocks, &out), 0) << out;
    fs::remove_all(dir);
}

// --- The shipped data ---------------------------------------------------------------------

struct ShippedBlocks {
    uint8_t bytes[BlocksFileBytes];
    bool ok;
    ShippedBlocks() { ok = ReadBlocksFile((std::string(RUFO_DATA_DIR) + "/rufo2/BLOCKS").c_str(), bytes); }
    uint8_t At(int n, int x, int y) const { return bytes[256 * n + 16 * y + x]; }
    int OpaqueInRow(int n, int y) const {
        int count = 0;
        for (int x = 0; x < 16; x++) count += At(n, x, y) != 0;
        return count;
    }
};

// The line (from 1) of every block's "block N" line in a block source.
std::map<int, int> BlockLines(const std::string& text) {
    std::map<int, int> at;
    int line = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        int n = -1;
        if (text.compare(start, 6, "block ") == 0 && std::sscanf(text.c_str() + start + 6, "%d", &n) == 1) at[n] = line;
        start = end + 1;
        ++line;
    }
    return at;
}

// The shipped block source written back from the shipped BLOCKS with some blocks changed, as the
// editor changes them: the text compiles to the changed bytes, and every line that differs from
// the shipped source belongs to a block that had to change (its line and rows, or a colour line
// put just before it).
TEST(MkdataProgram, WritesBlocksBackIntoTheShippedSourceChangingOnlyTheirLines) {
    const fs::path dir = fs::temp_directory_path() / ("rufo_mkdata_blocksource_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string mkdata = std::string(RUFO_BIN_DIR) + "/mkdata";
    std::string shipped;
    ASSERT_TRUE(ReadTextFile(std::string(RUFO_SOURCE_DIR) + "/data/blocks.txt", &shipped));
    static uint8_t blocks[BlocksFileBytes];
    SourceError err;
    ASSERT_TRUE(CompileBlocks("blocks.txt", shipped, blocks, &err)) << FormatError(err);
    const std::map<int, int> lines = BlockLines(shipped);
    struct Case {
        const char* what;
        void (*change)(uint8_t* blocks);
        std::vector<int> touched;  // the blocks whose lines may change
    } cases[] = {
        {"nothing changed", [](uint8_t*) {}, {}},
        {"a pixel in a colour of the legend", [](uint8_t* b) {
             // Another colour that the block draws with already, or black.
             uint8_t& p = b[100 * 256 + 17];
             p = p == b[100 * 256 + 200] ? 0 : b[100 * 256 + 200];
         }, {100}},
        {"a pixel in an entry the source has no character for", [](uint8_t* b) { b[100 * 256 + 5] = 150; }, {100}},
        {"a base whose derived blocks keep their pixels", [](uint8_t* b) { std::fill(b + 23 * 256, b + 23 * 256 + 128, 200); },
         {23, 31, 32, 35}},
        {"a derived block", [](uint8_t* b) { b[31 * 256 + 3] = 44; }, {31}},
        {"a mirror's base", [](uint8_t* b) { b[192 * 256 + 7] = 1; }, {192, 195}},
        {"a mirror", [](uint8_t* b) { b[195 * 256 + 7] = 1; }, {192, 195}},
    };
    const std::string source = (dir / "blocks.txt").string(), blocksFile = (dir / "BLOCKS").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static uint8_t changed[BlocksFileBytes];
        std::copy(blocks, blocks + BlocksFileBytes, changed);
        c.change(changed);
        ASSERT_EQ(WriteTextFile(source, shipped), 0);
        ASSERT_TRUE(WriteBlocksFile(blocksFile.c_str(), changed));
        std::string out;
        ASSERT_EQ(RunCommand(mkdata + " blocksource " + blocksFile + " " + source, &out), 0) << out;
        std::string text;
        ASSERT_TRUE(ReadTextFile(source, &text));
        static uint8_t again[BlocksFileBytes];
        ASSERT_TRUE(CompileBlocks("blocks.txt", text, again, &err)) << FormatError(err);
        EXPECT_TRUE(std::equal(changed, changed + BlocksFileBytes, again));
        if (c.touched.empty()) {
            EXPECT_EQ(text, shipped);
        }
        // The lines of the shipped source that the difference touches ("NcM", "Na", "Nd").
        ASSERT_EQ(WriteTextFile((dir / "shipped.txt").string(), shipped), 0);
        RunCommand("diff " + (dir / "shipped.txt").string() + " " + source + " | grep -v '^[<>-]'", &out);
        int ranges = 0;
        for (size_t at = 0; at < out.size();) {
            const size_t end = out.find('\n', at);
            const std::string head = out.substr(at, end - at);
            at = end == std::string::npos ? out.size() : end + 1;
            int from = 0, to = 0;
            char kind = 0;
            if (std::sscanf(head.c_str(), "%d,%d%c", &from, &to, &kind) != 3) {
                ASSERT_EQ(std::sscanf(head.c_str(), "%d%c", &from, &kind), 2) << head;
                to = from;
            }
            ++ranges;
            if (kind == 'a') from = to = from + 1;  // lines put in before the next one
            bool inside = false;
            for (int n : c.touched) inside |= from >= lines.at(n) && to <= lines.at(n) + 16;
            EXPECT_TRUE(inside) << head;
        }
        EXPECT_EQ(ranges > 0, !c.touched.empty());
    }
    fs::remove_all(dir);
}

// The lines of a text that differ from another of as many lines (-1 when the counts differ).
int LinesThatDiffer(const std::string& a, const std::string& b) {
    std::vector<std::string> la, lb;
    for (const auto& [text, lines] : {std::pair{&a, &la}, std::pair{&b, &lb}}) {
        size_t start = 0;
        while (start <= text->size()) {
            size_t end = text->find('\n', start);
            if (end == std::string::npos) end = text->size();
            lines->push_back(text->substr(start, end - start));
            start = end + 1;
        }
    }
    if (la.size() != lb.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < la.size(); i++) n += la[i] != lb[i];
    return n;
}

// A map from the editor in as a level of data/ in one step: into the level's source (its
// comments and legend kept, only the changed row of the grid rewritten), or into a new source
// that the manifest then names; and mapsource gives a rufo2 level of a MAPS1 back the same way.
TEST(MkdataProgram, PutsAMapInAsALevelOfTheData) {
    const fs::path dir = fs::temp_directory_path() / ("rufo_mkdata_putlevel_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path data = dir / "data";
    fs::copy(std::string(RUFO_SOURCE_DIR) + "/data", data, fs::copy_options::recursive);
    const std::string mkdata = std::string(RUFO_BIN_DIR) + "/mkdata";
    const std::string d = dir.string() + "/";
    std::string out, before, after;

    // rufo1 level 3, one cell changed in the editor.
    ASSERT_EQ(RunCommand(mkdata + " map " + (data / "rufo1/level03.txt").string() + " " + d + "MAP.3", &out), 0) << out;
    uint8_t screen[ScreenMapBytes];
    ASSERT_TRUE(ReadMapFile((d + "MAP.3").c_str(), screen));
    screen[11 * 4 + 2] = screen[11 * 4 + 2] == 0 ? 23 : 0;  // cell (5, 3)
    ASSERT_TRUE(WriteMapFile((d + "MAP.3").c_str(), screen));
    ASSERT_TRUE(ReadTextFile((data / "rufo1/level03.txt").string(), &before));
    ASSERT_EQ(RunCommand(mkdata + " putlevel rufo1 3 " + d + "MAP.3 " + data.string(), &out), 0) << out;
    ASSERT_TRUE(ReadTextFile((data / "rufo1/level03.txt").string(), &after));
    EXPECT_EQ(LinesThatDiffer(before, after), 1);
    ASSERT_EQ(RunCommand(mkdata + " all " + data.string() + " " + d + "out", &out), 0) << out;
    uint8_t record[ScreenMapBytes];
    ASSERT_TRUE(ReadScreenRecord((d + "out/rufo1/MAPS1").c_str(), 4, record));
    EXPECT_TRUE(std::equal(screen, screen + ScreenMapBytes, record));

    // A level that the manifest does not name yet gets a new source in a style that draws it.
    std::string manifest;
    ASSERT_TRUE(ReadTextFile((data / "rufo1/MAPS1.txt").string(), &manifest));
    manifest.replace(manifest.find("record level20.txt"), 18, "record -");
    ASSERT_EQ(WriteTextFile((data / "rufo1/MAPS1.txt").string(), manifest), 0);
    fs::remove(data / "rufo1/level20.txt");
    ASSERT_EQ(RunCommand(mkdata + " putlevel rufo1 20 " + d + "MAP.3 " + data.string(), &out), 0) << out;
    std::string fresh;
    ASSERT_TRUE(ReadTextFile((data / "rufo1/level20.txt").string(), &fresh));
    EXPECT_NE(fresh.find("include ../legend.txt\ninclude ../styles/rock.txt\nmap\n"), std::string::npos) << fresh;
    ASSERT_EQ(RunCommand(mkdata + " all " + data.string() + " " + d + "out", &out), 0) << out;
    ASSERT_TRUE(ReadScreenRecord((d + "out/rufo1/MAPS1").c_str(), 21, record));
    EXPECT_TRUE(std::equal(screen, screen + ScreenMapBytes, record));

    // rufo2 level 2 of an edited MAPS1: its source keeps its comments; one row changes.
    static uint8_t level[LevelRecordBytes];
    const std::string maps2 = d + "out/rufo2/MAPS1";
    ASSERT_TRUE(ReadLevelRecord(maps2.c_str(), 1, level));
    uint8_t& cell = level[66 * 59 + 30];  // cell (60, 31) takes the block of cell (1, 1), or 0
    cell = cell == level[0] ? 0 : level[0];
    std::vector<uint8_t> whole(5 * LevelRecordBytes);
    ASSERT_TRUE(ReadFileBytes(maps2.c_str(), 0, whole.data(), static_cast<long>(whole.size())) == 0);
    std::copy(level, level + LevelRecordBytes, whole.begin() + LevelRecordBytes);
    ASSERT_TRUE(WriteWholeFile((d + "MAPS1").c_str(), whole.data(), static_cast<long>(whole.size())));
    ASSERT_TRUE(ReadTextFile((data / "rufo2/level2.txt").string(), &before));
    // putlevel into the data, then mapsource over its result: the same text.
    ASSERT_EQ(RunCommand(mkdata + " putlevel rufo2 2 " + d + "MAPS1 " + data.string(), &out), 0) << out;
    ASSERT_TRUE(ReadTextFile((data / "rufo2/level2.txt").string(), &after));
    EXPECT_EQ(LinesThatDiffer(before, after), 1);
    EXPECT_EQ(before.substr(0, before.find("\nmap\n")), after.substr(0, after.find("\nmap\n")));
    ASSERT_EQ(RunCommand(mkdata + " mapsource " + d + "MAPS1:2 " + (data / "rufo2/level2.txt").string(), &out), 0)
        << out;
    std::string again;
    ASSERT_TRUE(ReadTextFile((data / "rufo2/level2.txt").string(), &again));
    EXPECT_EQ(again, after);
    ASSERT_EQ(RunCommand(mkdata + " all " + data.string() + " " + d + "out", &out), 0) << out;
    static uint8_t built[LevelRecordBytes];
    ASSERT_TRUE(ReadLevelRecord(maps2.c_str(), 1, built));
    EXPECT_TRUE(std::equal(level, level + LevelRecordBytes, built));

    // A block that the level's legend has no character for is refused, and nothing is written.
    screen[0] = 197;
    ASSERT_TRUE(WriteMapFile((d + "MAP.3").c_str(), screen));
    ASSERT_TRUE(ReadTextFile((data / "rufo1/level03.txt").string(), &before));
    EXPECT_EQ(RunCommand(mkdata + " putlevel rufo1 3 " + d + "MAP.3 " + data.string(), &out), 1);
    EXPECT_NE(out.find("block 197 of cell (1, 1) has no character in the legend"), std::string::npos) << out;
    ASSERT_TRUE(ReadTextFile((data / "rufo1/level03.txt").string(), &after));
    EXPECT_EQ(after, before);
    fs::remove_all(dir);
}

// The editor warns before a save of a block that the shipped source builds others on: its table
// is the source's.
TEST(ShippedData, EveryBaseIsMarkedAndTheEditorKnowsThem) {
    std::string shipped;
    ASSERT_TRUE(ReadTextFile(std::string(RUFO_SOURCE_DIR) + "/data/blocks.txt", &shipped));
    static uint8_t blocks[BlocksFileBytes];
    int baseOf[BlockCount];
    SourceError err;
    ASSERT_TRUE(CompileBlocks("blocks.txt", shipped, blocks, &err, baseOf)) << FormatError(err);
    for (int n = 0; n < BlockCount; n++) {
        std::vector<int> built;
        for (int d = 0; d < BlockCount; d++)
            if (baseOf[d] == n) built.push_back(d);
        // The marker: "block N ... under A B ...", checked by the compiler when it is there.
        const size_t at = shipped.find("\nblock " + std::to_string(n) + " ");
        const size_t colon = shipped.find(':', at);
        const bool marked = at != std::string::npos && shipped.substr(at, colon - at).find(" under ") != std::string::npos;
        EXPECT_EQ(marked, !built.empty()) << "block " << n;
        int table[BlockCount];
        const int count = mapedit::BlocksBuiltOn(n, table);
        EXPECT_EQ(std::vector<int>(table, table + count), built) << "block " << n;
    }
}

TEST(ShippedData, BothGamesHaveTheirFiles) {
    std::string d = RUFO_DATA_DIR;
    EXPECT_EQ(fs::file_size(d + "/rufo2/BLOCKS"), 50688u);
    EXPECT_EQ(fs::file_size(d + "/rufo1/BLOCKS"), 50688u);
    EXPECT_EQ(fs::file_size(d + "/rufo2/MAPS1"), 5u * 7920u);
    EXPECT_EQ(fs::file_size(d + "/rufo1/MAPS1"), 22u * 220u);
    std::string out;
    EXPECT_EQ(RunCommand("cmp " + d + "/rufo2/BLOCKS " + d + "/rufo1/BLOCKS", &out), 0) << out;
}

TEST(ShippedData, BlocksKeepTheRulesOfTheirRoles) {
    static ShippedBlocks b;
    ASSERT_TRUE(b.ok);
    for (int i = 0; i < 256; i++) EXPECT_EQ(b.bytes[i], 0) << "block 0 must be empty";
    // A taken pickup becomes its row's floor: the floor under it must be that floor.
    for (int row = 0; row <= 8; row++) {
        int floor = 18 * row + 5;
        for (int pickup : {18 * row + 13, 18 * row + 14, 18 * row + 17}) {
            if (row == 0 && pickup != 17) continue;  // 13 and 14 are the rising pictures
            for (int y = 8; y < 16; y++)
                for (int x = 0; x < 16; x++)
                    ASSERT_EQ(b.At(pickup, x, y), b.At(floor, x, y)) << "block " << pickup << " at " << x << "," << y;
        }
    }
    // Walking surfaces lie at pixel row 8, with room for a figure above.
    for (int row = 0; row <= 9; row++)
        for (int col : {5, 6, 7, 11, 12}) {
            int n = 18 * row + col;
            if (row == 9 && col > 9) continue;
            EXPECT_GE(b.OpaqueInRow(n, 8), 12) << "block " << n << " needs its surface at row 8";
            if (col == 5 || col == 11) {
                for (int y = 0; y < 7; y++) EXPECT_LE(b.OpaqueInRow(n, y), 2) << "block " << n << " row " << y;
            }
        }
    // A lift platform is a figure: clear above its surface at row 8.
    for (int row = 0; row <= 8; row++) {
        int n = 18 * row + 3;
        EXPECT_EQ(b.OpaqueInRow(n, 8), 16) << "lift " << n;
        for (int y = 0; y < 8; y++) EXPECT_EQ(b.OpaqueInRow(n, y), 0) << "lift " << n << " row " << y;
    }
    // The figures stand on their lowest row and have colour 0 around them.
    for (int n : {172, 173, 174, 175, 176, 177, 178, 179, 190, 191, 192, 193, 194, 195, 196, 197}) {
        EXPECT_GT(b.OpaqueInRow(n, 15), 0) << "figure " << n;
        int clear = 0;
        for (int i = 0; i < 256; i++) clear += b.bytes[256 * n + i] == 0;
        EXPECT_GT(clear, 100) << "figure " << n;
    }
}

TEST(ShippedData, PortraitsAreGreyLevelsOneTo62) {
    for (int p = 0; p < 4; p++) {
        int low = 255, high = 0;
        for (int i = 0; i < PortraitWidth * PortraitHeight; i++) {
            low = std::min<int>(low, Portraits[p][i]);
            high = std::max<int>(high, Portraits[p][i]);
        }
        EXPECT_GE(low, 1) << p;
        EXPECT_LE(high, 62) << p;
        EXPECT_GT(high - low, 30) << "portrait " << p + 1 << " has hardly any contrast";
    }
    EXPECT_FALSE(std::equal(Portraits[0], Portraits[0] + 6336, Portraits[1]));
}

}  // namespace
