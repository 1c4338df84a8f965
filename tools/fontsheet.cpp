// The font sheet: every font at every size and direction the programs use, samples of each
// justification with the reference point marked, and the 256 default palette entries.
//
// fontsheet FILE.png   writes all pages side by side into one PNG and exits
// fontsheet            shows the pages in the window, one after the other (a key turns the page)
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/keyboard.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/shared.h"

using namespace platform;

namespace {

constexpr uint8_t White = 15, Grey = 8, Yellow = 14, Red = 12, Cyan = 11, Green = 10;
constexpr int JustMiddle = 1;

void Style(int font, int direction, int size, int h, int v, uint8_t colour) {
    SetTextStyle(font, direction, size);
    SetTextJustify(h, v);
    SetDrawColor(colour);
}

void Label(int x, int y, const char* text, uint8_t colour = Grey) {
    Style(FontBitmap, DirHorizontal, 1, JustLeft, JustTop, colour);
    OutTextXY(x, y, text);
}

void Plot(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < PictureWidth && y < PictureHeight) VisiblePicture[y * PictureWidth + x] = c;
}

// A small red cross with a yellow centre on the reference point.
void Mark(int x, int y) {
    for (int d = 2; d <= 3; d++) {
        Plot(x - d, y, Red);
        Plot(x + d, y, Red);
        Plot(x, y - d, Red);
        Plot(x, y + d, Red);
    }
    Plot(x, y, Yellow);
}

// Page 1: the bitmap font, all 256 codes, and size 2.
void BitmapPage() {
    Label(0, 0, "Font 0: 8x8 bitmap, code page 437", White);
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; i++) {
        char s[2] = {hex[i], 0};
        Label(24 + 10 * i, 12, s);
        Label(8, 24 + 10 * i, s);
    }
    Style(FontBitmap, DirHorizontal, 1, JustLeft, JustTop, White);
    for (int c = 0; c < 256; c++) {
        char s[2] = {static_cast<char>(c), 0};
        if (c == 0) continue;
        OutTextXY(24 + 10 * (c % 16), 24 + 10 * (c / 16), s);
    }
    Label(190, 24, "Size 1:");
    Style(FontBitmap, DirHorizontal, 1, JustLeft, JustTop, Cyan);
    OutTextXY(190, 36, "Energy Lives");
    OutTextXY(190, 46, "\xDB\xDB \xC4\xC4\xC4\xC4 Quit?");
    Label(190, 64, "Size 2:");
    Style(FontBitmap, DirHorizontal, 2, JustLeft, JustTop, Green);
    OutTextXY(190, 76, "012345");
    OutTextXY(190, 94, "Rufo's");
    OutTextXY(190, 112, "\xDB\xC4\xC4\xB3");
}

// Page 2: the triplex font at its sizes, the user size and the turned text.
void TriplexPage() {
    Label(0, 0, "Font 1: triplex, sizes 1 2 3 4 7", White);
    struct Line {
        int size, y;
        const char* text;
    };
    const Line lines[] = {{1, 12, "Size 1: Rufo's Kelthar Adventure"},
                          {2, 24, "Size 2: START WITH PASSWORD!"},
                          {3, 40, "Size 3: Level 5 completed!"},
                          {4, 58, "Size 4: ADVENTURE II"}};
    for (const Line& l : lines) {
        Style(FontTriplex, DirHorizontal, l.size, JustLeft, JustTop, White);
        OutTextXY(4, l.y, l.text);
    }
    Label(4, 82, "User size 2/3 x 1:");
    Style(FontTriplex, DirHorizontal, UserCharSize, JustLeft, JustTop, Yellow);
    SetUserCharSize(2, 3, 1, 1);
    OutTextXY(4, 92, "\"Rufo does it again...\"");
    Label(4, 118, "Size 7:");
    Style(FontTriplex, DirHorizontal, 7, JustLeft, JustTop, Cyan);
    OutTextXY(4, 130, "Rufo's gj");
    Label(232, 190, "Vert 3:");
    Style(FontTriplex, DirVertical, 3, JustCentre, JustMiddle, Green);
    OutTextXY(300, 140, "WELL DONE!");
    Mark(300, 140);
}

// Page 3: the glyphs 32..126 of both stroked fonts.
void StrokeCharsPage() {
    Label(0, 0, "Font 1 size 3, font 2 size 4: 32..126", White);
    char line[17];
    for (int row = 0; row < 6; row++) {
        int n = 0;
        for (int c = 32 + 16 * row; c < 32 + 16 * (row + 1) && c <= 126; c++) line[n++] = static_cast<char>(c);
        line[n] = 0;
        Style(FontTriplex, DirHorizontal, 3, JustLeft, JustTop, White);
        OutTextXY(4, 14 + 20 * row, line);
    }
    char line2[33];
    for (int row = 0; row < 3; row++) {
        int n = 0;
        for (int c = 32 + 32 * row; c < 32 + 32 * (row + 1) && c <= 126; c++) line2[n++] = static_cast<char>(c);
        line2[n] = 0;
        Style(FontSmall, DirHorizontal, 4, JustLeft, JustTop, Yellow);
        OutTextXY(4, 140 + 14 * row, line2);
    }
    Style(FontSmall, DirHorizontal, 4, JustLeft, JustTop, Grey);
    OutTextXY(4, 184, "Codes above 126: [\x80\xC4\xDB]");
}

// Page 4: the small font at sizes 4 and 6, lines 10 pixels apart as the instructions draw them.
void SmallPage() {
    Label(0, 0, "Font 2: small, sizes 4 and 6", White);
    const char* body[] = {"One of the inhabitants of Brev is Rufo,", "who just wants to get on with life",
                          "unhindered. He collects ambrel, a",       "green rock. Last year, his ambrel",
                          "rocks exploded (he exposed them to",      "sunlight) and bits went everywhere.",
                          "Now the same thing has happened again.",  "last thing that Rufo would want to do now,"};
    Style(FontSmall, DirHorizontal, 4, JustCentre, JustMiddle, White);
    for (int i = 0; i < 8; i++) OutTextXY(160, 20 + 10 * i, body[i]);
    OutlineRect(30, 12, 289, 97);
    Style(FontSmall, DirHorizontal, 4, JustLeft, JustMiddle, Cyan);
    OutTextXY(0, 110, "Esc - Quit, S - Save & quit, C - Choose");
    Style(FontSmall, DirHorizontal, 6, JustCentre, JustMiddle, Yellow);
    OutTextXY(160, 135, "Password: ABCDEFGH");
    OutTextXY(160, 160, "Size 6 (g, j, p, q, y)");
    Style(FontSmall, DirHorizontal, 4, JustCentre, JustMiddle, Green);
    OutTextXY(160, 190, "Press any key to return...");
}

// Pages 5 and 6: the nine justifications, each with the three fonts, reference points marked.
void JustifyPage(int direction) {
    Label(0, 0, direction == DirHorizontal ? "Justification, horizontal text" : "Justification, vertical text",
          White);
    const char* hName[] = {"left", "mid", "right"};
    const char* vName[] = {"bottom", "mid", "top"};
    const int vOrder[] = {JustTop, JustMiddle, JustBottom};
    for (int row = 0; row < 3; row++)
        for (int h = 0; h < 3; h++) {
            int v = vOrder[row];
            int cx = 106 * h, cy = 10 + 63 * row;
            char name[24];
            std::snprintf(name, sizeof name, "%s/%s", hName[h], vName[v]);
            Label(cx + 2, cy, name);
            for (int f = 0; f < 3; f++) {
                int size = f == FontBitmap ? 1 : (f == FontTriplex ? 3 : 4);
                int x, y;
                if (direction == DirHorizontal) {
                    x = cx + 53;
                    y = cy + 18 + 17 * f;
                } else {  // turned text runs upwards from y (left) or down to it (right)
                    x = cx + 20 + 33 * f;
                    y = cy + (h == JustLeft ? 58 : (h == JustRight ? 14 : 36));
                }
                Style(f, direction, size, h, v, f == FontBitmap ? Cyan : (f == FontTriplex ? White : Yellow));
                OutTextXY(x, y, "Hgj");
                Mark(x, y);
            }
        }
}

// Page 7: the 256 palette entries.
void PalettePage() {
    Label(0, 0, "Default palette, 16 x 16", White);
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; i++) {
        char s[4];
        std::snprintf(s, sizeof s, "%c", hex[i]);
        Label(40 + 16 * i + 4, 12, s);
        std::snprintf(s, sizeof s, "%X0", i);
        Label(20, 24 + 10 * i + 1, s);
    }
    for (int c = 0; c < 256; c++) {
        int x = 40 + 16 * (c % 16), y = 24 + 10 * (c / 16);
        SetSolidFill(static_cast<uint8_t>(c));
        FillRect(x, y, x + 14, y + 8);
    }
    SetDrawColor(Grey);
    OutlineRect(39, 23, 40 + 16 * 16 - 1, 24 + 160 - 1);
}

// Page 8: texts as the screens place them: the title logo and the status line.
void ScreensPage() {
    Style(FontTriplex, DirHorizontal, 4, JustCentre, JustMiddle, White);
    OutTextXY(160, 23, "Rufo's");
    OutTextXY(161, 23, "Rufo's");
    OutTextXY(160, 70, "Kelthar");
    OutTextXY(160, 117, "ADVENTURE II");
    SetDrawColor(Grey);
    OutlineRect(50, 0, 270, 50);
    OutlineRect(60, 50, 260, 100);
    OutlineRect(50, 100, 270, 170);
    Style(FontBitmap, DirHorizontal, 1, JustLeft, JustBottom, Cyan);
    OutTextXY(0, 185, "Energy");
    SetSolidFill(60);
    FillRect(50, 178, 149, 184);
    Style(FontBitmap, DirHorizontal, 1, JustLeft, JustBottom, 15);
    OutTextXY(153, 195, "T");
    Style(FontTriplex, DirHorizontal, 3, JustLeft, JustBottom, Cyan);
    OutTextXY(160, 195, "Score");
    Style(FontBitmap, DirHorizontal, 2, JustLeft, JustBottom, Green);
    OutTextXY(220, 198, "01234");
    OutTextXY(300, 198, "0");
    Style(FontBitmap, DirHorizontal, 1, JustLeft, JustBottom, Green);
    OutTextXY(4, 195, "Lives");
}

using PageFn = void (*)();
void HorizontalJustify() { JustifyPage(DirHorizontal); }
void VerticalJustify() { JustifyPage(DirVertical); }
constexpr PageFn Pages[] = {BitmapPage,        TriplexPage,     StrokeCharsPage, SmallPage,
                            HorizontalJustify, VerticalJustify, PalettePage,     ScreensPage};
constexpr int PageCount = sizeof Pages / sizeof Pages[0];
constexpr int Columns = 4, Rows = 2, Gap = 4;
constexpr int SheetWidth = Columns * PictureWidth + (Columns - 1) * Gap;
constexpr int SheetHeight = Rows * PictureHeight + (Rows - 1) * Gap;

void DrawPage(int n) {
    ClearPicture();
    Pages[n]();
}

uint8_t Sheet[SheetWidth * SheetHeight];

// Draws every page into the sheet and writes it through the crash-safe writer; 0 or the error number.
int WriteSheet(const char* path) {
    std::memset(Sheet, Grey, sizeof Sheet);
    for (int n = 0; n < PageCount; n++) {
        DrawPage(n);
        int x0 = (n % Columns) * (PictureWidth + Gap), y0 = (n / Columns) * (PictureHeight + Gap);
        for (int y = 0; y < PictureHeight; y++)
            std::memcpy(Sheet + (y0 + y) * SheetWidth + x0, VisiblePicture + y * PictureWidth, PictureWidth);
    }
    return SaveIndexedPng(path, Sheet, SheetWidth, SheetHeight, PaletteLevels());
}

}  // namespace

// fontsheet's command line: the sheet's file, or nothing for the window.
const ProgramOptions fontsheetCommandLine = {
    "fontsheet",
    "Draws every font at every size and direction the programs use, and the default palette.",
    nullptr, 0, nullptr, nullptr, 0,
    true,  // FILE.png
    "Rufo font sheet",
    "With FILE.png it writes all pages side by side into one PNG and ends; that needs no display.\n"
    "Without it, it shows the pages in the window one after the other: a key turns the page,\n"
    "closing the window ends it. The pages show samples of each justification with the\n"
    "reference point marked, and the 256 entries of the default palette.",
    "fontsheet /tmp/fonts.png\n"
    "fontsheet --square",
    "[FILE.png]",
};

int main(int argc, char** argv) {
    // Writing the sheet needs no window: a file name makes the run headless.
    bool toFile = false;
    for (int i = 1; i < argc; ++i) toFile = toFile || argv[i][0] != '-';
    static char headlessOption[] = "--headless";
    std::vector<char*> args(argv, argv + argc);
    if (toFile) args.push_back(headlessOption);
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    StartPlatform(&argc, argv, fontsheetCommandLine);
    InitGraphics();
    if (argc > 1) {
        if (const int e = WriteSheet(argv[1])) {
            std::fprintf(stderr, "fontsheet: cannot write %s (%s)\n", argv[1], WriteErrorText(e));
            ExitProgram(2);
        }
        ExitProgram(0);
    }
    // Without a window there is nothing to look at: only a run that ends by --quit-at goes on.
    if (Headless() && !HasOption("quit-at")) {
        PrintLine("fontsheet: no window; give FILE.png to write the sheet");
        ExitProgram(0);
    }
    // In the window: a typed key turns the page; closing the window ends the program.
    int page = 0;
    DrawPage(page);
    for (;;) {
        Delay(20);
        if (KeyWaiting()) {
            ReadChar();
            page = (page + 1) % PageCount;
            DrawPage(page);
        }
    }
}
