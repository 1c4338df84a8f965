// Text drawing: the texts of the screens fit their frames, justification puts the reference
// point where it says for every font and direction, sizes scale as stated, and only glyph
// pixels inside the picture change.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fontdata.h"
#include "platform/graph.h"
#include "platform/picture.h"

using namespace platform;

namespace {

constexpr uint8_t Ink = 255;

struct Box {
    int x0 = PictureWidth, y0 = PictureHeight, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
};

Box InkBox(uint8_t colour = Ink) {
    Box b;
    for (int y = 0; y < PictureHeight; y++)
        for (int x = 0; x < PictureWidth; x++)
            if (VisiblePicture[y * PictureWidth + x] == colour) {
                if (x < b.x0) b.x0 = x;
                if (x > b.x1) b.x1 = x;
                if (y < b.y0) b.y0 = y;
                if (y > b.y1) b.y1 = y;
            }
    return b;
}

// A text style: font, direction, size (0 = user size 2/3 width, normal height), justification.
struct Style {
    int font, direction, size, h, v;
};

void Select(const Style& s) {
    SetTextStyle(s.font, s.direction, s.size);
    if (s.size == UserCharSize) SetUserCharSize(2, 3, 1, 1);
    SetTextJustify(s.h, s.v);
}

Box DrawAlone(const Style& s, int x, int y, const char* text) {
    std::memset(VisiblePicture, 0, PictureBytes);
    Select(s);
    SetDrawColor(Ink);
    OutTextXY(x, y, text);
    return InkBox();
}

std::string Describe(const Box& b) {
    return "ink x " + std::to_string(b.x0) + ".." + std::to_string(b.x1) + ", y " + std::to_string(b.y0) +
           ".." + std::to_string(b.y1);
}

constexpr Style Centred(int font, int size) { return {font, DirHorizontal, size, JustCentre, 1}; }

// Texts of the screens with the frames (tints, boxes, neighbours) they must stay inside.
struct FitCase {
    Style style;
    int x, y;
    const char* text;
    int xMin, xMax, yMin, yMax;
};

const FitCase FitCases[] = {
    // title logo and the level-start screen
    {Centred(FontTriplex, 4), 160, 23, "Rufo's", 50, 270, 0, 50},
    {Centred(FontTriplex, 4), 160, 70, "Kelthar", 60, 260, 50, 100},
    {Centred(FontTriplex, 4), 160, 117, "ADVENTURE II", 50, 270, 100, 170},
    {Centred(FontTriplex, 4), 160, 80, "Prepare for level", 30, 290, 71, 145},
    {Centred(FontTriplex, 4), 160, 120, "20", 30, 290, 71, 145},
    {Centred(FontSmall, 6), 160, 180, "Password: WWWWWWWW", 30, 289, 170, 190},
    // rufo1's title pages
    {Centred(FontTriplex, 7), 160, 60, "Rufo's", 60, 260, 40, 95},
    {Centred(FontTriplex, 4), 160, 160, "ADVENTURE", 60, 260, 100, 195},
    {Centred(FontSmall, 4), 160, 190, "(Part 1)", 60, 260, 100, 199},
    {{FontTriplex, DirHorizontal, 4, JustLeft, 1}, 110, 20, "Quadramount", 100, 300, 10, 40},
    {{FontTriplex, DirHorizontal, 4, JustLeft, 1}, 170, 55, "presents", 170, 300, 41, 77},
    // banners at two thirds of the width
    {Centred(FontTriplex, UserCharSize), 160, 23, "\"Rufo does it again...\"", 0, 319, 0, 50},
    {Centred(FontTriplex, UserCharSize), 160, 23, "Enjoy yourself !!!", 0, 319, 0, 50},
    {Centred(FontTriplex, UserCharSize), 160, 23, "Level design: Wolfgang Mawdsley", 0, 319, 0, 50},
    // options page: the entries inside the bar from (85, 24) to (240, 150)
    {Centred(FontSmall, 4), 160, 45, "(2) Start with password", 85, 240, 24, 150},
    {Centred(FontSmall, 4), 161, 46, "(2) Start with password", 85, 240, 24, 150},
    {Centred(FontSmall, 4), 160, 140, "(Q) Quit to DOS", 85, 240, 24, 150},
    // status line: "Score" between the energy bar's end and the digits
    {{FontTriplex, DirHorizontal, 3, JustLeft, JustBottom}, 160, 195, "Score", 160, 219, 176, 199},
    // level complete box, key selection, password start, high scores, game over
    {Centred(FontTriplex, 3), 160, 60, "Level 20 completed!", 31, 288, 41, 92},
    {Centred(FontTriplex, 3), 160, 30, "KEY SELECTION PAGE", 30, 289, 15, 50},
    {Centred(FontTriplex, 2), 160, 40, "START WITH PASSWORD!", 30, 289, 30, 100},
    {Centred(FontSmall, 4), 160, 70, "Enter level password:", 30, 289, 30, 100},
    {Centred(FontTriplex, 2), 160, 40, "NEW HIGH SCORE!", 0, 319, 30, 60},
    {Centred(FontTriplex, 4), 160, 22, "HIGH SCORES", 0, 319, 0, 34},
    {Centred(FontSmall, 4), 160, 190, "Press any key to return...", 0, 319, 180, 199},
    {Centred(FontTriplex, 4), 160, 90, "GAME OVER", 0, 319, 0, 199},
    {Centred(FontTriplex, 3), 160, 30, "INSTRUCTIONS", 30, 289, 25, 190},
    {{FontSmall, DirHorizontal, 4, JustLeft, 1}, 50, 40, "The default keys are as follows:-", 50, 289, 25, 190},
    // credits: heading left of the introduction, which starts at x = 160; role lines
    {{FontTriplex, DirHorizontal, 4, JustLeft, 1}, 20, 15, "CREDITS", 20, 159, 0, 49},
    {{FontTriplex, DirHorizontal, 4, JustLeft, 1}, 20, 26, "CREDITS", 20, 159, 0, 49},
    {{FontSmall, DirHorizontal, 4, JustLeft, JustTop}, 160, 4, "Rufo's Kelthar Adventure II", 160, 319, 0, 13},
    {{FontSmall, DirHorizontal, 4, JustLeft, JustTop}, 160, 14, "is brought to you by the", 160, 319, 10, 23},
    {{FontSmall, DirHorizontal, 4, JustLeft, JustTop}, 160, 24, "following people:-", 160, 319, 20, 49},
    {{FontSmall, DirHorizontal, 4, JustLeft, JustTop}, 100, 60, "Original idea, programming, design,", 100, 319, 56, 69},
    {{FontSmall, DirHorizontal, 4, JustLeft, JustTop}, 100, 70, "music, level design, administration", 100, 319, 66, 79},
    {{FontSmall, DirHorizontal, 4, JustRight, JustTop}, 219, 130, "Level design, graphics, testing", 0, 219, 126, 139},
    {{FontSmall, DirHorizontal, 4, JustLeft, JustTop}, 120, 90, "Help with theoretical graphics", 120, 319, 86, 99},
    // game completed: the turned heading stays left of the message lines
    {{FontTriplex, DirVertical, 3, JustCentre, 1}, 25, 90, "WELL DONE!", 0, 39, 0, 199},
    // editor key line
    {{FontSmall, DirHorizontal, 4, JustLeft, 1}, 0, 194, "Esc - Quit, S - Save & quit, C - Choose", 0, 319, 177, 199},
};

TEST(Text, ScreenTextsFitTheirFrames) {
    for (const FitCase& c : FitCases) {
        Box b = DrawAlone(c.style, c.x, c.y, c.text);
        ASSERT_FALSE(b.Empty()) << c.text;
        EXPECT_TRUE(b.x0 >= c.xMin && b.x1 <= c.xMax && b.y0 >= c.yMin && b.y1 <= c.yMax)
            << c.text << ": " << Describe(b);
    }
}

// Body lines in the small font at size 4, centred at x = 160 and drawn 10 pixels apart: every
// line stays inside x 30..289, and the rows below a line's y plus the rows above it leave no
// row shared by neighbours (parentheses and descenders included).
TEST(Text, SmallFontLinesTenPixelsApartKeepClear) {
    const std::vector<const char*> instructionLines = {
        "The year is 3028. The place is Brev,", "a planet unknown to man, in a", "galaxy unknown to man.",
        "Brev is a peaceful planet, inhabited", "by creatures with a striking",
        "resemblance to human beings, but", "with purple hair, etc.",
        "One of the inhabitants of Brev is Rufo,", "who just wants to get on with life",
        "unhindered. He collects ambrel, a", "green rock. Unfortunately, his ambrel",
        "rocks have exploded (he exposed them to", "sunlight) and bits have gone everywhere.",
        "Now the same thing has happened again.", "You take on the role of Rufo, who must",
        "collect all his ambrel. Unfortunately for", "him, the guards of Brev, called Kelthars,",
        "are not willing to help him (again).", "In fact, approaching a Kelthar is the",
        "last thing that Rufo would want to do now,", "since it is his ambrel that is making",
        "a mess of the clean and tidy Brevan", "way of life for a second time.",
        "Watch out for Kelthars, and remember", "to collect energy capsules (marked E)",
        "since you die without energy (watch", "the purple bar at the bottom of the", "screen).",
        "Collect bonuses (boxes marked B) for", "extra points.", "Energy capsules have interesting side-",
        "effects: they freeze Kelthars and give", "you a teleport facility. Press F2 to set",
        "a teleport destination, then F3 will", "let you jump back at any time!",
        "Watch out for the bottom of the screen.", "You die if you drop down it...",
        "You get another life every 20000 points.",
    };
    const int y = 100;
    int top = 0, bottom = 0;
    for (const char* line : instructionLines) {
        Box b = DrawAlone(Centred(FontSmall, 4), 160, y, line);
        EXPECT_TRUE(b.x0 >= 30 && b.x1 <= 289) << line << ": " << Describe(b);
        top = std::min(top, b.y0 - y);
        bottom = std::max(bottom, b.y1 - y);
    }
    EXPECT_LT(bottom - top, 10) << "lines reach from y" << top << " to y+" << bottom;

    // The game-completed lines are centred at x = 180, right of the turned "WELL DONE!".
    const char* completedLines[] = {
        "You hero! You have completed the",     "game! Well done for sticking at it",
        "and finishing. You must have found",   "it hard, but you persevered and did",
        "it. Enough of my complementing...",    "but you did do well!",
        "You have completed part 1 of Rufo's",  "Kelthar Adventure. You are a true",
        "expert at this game. Watch out for",   "the other parts of this adventure in",
        "which you help Rufo recover the rest", "of his ambrel.",
    };
    for (const char* line : completedLines) {
        Box b = DrawAlone(Centred(FontSmall, 4), 180, 60, line);
        EXPECT_TRUE(b.x0 >= 40 && b.x1 <= 319) << line << ": " << Describe(b);
    }
}

// Justification of every font and direction: "H" (the full block in the bitmap font, whose ink
// is the whole cell) lands with its left, centre or right and its top, centre or bottom at the
// reference point. Stroked glyphs keep their side bearings, so left and right allow a small gap.
TEST(Text, JustificationPlacesTheReferencePoint) {
    struct Font {
        int font, size;
        const char* text;
        int bearing;  // largest gap between the text box and the ink at the sides
    };
    const Font fonts[] = {
        {FontBitmap, 1, "\xDB\xDB", 0}, {FontBitmap, 2, "\xDB\xDB", 0}, {FontTriplex, 4, "HH", 4},
        {FontTriplex, 3, "HH", 3},      {FontSmall, 4, "HH", 2},        {FontSmall, 6, "HH", 3},
    };
    const int x = 160, y = 100;
    for (const Font& f : fonts)
        for (int direction : {DirHorizontal, DirVertical})
            for (int h : {JustLeft, JustCentre, JustRight})
                for (int v : {JustBottom, 1, JustTop}) {
                    Box b = DrawAlone({f.font, direction, f.size, h, v}, x, y, f.text);
                    ASSERT_FALSE(b.Empty());
                    // In the text's own frame: "along" runs with the text, "across" downwards.
                    // Turned text reads upwards with the glyphs' tops to the left.
                    bool up = direction == DirVertical;
                    int alongFirst = up ? y - b.y1 : b.x0 - x, alongLast = up ? y - b.y0 : b.x1 - x;
                    int acrossTop = up ? b.x0 - x : b.y0 - y, acrossBottom = up ? b.x1 - x : b.y1 - y;
                    std::string what = "font " + std::to_string(f.font) + " size " + std::to_string(f.size) +
                                       " dir " + std::to_string(direction) + " h " + std::to_string(h) +
                                       " v " + std::to_string(v) + ": " + Describe(b);
                    if (h == JustLeft) {
                        EXPECT_TRUE(alongFirst >= 0 && alongFirst <= f.bearing) << what;
                    }
                    if (h == JustRight) {
                        EXPECT_TRUE(alongLast <= 0 && alongLast >= -f.bearing) << what;
                    }
                    if (h == JustCentre) {  // off by the bearings' difference at most
                        EXPECT_LE(std::abs(alongFirst + alongLast), std::max(2, f.bearing)) << what;
                    }
                    if (v == JustTop) {
                        EXPECT_EQ(acrossTop, 0) << what;
                    }
                    if (v == JustBottom) {
                        EXPECT_EQ(acrossBottom, 0) << what;
                    }
                    if (v == 1) {
                        EXPECT_LE(std::abs(acrossTop + acrossBottom), 2) << what;
                    }
                }
}

TEST(Text, TextRunsRightOrUpwards) {
    for (int font : {FontBitmap, FontTriplex, FontSmall}) {
        Box first = DrawAlone({font, DirHorizontal, 4, JustLeft, JustTop}, 100, 100, "H   ");
        Box last = DrawAlone({font, DirHorizontal, 4, JustLeft, JustTop}, 100, 100, "   H");
        EXPECT_LT(first.x1, last.x0) << font;
        first = DrawAlone({font, DirVertical, 4, JustLeft, JustTop}, 100, 150, "H   ");
        last = DrawAlone({font, DirVertical, 4, JustLeft, JustTop}, 100, 150, "   H");
        EXPECT_GT(first.y0, last.y1) << font;
    }
}

// The bitmap status-line uses: "Energy" bottom-justified at y = 185 sits on rows 178..185, the
// size-2 score digits at (220, 198) inside the cleared area (220, 182)-(299, 198).
TEST(Text, BitmapCellsOfTheStatusLine) {
    Box b = DrawAlone({FontBitmap, DirHorizontal, 1, JustLeft, JustBottom}, 0, 185, "\xDB");
    EXPECT_EQ(b.y0, 178);
    EXPECT_EQ(b.y1, 185);
    b = DrawAlone({FontBitmap, DirHorizontal, 2, JustLeft, JustBottom}, 220, 198, "\xDB\xDB\xDB\xDB\xDB");
    EXPECT_EQ(b.x0, 220);
    EXPECT_EQ(b.x1, 299);
    EXPECT_EQ(b.y0, 183);
    EXPECT_EQ(b.y1, 198);
}

// Size factors of the stroked fonts against size 4, and the user size of the banners.
TEST(Text, StrokedSizesScaleTheFontsOwnSize) {
    struct SizeCase {
        int size, num, den;
    };
    const SizeCase sizes[] = {{1, 3, 5}, {2, 2, 3}, {3, 3, 4}, {5, 4, 3}, {6, 5, 3},
                              {7, 2, 1}, {8, 5, 2}, {9, 3, 1}, {10, 4, 1}};
    const char* text = "ADVENTURE II";
    for (int font : {FontTriplex, FontSmall}) {
        int w4, h4;
        SetTextStyle(font, DirHorizontal, 4);
        TextExtent(text, &w4, &h4);
        for (const SizeCase& s : sizes) {
            int w, h;
            SetTextStyle(font, DirHorizontal, s.size);
            TextExtent(text, &w, &h);
            EXPECT_NEAR(w, w4 * s.num / double(s.den), 1.0) << font << " size " << s.size;
            EXPECT_NEAR(h - 1, (h4 - 1) * s.num / double(s.den), 1.0) << font << " size " << s.size;
        }
        Box normal = DrawAlone(Centred(font, 4), 160, 100, text);
        Box narrow = DrawAlone(Centred(font, UserCharSize), 160, 100, text);
        EXPECT_NEAR(narrow.x1 - narrow.x0, (normal.x1 - normal.x0) * 2 / 3.0, 2.0) << font;
        EXPECT_EQ(narrow.y0, normal.y0) << font;
        EXPECT_EQ(narrow.y1, normal.y1) << font;
    }
    // Vertical text swaps the extent.
    int w, h, vw, vh;
    SetTextStyle(FontTriplex, DirHorizontal, 3);
    TextExtent("WELL DONE!", &w, &h);
    SetTextStyle(FontTriplex, DirVertical, 3);
    TextExtent("WELL DONE!", &vw, &vh);
    EXPECT_EQ(vw, h);
    EXPECT_EQ(vh, w);
}

// Only the glyph pixels change, in the drawing colour, and nothing outside the picture is
// written: text hanging over an edge does not wrap onto the next row.
TEST(Text, OnlyGlyphPixelsInsideThePictureChange) {
    const uint8_t background = 7, colour = 42;
    struct Edge {
        Style style;
        int x, y;
    };
    const Edge edges[] = {
        {{FontBitmap, DirHorizontal, 2, JustLeft, JustTop}, 300, 100},
        {{FontBitmap, DirHorizontal, 1, JustRight, JustTop}, 10, 100},
        {{FontTriplex, DirHorizontal, 4, JustLeft, 1}, 290, 100},
        {{FontSmall, DirHorizontal, 6, JustRight, 1}, 20, 100},
        {{FontTriplex, DirVertical, 4, JustLeft, 1}, 160, 20},
        {{FontTriplex, DirHorizontal, 7, JustCentre, 1}, 160, 195},
    };
    for (const Edge& e : edges) {
        std::memset(VisiblePicture, background, PictureBytes);
        Select(e.style);
        SetDrawColor(colour);
        OutTextXY(e.x, e.y, "WMWMWM");
        int drawn = 0, other = 0;
        for (int i = 0; i < PictureBytes; i++) {
            drawn += VisiblePicture[i] == colour;
            other += VisiblePicture[i] != colour && VisiblePicture[i] != background;
        }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(other, 0);
        // Nothing wraps: the text is on one side, the far side of the picture stays clear.
        Box b = InkBox(colour);
        bool nearRight = e.x > 160, nearLeft = e.x < 160 && e.style.direction == DirHorizontal;
        if (nearRight) {
            EXPECT_GT(b.x0, 160) << e.x;
        }
        if (nearLeft) {
            EXPECT_LT(b.x1, 160) << e.x;
        }
        if (e.style.direction == DirVertical) {
            EXPECT_LT(b.y1, 100);
        }
        if (e.y == 195) {
            EXPECT_GT(b.y0, 100);
        }
    }
    EXPECT_EQ(DrawColor(), colour);
}

// Bitmap text that lies wholly on the picture and text that an edge clips draw the same glyph
// pixels: a text moved across each edge shows, of the pixels still on the picture, exactly those
// it shows wholly inside, moved with it. Every size and justification, horizontal.
TEST(Text, BitmapTextClippedByAnEdgeShowsThePixelsItShowsInside) {
    const char* text = "S0\xDB" "9 c";  // fits the picture whole at every size from the middle
    std::vector<uint8_t> inside(PictureBytes);
    for (int size : {1, 2, 3})
        for (int h : {JustLeft, JustCentre, JustRight}) {
            const Style style{FontBitmap, DirHorizontal, size, h, JustTop};
            DrawAlone(style, 160, 96, text);
            std::memcpy(inside.data(), VisiblePicture, PictureBytes);
            const Box whole = InkBox();
            ASSERT_FALSE(whole.Empty());
            // Moves that put the box across the left, right, top and bottom edges.
            const int moves[][2] = {{-whole.x0 - 5, 0}, {PictureWidth - 1 - whole.x1 + 5, 0},
                                    {0, -whole.y0 - 3}, {0, PictureHeight - 1 - whole.y1 + 3}};
            for (const auto& m : moves) {
                DrawAlone(style, 160 + m[0], 96 + m[1], text);
                for (int y = 0; y < PictureHeight; y++)
                    for (int x = 0; x < PictureWidth; x++) {
                        const int sx = x - m[0], sy = y - m[1];
                        const bool on = sx >= 0 && sx < PictureWidth && sy >= 0 && sy < PictureHeight;
                        const uint8_t want = on ? inside[sy * PictureWidth + sx] : 0;
                        ASSERT_EQ(VisiblePicture[y * PictureWidth + x], want)
                            << "size " << size << " justify " << h << " moved " << m[0] << "," << m[1] << " at " << x << "," << y;
                    }
            }
        }
}

// Every code of the bitmap font, at the sizes with a path of their own and one above, wholly on
// a picture of a pattern: exactly the font's lit bits, s x s pixels each, take the colour, and
// every other pixel keeps the pattern.
TEST(Text, BitmapGlyphsLightTheirBitsAndKeepWhatLiesBetween) {
    auto pattern = [](int x, int y) { return static_cast<uint8_t>((7 * x + 13 * y) % 255); };
    constexpr int Run = 8, Left = 20, Top = 30;
    for (int size : {1, 2, 3})
        for (int first = 0; first < 256; first += Run) {
            for (int y = 0; y < PictureHeight; y++)
                for (int x = 0; x < PictureWidth; x++) VisiblePicture[y * PictureWidth + x] = pattern(x, y);
            char text[Run + 1] = {};
            for (int i = 0; i < Run; i++) text[i] = static_cast<char>(first + i == 0 ? ' ' : first + i);
            Select({FontBitmap, DirHorizontal, size, JustLeft, JustTop});
            SetDrawColor(Ink);
            OutTextXY(Left, Top, text);
            for (int y = 0; y < PictureHeight; y++)
                for (int x = 0; x < PictureWidth; x++) {
                    const int u = x - Left, v = y - Top;
                    bool lit = false;
                    if (u >= 0 && u < 8 * size * Run && v >= 0 && v < 8 * size) {
                        const int code = static_cast<unsigned char>(text[u / (8 * size)]);
                        lit = BitmapGlyphs[code][v / size] & (0x80 >> (u % (8 * size) / size));
                    }
                    const uint8_t want = lit ? Ink : pattern(x, y);
                    ASSERT_EQ(VisiblePicture[y * PictureWidth + x], want)
                        << "size " << size << " code " << static_cast<int>(static_cast<unsigned char>(text[u / (8 * size)]))
                        << " at " << x << "," << y;
                }
        }
}

// The stroked fonts have glyphs for 32..126 only: other codes neither draw nor take room.
TEST(Text, StrokedFontsSkipCodesWithoutGlyphs) {
    for (int font : {FontTriplex, FontSmall}) {
        EXPECT_TRUE(DrawAlone(Centred(font, 4), 160, 100, "\x80\xC4\x7F\x1F").Empty());
        DrawAlone({font, DirHorizontal, 4, JustLeft, 1}, 100, 100, "AB");
        std::vector<uint8_t> plain(VisiblePicture, VisiblePicture + PictureBytes);
        DrawAlone({font, DirHorizontal, 4, JustLeft, 1}, 100, 100, "A\xDB\x01" "B\xFF");
        EXPECT_EQ(0, std::memcmp(plain.data(), VisiblePicture, PictureBytes)) << font;
    }
}

// Code page 437 in the bitmap font: 219 is the full block, 196 a line across the cell, and the
// box-drawing pieces (several of them missing from code page 850) join the edges they should.
TEST(Text, BitmapFontHasCodePage437Graphics) {
    for (int r = 0; r < 8; r++) EXPECT_EQ(BitmapGlyphs[219][r], 0xFF);
    enum { Up = 1, Down = 2, Left = 4, Right = 8 };
    // Which edges a glyph's lines reach near the middle of each edge.
    auto joins = [](int c) {
        const uint8_t* g = BitmapGlyphs[c];
        int e = 0;
        if (g[0] & 0x3C) e |= Up;
        if (g[7] & 0x3C) e |= Down;
        for (int r = 2; r <= 5; r++) {
            if (g[r] & 0x80) e |= Left;
            if (g[r] & 0x01) e |= Right;
        }
        return e;
    };
    struct Piece {
        int code, edges;
    };
    const Piece pieces[] = {
        {179, Up | Down},          {196, Left | Right},        {197, Up | Down | Left | Right},
        {181, Up | Down | Left},   {182, Up | Down | Left},    {183, Down | Left},
        {184, Down | Left},        {189, Up | Left},           {190, Up | Left},
        {198, Up | Down | Right},  {199, Up | Down | Right},   {207, Up | Left | Right},
        {208, Up | Left | Right},  {209, Down | Left | Right}, {210, Down | Left | Right},
        {211, Up | Right},         {212, Up | Right},          {213, Down | Right},
        {214, Down | Right},       {215, Up | Down | Left | Right}, {216, Up | Down | Left | Right},
    };
    for (const Piece& p : pieces) EXPECT_EQ(joins(p.code), p.edges) << "code " << p.code;
    // Letters are where ASCII has them; the space is blank.
    EXPECT_NE(0, std::memcmp(BitmapGlyphs[int{'A'}], BitmapGlyphs[int{'B'}], 8));
    for (int r = 0; r < 8; r++) EXPECT_EQ(BitmapGlyphs[int{' '}][r], 0);
}

}  // namespace
