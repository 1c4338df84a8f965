// The instructions of both games: five pages of fixed text and the legend, which shows Rufo, a
// Kelthar and four blocks read from BLOCKS beside their meaning. Every text is drawn in colour
// 255 while that entry is black, and the frame then tints it row by row.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/instructions.h"

#include "frontend/frontend_game.h"
#include "frontend/screen_utils.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "world/blocks.h"
#include "world/files.h"

using namespace platform;
using namespace world;

namespace frontend {

namespace {

// A line of rufo1 that reads as rufo2's.
const char Same[] = "";

// One line of a page: the page, the y of its middle, and the text of each game (nullptr where
// the game has no line there).
struct PageLine {
    int page;
    int y;
    const char* rufo2;
    const char* rufo1;
};

const PageLine Lines[] = {
    {1, 30, "INSTRUCTIONS", Same},
    {1, 70, "The year is 3028. The place is Brev,", "The year is 3027. The place is Brev,"},
    {1, 80, "a planet unknown to man, in a", Same},
    {1, 90, "galaxy unknown to man.", Same},
    {1, 110, "Brev is a peaceful planet, inhabited", Same},
    {1, 120, "by creatures with a striking", Same},
    {1, 130, "resemblance to human beings.", "resemblance to human beings, but"},
    {1, 140, nullptr, "with purple hair, etc."},
    {1, 180, "Press any key for next page...", Same},
    {2, 40, "One of the inhabitants of Brev is Rufo,", Same},
    {2, 50, "who just wants to get on with life", Same},
    {2, 60, "unhindered. He collects ambrel, a", Same},
    {2, 70, "green rock. Last year, his ambrel", "green rock. Unfortunately, his ambrel"},
    {2, 80, "rocks exploded (he exposed them to", "rocks have exploded (he exposed them to"},
    {2, 90, "sunlight) and bits went everywhere.", "sunlight) and bits have gone everywhere."},
    {2, 100, "Now the same thing has happened again.", nullptr},
    {2, 110, "You take on the role of Rufo, who must", Same},
    {2, 120, "collect all his ambrel. Unfortunately for", Same},
    {2, 130, "him, the guards of Brev, called Kelthars,", Same},
    {2, 140, "are not willing to help him (again).", "are not willing to help him."},
    {2, 180, "Press any key for next page...", Same},
    {3, 40, "In fact, approaching a Kelthar is the", Same},
    {3, 50, "last thing that Rufo would want to do now,", "last thing that Rufo would want to do,"},
    {3, 60, "since it is his ambrel that is making", Same},
    {3, 70, "a mess of the clean and tidy Brevan", Same},
    {3, 80, "way of life for a second time.", "way of life."},
    {3, 100, "Watch out for Kelthars, and remember", Same},
    {3, 110, "to collect energy capsules (marked E)", Same},
    {3, 120, "since you die without energy (watch", Same},
    {3, 130, "the purple bar at the bottom of the", Same},
    {3, 140, "screen).", Same},
    {3, 180, "Press any key for next page...", Same},
    {4, 40, "Collect bonuses (boxes marked B) for", Same},
    {4, 50, "extra points.", Same},
    {4, 70, "Energy capsules have interesting side-", Same},
    {4, 80, "effects: they freeze Kelthars and give", "effects (good and bad)..."},
    {4, 90, "you a teleport facility. Press F2 to set", nullptr},
    {4, 100, "a teleport destination, then F3 will", "Watch out for the bottom of the screen."},
    {4, 110, "let you jump back at any time!", "You die if you drop down it..."},
    {4, 130, "You get another life every 20000 points.", Same},
    {4, 180, "Press any key for next page...", Same},
    {5, 40, "The default keys are as follows:-", Same},
    {5, 60, "Z           -  Left", "Z              -  Left"},
    {5, 70, "X           -  Right", "X              -  Right"},
    {5, 80, "'           -  Up", "'              -  Up"},
    {5, 90, "/           -  Down", "/              -  Down"},
    {5, 100, "Space       -  Jump", "Space          -  Jump"},
    {5, 110, "F1          -  Map", nullptr},
    {5, 120, "F2          -  Set teleport", "P              -  Pause"},
    {5, 130, "F3          -  Teleport", "Esc            -  Quit"},
    {5, 140, "P           -  Pause", nullptr},
    {5, 150, "Esc         -  Quit", nullptr},
    {5, 180, "Press any key for next page...", Same},
};

constexpr int EscapeKey = 27;

uint8_t FrameTint(int, int y) { return static_cast<uint8_t>(128 + y / 3); }

// Draws line y of a page in the style of its place: the heading at y 30 in the triplex font,
// the closing line at y 180 in the bitmap font, the body in the small font; page 5 has its
// lead-in line and its key lines left-justified.
void DrawLine(int page, int y, const char* text) {
    if (y == 180) {
        SetTextStyle(FontBitmap, DirHorizontal, 1);
        SetTextJustify(JustCentre, JustCentre);
        OutTextXY(160, y, text);
    } else if (page == 5 && y == 40) {
        SetTextStyle(FontSmall, DirHorizontal, 4);
        SetTextJustify(JustLeft, JustCentre);
        OutTextXY(50, y, text);
    } else if (page == 5) {
        SetTextStyle(FontBitmap, DirHorizontal, 1);
        SetTextJustify(JustLeft, JustCentre);
        OutTextXY(70, y, text);
    } else if (page == 1 && y == 30) {
        SetTextStyle(FontTriplex, DirHorizontal, 3);
        SetTextJustify(JustCentre, JustCentre);
        OutTextXY(160, y, text);
    } else {
        SetTextStyle(FontSmall, DirHorizontal, 4);
        SetTextJustify(JustCentre, JustCentre);
        OutTextXY(160, y, text);
    }
}

// Draws the lines of one of pages 1..5 for the game served; the closing line comes last in the
// table of every page.
void DrawTextPage(int page) {
    const bool second = ServedStyle().secondInstructionTexts;
    for (const PageLine& line : Lines) {
        if (line.page != page) continue;
        const char* text = !second || line.rufo1 == Same ? line.rufo2 : line.rufo1;
        if (text) DrawLine(page, line.y, text);
    }
}

// The legend's pictures, top y and label of each, in the order drawn.
struct LegendEntry {
    int top;
    const char* label;
};
const LegendEntry Legend[6] = {{30, "Rufo (YOU)"},       {50, "Kelthar"},
                               {70, "Spikes (kill)"},    {90, "Ambrel (200 pts)"},
                               {110, "Energy capsule (100 pts)"}, {130, "Bonus (50 pts)"}};
// The BLOCKS records of the legend's four blocks, shown below Rufo and the Kelthar.
const int LegendRecords[4] = {20, 31, 32, 35};

void DrawLegendPage() {
    DrawBlock(50, static_cast<uint16_t>(Legend[0].top), PlayerPicture(7));
    DrawBlock(50, static_cast<uint16_t>(Legend[1].top), GuardPicture(5));
    for (int i = 0; i < 4; ++i) {
        if (!ReadBlockRecord("BLOCKS", LegendRecords[i], ScratchBlock)) FatalDiskError("BLOCKS");
        DrawBlock(50, static_cast<uint16_t>(Legend[2 + i].top), ScratchBlock);
    }
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustLeft, JustCentre);
    for (const LegendEntry& e : Legend) OutTextXY(90, e.top + 8, e.label);
    SetTextJustify(JustCentre, JustCentre);
    OutTextXY(160, 180, "Press any key for options page...");
}

}  // namespace

void InstructionsFrame() {
    for (int i = 0; i < 64; ++i)
        SetRampEntry(i, static_cast<uint8_t>(63 - i), 0, static_cast<uint8_t>(i));
    LoadPaletteBlock(128, 64);
    TintMarked(30, 25, 289, 190, FrameTint);
}

void InstructionsPages() {
    SetPaletteEntry(255, 0, 0, 0);
    SetDrawColor(255);
    for (int page = 1; page <= 5; ++page) {
        DrawTextPage(page);
        InstructionsFrame();
        const uint8_t key = WaitForKey();
        DissolveToBlack();
        if (key == EscapeKey) return;
    }
    DrawLegendPage();
    InstructionsFrame();
    WaitForKey();
    DissolveToBlack();
    RestoreStartPalette();
}

}  // namespace frontend
