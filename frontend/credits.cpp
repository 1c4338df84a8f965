// The credits of both games: a grey scale for the portraits, a red-to-yellow ramp for the
// heading and a dark-to-light background ramp; a heading, the introduction and two contributors
// a page, and on rufo1's third page the three who helped.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/credits.h"

#include <cstring>

#include "frontend/frontend_game.h"
#include "frontend/screen_utils.h"
#include "platform/graph.h"
#include "platform/picture.h"
#include "world/portraits.h"

using namespace platform;
using namespace world;

namespace frontend {

const char* const ContributorRoles[7][2] = {
    {"Original idea, programming, design,", "music, level design, administration"},
    {"Level design, graphics, testing", nullptr},
    {"Level design, graphics, testing", nullptr},
    {"Level design, graphics, testing", nullptr},
    {"Some level design", nullptr},
    {"Help with theoretical graphics", nullptr},
    {"Document verification", nullptr},
};

namespace {

constexpr int EscapeKey = 27;

uint8_t HeadingTint(int, int y) { return static_cast<uint8_t>(192 + y); }

// Grey scale in 0..63, red to yellow in 192..255, the background ramp in 128..191.
void CreditsPalette() {
    for (int i = 0; i < 64; ++i) {
        uint8_t v = static_cast<uint8_t>(i);
        SetRampEntry(i, v, v, v);
    }
    LoadPaletteBlock(0, 64);
    for (int i = 0; i < 64; ++i) SetRampEntry(i, 63, static_cast<uint8_t>(i), 0);
    LoadPaletteBlock(192, 64);
    if (ServedStyle().creditsBlueBackground) {
        for (int i = 0; i < 63; ++i) SetRampEntry(i, 0, 0, static_cast<uint8_t>(i));
        LoadPaletteBlock(128, 63);
    } else {
        for (int i = 0; i < 64; ++i)
            SetRampEntry(i, static_cast<uint8_t>(i), 0, static_cast<uint8_t>(i));
        LoadPaletteBlock(128, 64);
    }
}

// Rows 50..191 darken to lighten downwards, three rows a colour.
void Background() {
    SettlePicture();
    for (int y = 50; y <= 191; ++y)
        std::memset(VisiblePicture + PictureWidth * y, 128 + (y - 50) / 3, PictureWidth);
}

// The heading at its height, the three lines of the introduction, and their tint.
void HeadingAndIntroduction(int headingY) {
    SetDrawColor(255);
    SetTextStyle(FontTriplex, DirHorizontal, 4);
    SetTextJustify(JustLeft, JustCentre);
    OutTextXY(20, headingY, "CREDITS");
    SetTextStyle(FontSmall, DirHorizontal, 4);
    SetTextJustify(JustLeft, JustTop);
    OutTextXY(160, 4, FrontEnd().title);
    OutTextXY(160, 14, "is brought to you by the");
    OutTextXY(160, 24, "following people:-");
    TintMarked(0, 0, 319, 49, HeadingTint);
}

// Contributor n with portrait n on the left (name and roles beside it) and contributor n + 1
// on the right (name and role before it, right-justified).
void ContributorPair(int n) {
    SetDrawColor(63);
    SetTextStyle(FontSmall, DirHorizontal, 4);
    DrawPortrait(n, 0, 50);
    SetTextJustify(JustLeft, JustTop);
    OutTextXY(100, 50, ContributorNames[n - 1]);
    OutTextXY(100, 60, ContributorRoles[n - 1][0]);
    if (ContributorRoles[n - 1][1]) OutTextXY(100, 70, ContributorRoles[n - 1][1]);
    DrawPortrait(n + 1, 231, 120);
    SetTextJustify(JustRight, JustTop);
    OutTextXY(219, 120, ContributorNames[n]);
    OutTextXY(219, 130, ContributorRoles[n][0]);
}

// The end of a page: true when the key read was Escape.
bool EndOfPage() { return WaitForKey() == EscapeKey; }

void Leave() {
    DissolveToBlack();
    RestoreStartPalette();
}

}  // namespace

void CreditsPages() {
    CreditsPalette();

    Background();
    HeadingAndIntroduction(15);
    ContributorPair(1);
    if (EndOfPage()) return Leave();
    DissolveToBlack();

    // From here the background is laid after the tint, over whatever of the heading reaches
    // below row 49.
    HeadingAndIntroduction(26);
    Background();
    ContributorPair(3);
    const bool escaped = EndOfPage();
    if (!ServedStyle().creditsThirdPage || escaped) return Leave();
    DissolveToBlack();

    HeadingAndIntroduction(26);
    Background();
    SetDrawColor(255);
    SetTextStyle(FontSmall, DirHorizontal, 4);
    SetTextJustify(JustLeft, JustTop);
    for (int i = 0; i < 3; ++i) {
        const int y = 70 + 20 * i;
        OutTextXY(10, y, ContributorNames[4 + i]);
        OutTextXY(120, y, ContributorRoles[4 + i][0]);
    }
    EndOfPage();
    Leave();
}

}  // namespace frontend
